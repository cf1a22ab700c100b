/*
 * Drives one update search and installation for a dialog. The constructor wires the script host's
 * callbacks and fetches the script list and the script. Search resets the reported fields and runs
 * the script, whose numbered notifications arrive in Notify and fill the public fields the view
 * shows. Install walks a fixed chain of steps (download, unpack, copy, update log, run program),
 * and every way out of that chain goes through Finish, which sets m_finished. When notification 12
 * starts an installation during a run, m_finished makes Notify ask the host to stop the script.
 */
#include "scripting/DownloadFinder.h"

#include "config/PathHelpers.h"
#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "platform/IniFile.h"
#include "scripting/UpdateArchive.h"
#include "scripting/UpdateCopier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace wc {

namespace {

// Read timeout handed to the host in the constructor: 12000 ms, which is twelve seconds.
constexpr int kReadTimeoutMs = 12000;

// Only the exact text "J" counts as yes; "j", "Ja" or an empty text all give false.
bool Yes(const QString &text) { return text == u"J"; }

} // namespace

DownloadFinderPlace DownloadFinderPlace::FromSettings()
{
    TZephraSettings &settings = Settings();
    DownloadFinderPlace place;
    place.serverBase = settings.UpdateServerUrl();
    place.programDir = WithSeparator(settings.ProgramDir());
    place.workDir = WithSeparator(settings.IniDir());
    place.tempDir = TempFolder();
    place.programFile = QCoreApplication::applicationFilePath();
    place.language = settings.Language();
    // The setting is in seconds, so 30 becomes 30000 ms.
    place.timeLimitMs = settings.ScriptTimeLimit() * 1000;
    // Without a proxy server both proxy fields stay empty, and the constructor then sets no proxy
    // on the host.
    if (!settings.ProxyServer().isEmpty()) {
        place.proxyServer = settings.ProxyServer();
        place.proxyPort = QString::number(settings.ProxyPort());
    }
    // The lambda reads the settings each time it is called, not when the place is made, so it sees
    // later edits of the settings file; a missing ini or an empty stored value gives an empty
    // string.
    place.iniPath = [](const QString &section, const QString &key) {
        const IniFile *ini = Settings().Ini();
        const QString value = ini ? ini->readString(section, key, QString()) : QString();
        return value.isEmpty() ? QString() : WithBackslash(Settings().ExpandPath(value));
    };
    return place;
}

DownloadFinder::DownloadFinder(DownloadFinderPlace place, QNetworkAccessManager *network)
    : m_place(std::move(place))
    , m_host(std::make_unique<TQSHttpScripting>(network))
{
    m_host->SetReadTimeout(kReadTimeoutMs);
    m_host->SetTimeLimit(m_place.timeLimitMs);
    // The host appends to this finder's Log through the pointer; Log is a member of the finder
    // that owns the host.
    m_host->Log = &Log;
    m_host->OnLogLine = [this](const QString &line) {
        if (OnLogLine)
            OnLogLine(line);
    };
    if (!m_place.proxyServer.isEmpty())
        m_host->SetProxy(m_place.proxyServer, m_place.proxyPort, QString(), QString());
    // Notifications reach Notify synchronously, from inside RunScript, while the script is still
    // running.
    m_host->OnNotify = [this](TQSHttpScripting &, int id, const QString &text, bool &handled, int &resultCode) {
        Notify(id, text, handled, resultCode);
    };
    WireProgress();
    // Must come before SetUpdateList, which expands macros through Macros(), and Macros() reads
    // DownloadDir and UnzipDir.
    DownloadDir = UnzipDir = m_place.tempDir;
    SetUpdateList(QStringLiteral("{App}Update.Log"));
    // Fetches over the network from within the constructor; on failure the script just stays
    // empty, and Search tries to load it again.
    LoadScripts();
}

DownloadFinder::~DownloadFinder() = default;

// Without a Text handler the key itself is shown, for example "MSG_Searching".
QString DownloadFinder::Text(const QString &key) const { return View.Text ? View.Text(key) : key; }

void DownloadFinder::AddLog(const QString &line) { m_host->WriteLog(line); }

void DownloadFinder::WireProgress()
{
    // Both progress handlers do nothing while ShowProgress is false.
    m_host->OnWorkBegin = [this](TQSHttp::TWorkMode, qint64 expected) {
        if (ShowProgress && View.WaitSetMax)
            View.WaitSetMax(expected);
    };
    m_host->OnWork = [this](TQSHttp::TWorkMode, qint64 count) {
        if (!ShowProgress)
            return;
        if (View.WaitSetPosition)
            View.WaitSetPosition(count);
        // Polled on every chunk, so a cancel the user confirms aborts the transfer that is running
        // at that moment.
        if (View.WaitCancelled && View.WaitCancelled())
            m_host->Abort();
    };
    m_host->OnStatus
        = [this](int code, const QString &text) { AddLog(QStringLiteral("HTTP %1 %2").arg(code).arg(text)); };
}

// Built fresh on every call, so it reflects DownloadDir and UnzipDir as the script last set them.
UpdateMacros DownloadFinder::Macros() const
{
    UpdateMacros macros;
    macros.TempDir = m_place.tempDir;
    macros.AppDir = m_place.programDir;
    macros.WorkDir = m_place.workDir;
    macros.DownloadDir = DownloadDir;
    macros.UnzipDir = UnzipDir;
    macros.IniPath = m_place.iniPath;
    return macros;
}

QString DownloadFinder::ExpandMacros(const QString &text) const { return Macros().Expand(text); }

QString DownloadFinder::ScriptLocation(const QStringList &scriptList)
{
    return scriptList.isEmpty() ? QString() : scriptList.first().trimmed();
}

bool DownloadFinder::ReadLines(const QString &location, QStringList &lines)
{
    lines.clear();
    if (location.contains(QStringLiteral("HTTP://"), Qt::CaseInsensitive)
        || location.contains(QStringLiteral("HTTPS://"), Qt::CaseInsensitive))
        return m_host->GetUrlAsList(location, lines);
    QFile file(location);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // The file is read as UTF-8 and split on LF with any trailing CR removed, so CRLF and LF files
    // give the same lines. Trailing empty lines are dropped, so a file of blank lines counts as
    // failure.
    lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return !lines.isEmpty();
}

bool DownloadFinder::LoadScripts()
{
    m_script.clear();
    // The list is fetched from serverBase plus the fixed list name; on failure both lists end up
    // empty, so CanSearch stays false.
    if (m_place.serverBase.isEmpty() || !ReadLines(m_place.serverBase + ScriptListName, m_scriptList)) {
        m_scriptList.clear();
        return false;
    }
    const QString location = ScriptLocation(m_scriptList);
    return !location.isEmpty() && ReadLines(location, m_script);
}

// Resets every reported field to its default so values from an earlier search cannot carry into
// this one. It then hands the script its three inputs as the parameters DownloadName, UpdateList
// and UserID, in that order.
void DownloadFinder::Prepare()
{
    m_host->ClearParams();
    Name.clear();
    Link1.clear();
    Link2.clear();
    Caption1.clear();
    Caption2.clear();
    Description.clear();
    OpenInBrowser = false;
    ShowLinkText = true;
    Automatic = false;
    DownloadDir = UnzipDir = m_place.tempDir;
    Unzip = false;
    CopyList.Clear();
    RunCommand.Clear();
    RunCommandText.clear();
    TerminateApp = false;
    m_finished = false;
    m_host->ResetParser();
    m_host->AddParam(QStringLiteral("DownloadName"), DownloadName);
    m_host->AddParam(QStringLiteral("UpdateList"), UpdateList);
    m_host->AddParam(QStringLiteral("UserID"), UserID);
    if (View.ResultsChanged)
        View.ResultsChanged();
}

bool DownloadFinder::Search()
{
    if (m_script.isEmpty())
        LoadScripts();
    // CanSearch needs both a loaded script and a non-empty DownloadName.
    if (!CanSearch())
        return false;
    if (View.WaitShow)
        View.WaitShow(Text(QStringLiteral("MSG_Searching")), true);
    Prepare();
    m_inScript = true;
    const bool ran = m_host->RunScript(m_script);
    m_inScript = false;
    if (View.WaitHide)
        View.WaitHide();
    return ran;
}

// A 60-character link shows its first 35 characters plus " ...", 39 characters in all. A link of
// 50 or fewer characters is shown whole. With ShowLinkText off, every link shows the TXT_Link text
// instead.
QString DownloadFinder::LinkCaption(const QString &link) const
{
    if (!ShowLinkText)
        return Text(QStringLiteral("TXT_Link"));
    return link.size() <= 50 ? link : link.left(35) + QStringLiteral(" ...");
}

// Maps notification ids to fields: 1 the name, 2 and 22 the two links with their captions, 3 the
// description, 5 and 7 the folders, 8 a copy-list entry, 9 the command to run, and 12 installs
// Link1 at once. The flags take yes only from "J". Unknown ids change nothing, and resultCode then
// stays at the -1 the host set.
void DownloadFinder::Notify(int id, const QString &text, bool &handled, int &resultCode)
{
    switch (id) {
    case 1: Name = text; break;
    case 2:
        Link1 = text;
        Caption1 = LinkCaption(text);
        break;
    case 22:
        Link2 = text;
        Caption2 = LinkCaption(text);
        break;
    case 3: Description = text; break;
    case 4: OpenInBrowser = Yes(text); break;
    // The folder has its macros expanded and a trailing separator ensured; 7 does the same for
    // UnzipDir.
    case 5: DownloadDir = WithSeparator(ExpandMacros(text)); break;
    case 6: Unzip = Yes(text); break;
    case 7: UnzipDir = WithSeparator(ExpandMacros(text)); break;
    case 8: CopyList.Append(text); break;
    case 9:
        RunCommandText = text;
        // The raw text is kept because RunProgram may rebuild the command from it through
        // DropQuotedTail.
        RunCommand.Set(text, Macros());
        break;
    case 10: TerminateApp = Yes(text); break;
    case 11: ShowLinkText = Yes(text); break;
    case 12:
        // Automatic skips the confirmation question. resultCode 0 goes back to the script even
        // when the installation then fails.
        resultCode = 0;
        Automatic = true;
        Install(Link1);
        break;
    case 13: WriteUpdateLog = Yes(text); break;
    default: break;
    }
    if (View.ResultsChanged)
        View.ResultsChanged();
    // An installation that ended inside the script ends the script too.
    if (m_finished)
        handled = false;
}

void DownloadFinder::Finish()
{
    // Stays true until the next Prepare, so InstallationOver still reports it after the script has
    // returned.
    m_finished = true;
    if (View.Finished)
        View.Finished();
}

bool DownloadFinder::EnsureFolder(const QString &folder)
{
    // mkpath also succeeds when the folder already exists; the error text replaces "%s" with the
    // folder.
    if (QDir().mkpath(folder))
        return true;
    if (View.ShowError)
        View.ShowError(Text(QStringLiteral("MSG_CantCreateDir")).replace(QStringLiteral("%s"), folder));
    return false;
}

bool DownloadFinder::Download(const QString &link, QString &file)
{
    file = DownloadDir + link.mid(link.lastIndexOf(QLatin1Char('/')) + 1);
    if (View.WaitShow)
        View.WaitShow(Text(QStringLiteral("MSG_Loading")), true);
    bool done = m_host->GetUrlAsFile(link, file);
    // A cancel confirmed during the transfer fails the download even when the fetch reported
    // success.
    if (View.WaitCancelled && View.WaitCancelled())
        done = false;
    if (View.WaitHide)
        View.WaitHide();
    if (!done)
        AddLog(QStringLiteral("Download of %1 failed: %2").arg(link, m_host->ResponseText()));
    // An empty downloaded file also counts as failure, without a log line.
    return done && QFileInfo(file).size() > 0;
}

bool DownloadFinder::UnpackDownload(const QString &file)
{
    // Unlike EnsureFolder, this shows no error when the folder cannot be made; Install just
    // finishes.
    if (!QDir().mkpath(UnzipDir))
        return false;
    // The wait window shows no gauge while unpacking.
    if (View.WaitShow)
        View.WaitShow(Text(QStringLiteral("MSG_UnZip")), false);
    UpdateArchive archive;
    const bool unpacked = archive.Unpack(file, UnzipDir);
    if (View.WaitHide)
        View.WaitHide();
    if (!unpacked)
        AddLog(archive.Error());
    return unpacked;
}

bool DownloadFinder::ApplyCopyList(bool &handedOver)
{
    handedOver = false;
    // Entries are expanded in place in CopyList before the pairs are taken, so the hand-over file
    // also receives expanded paths.
    const UpdateMacros macros = Macros();
    for (QString &entry : CopyList.Entries())
        entry = macros.Expand(entry);
    QList<UpdateCopyList::Pair> pairs;
    for (const UpdateCopyList::Pair &pair : CopyList.CopyPairs()) {
        // A pair whose destination folder cannot be made is left out of the copy.
        if (QDir().mkpath(QFileInfo(pair.destination).path()))
            pairs.append(pair);
    }
    // Whatever CopyList holds after KeepHandOver is written to the hand-over file in the temp
    // folder, with CRLF after each entry. QSaveFile replaces the file only on commit, so a failed
    // write leaves no partial file.
    CopyList.KeepHandOver();
    if (!CopyList.IsEmpty()) {
        if (!QDir().mkpath(m_place.tempDir))
            return false;
        QSaveFile handOver(HandOverFile());
        if (!handOver.open(QIODevice::WriteOnly)
            || handOver.write((CopyList.Entries().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) < 0
            || !handOver.commit())
            return false;
        // handedOver makes Install skip the update log and makes RunProgram pass the hand-over
        // file to the program.
        handedOver = true;
    }
    // Copying starts only after the hand-over file, if any, has been written.
    if (pairs.isEmpty())
        return true;
    if (View.WaitShow)
        View.WaitShow(Text(QStringLiteral("MSG_CopyFiles")), true);
    UpdateCopier copier;
    // Each report sets both the gauge maximum and the position, for example 3 of 10 files.
    copier.OnProgress = [this](int done, int total) {
        if (View.WaitSetMax)
            View.WaitSetMax(total);
        if (View.WaitSetPosition)
            View.WaitSetPosition(done);
    };
    const bool copied = copier.Copy(pairs);
    if (View.WaitHide)
        View.WaitHide();
    if (!copied)
        AddLog(copier.Error());
    return copied;
}

void DownloadFinder::AppendUpdateLog()
{
    // An empty UpdateList, or a folder that cannot be made, skips the log without a message.
    if (UpdateList.isEmpty() || !QDir().mkpath(QFileInfo(UpdateList).path()))
        return;
    QFile log(UpdateList);
    // A log that cannot be read is not begun anew: the service's scripts
    // decide what it holds.
    if (!log.open(QIODevice::ReadOnly))
        return;
    QByteArray text = log.readAll();
    log.close();
    // The log is read even when WriteUpdateLog is false; in that case nothing is written.
    if (!WriteUpdateLog)
        return;
    // An existing "Lame" with no final newline and Name "MP3Cut" gives "Lame\r\nMP3Cut\r\n".
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += "\r\n";
    text += Name.toUtf8() + "\r\n";
    QSaveFile out(UpdateList);
    // The log is committed only when every byte was written; otherwise QSaveFile discards the new
    // text and the old log stays.
    if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size())
        out.commit();
}

// With a hand-over file, the program gets four more arguments in a fixed order: the hand-over file
// path, this program's path, the window handle in decimal (or "0"), and the language number.
void DownloadFinder::RunProgram(bool handedOver)
{
    if (!TerminateApp && View.MinimiseApplication)
        View.MinimiseApplication();
    if (handedOver) {
        RunCommand.Append(HandOverFile());
        RunCommand.Append(m_place.programFile);
        RunCommand.Append(View.WindowHandle ? View.WindowHandle() : QStringLiteral("0"));
        RunCommand.Append(QString::number(m_place.language));
    } else {
        RunCommand.DropQuotedTail(RunCommandText, Macros());
    }
    if (TerminateApp && View.ShowInfo)
        View.ShowInfo(Text(QStringLiteral("MSG_DoTerminate")));
    if (!RunCommand.Run(!TerminateApp))
        AddLog(QStringLiteral("Cannot start %1").arg(RunCommand.Arguments().value(0)));
    // Clearing Link1 makes HasResult false after an install that terminates the application.
    if (TerminateApp) {
        Link1.clear();
        if (View.TerminateApplication)
            View.TerminateApplication();
    } else if (View.RestoreApplication) {
        View.RestoreApplication();
    }
}

// Each step that fails calls Finish and returns, so no later step runs after a failed one, and
// View.Finished closes the dialog either way.
void DownloadFinder::Install(const QString &link)
{
    // The browser case skips both the confirmation and the download.
    if (OpenInBrowser) {
        if (View.OpenInBrowser)
            View.OpenInBrowser(link);
        if (TerminateApp && View.TerminateApplication)
            View.TerminateApplication();
        return Finish();
    }
    if (!Automatic) {
        const QString question
            = Text(ShowLinkText ? QStringLiteral("MSG_DoInstall") : QStringLiteral("MSG_DoInstall2"));
        // An unset Confirm counts as yes. When the question is declined with link text shown, the
        // dialog stays open for another try; without link text the installation is over.
        if (View.Confirm && !View.Confirm(question)) {
            if (!ShowLinkText)
                Finish();
            return;
        }
    }
    QString file;
    if (link.isEmpty() || !EnsureFolder(DownloadDir) || !Download(link, file))
        return Finish();
    if (Unzip && !UnpackDownload(file))
        return Finish();
    bool handedOver = false;
    if (!CopyList.IsEmpty() && !ApplyCopyList(handedOver))
        return Finish();
    // The update log is written only when no hand-over file was written.
    if (!handedOver)
        AppendUpdateLog();
    if (!RunCommand.IsEmpty())
        RunProgram(handedOver);
    Finish();
}

} // namespace wc
