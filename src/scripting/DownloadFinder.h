#pragma once

#include "scripting/QSHttpScripting.h"
#include "scripting/UpdateCommand.h"
#include "scripting/UpdateCopyList.h"
#include "scripting/UpdateMacros.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace wc {

// What the download finder needs to know of the installation; FromSettings
// takes it from the program's settings.
struct DownloadFinderPlace {
    QString serverBase;  // where the script list lies (with trailing '/')
    QString programDir;  // {App}, with trailing '/'
    QString workDir;     // {Work}: the settings file's folder
    QString tempDir;     // {Temp}, with trailing '/'
    QString programFile; // handed to an update's own program
    int language = 0;
    int timeLimitMs = TQSHttpScripting::DefaultTimeLimitMs;
    QString proxyServer, proxyPort;
    // A stored path, expanded and with trailing '/'; empty when absent.
    std::function<QString(const QString &section, const QString &key)> iniPath;

    static DownloadFinderPlace FromSettings();
};

// The window's side of the finder: what it shows and asks. Every member may
// stay unset (a question then answers yes, nothing is shown).
struct DownloadFinderView {
    std::function<void()> ResultsChanged; // name, links or description changed
    std::function<bool(const QString &text)> Confirm;
    std::function<void(const QString &text)> ShowError;
    std::function<void(const QString &text)> ShowInfo;
    // The wait window: shown with a text (gauge and cancel button when
    // asked), its gauge, whether the user confirmed cancelling, hidden.
    std::function<void(const QString &text, bool gauge)> WaitShow;
    std::function<void(qint64 maximum)> WaitSetMax;
    std::function<void(qint64 position)> WaitSetPosition;
    std::function<bool()> WaitCancelled;
    std::function<void()> WaitHide;
    std::function<void(const QString &url)> OpenInBrowser;
    std::function<void()> TerminateApplication;
    std::function<void()> MinimiseApplication;
    std::function<void()> RestoreApplication;
    std::function<QString()> WindowHandle; // decimal, handed to an update's program
    // The installation is over: the dialog closes with OK.
    std::function<void()> Finished;
    // A message text by key (the window's language); the key when unset.
    std::function<QString(const QString &key)> Text;
};

// Finds and installs downloads by the update server's scripts: the script
// list names the script, which is run with the download's name ("UPDATECHECK",
// "Lame", "MP3Cut") and reports by numbered notifications what it found and
// how to install it. Install downloads the file, unpacks it, copies the
// files of the copy list (all or nothing), writes the hand-over file for the
// update's own program, notes the download in the update log and runs the
// program the script named.
//
// User-interface thread. Search and Install block, the events running
// during fetches (the view's handlers run meanwhile).
class DownloadFinder {
public:
    static inline const QString ScriptListName = QStringLiteral("Download-Scripts2.TXT");
    static inline const QString HandOverName = QStringLiteral("CopyList.txt");

    DownloadFinder(DownloadFinderPlace place, QNetworkAccessManager *network = nullptr);
    ~DownloadFinder();

    DownloadFinderView View;
    // The protocol: compiler messages, run results, the script's Writeln,
    // transfer states and failures.
    QStringList Log;
    std::function<void(const QString &line)> OnLogLine;

    // Inputs of the script.
    QString DownloadName;
    QString UserID;
    void SetUpdateList(const QString &text) { UpdateList = ExpandMacros(text); }
    QString UpdateList;

    // What the script reported.
    QString Name;
    QString Link1, Link2;
    QString Caption1, Caption2;
    QString Description;
    QString DownloadDir, UnzipDir;
    bool Unzip = false;
    UpdateCopyList CopyList;
    UpdateCommand RunCommand;
    QString RunCommandText; // as the script sent it, macros unexpanded
    bool OpenInBrowser = false;
    bool TerminateApp = false;
    bool ShowLinkText = true;
    bool Automatic = false;
    bool WriteUpdateLog = true;
    bool ShowProgress = true;

    // The script list's lines and the script in use.
    const QStringList &ScriptList() const { return m_scriptList; }
    const QStringList &Script() const { return m_script; }
    // The location of the script the list names: its first line.
    static QString ScriptLocation(const QStringList &scriptList);
    // Reads the script list from the update server and the script it names.
    bool LoadScripts();

    bool CanSearch() const { return !m_script.isEmpty() && !DownloadName.isEmpty(); }
    // Runs the script when it can; false when it cannot or the run failed.
    bool Search();
    bool HasResult() const { return !Link1.isEmpty(); }
    // An installation ended since the last search began (a script may
    // install at once, notification 12).
    bool InstallationOver() const { return m_finished; }
    // Installs from the link; returns when the installation is over or was
    // declined (the dialog then stays).
    void Install(const QString &link);
    QString ExpandMacros(const QString &text) const;

    // The caption a link label shows.
    QString LinkCaption(const QString &link) const;

    TQSHttpScripting &Host() { return *m_host; }
    const DownloadFinderPlace &Place() const { return m_place; }
    QString HandOverFile() const { return m_place.tempDir + HandOverName; }

private:
    void Notify(int id, const QString &text, bool &handled, int &resultCode);
    void Prepare();
    bool ReadLines(const QString &location, QStringList &lines);
    void WireProgress();
    QString Text(const QString &key) const;
    UpdateMacros Macros() const;
    void Finish();

    // Install's steps; false ends the installation.
    bool EnsureFolder(const QString &folder);
    bool Download(const QString &link, QString &file);
    bool UnpackDownload(const QString &file);
    bool ApplyCopyList(bool &handedOver);
    void AppendUpdateLog();
    void RunProgram(bool handedOver);
    void AddLog(const QString &line);

    DownloadFinderPlace m_place;
    std::unique_ptr<TQSHttpScripting> m_host;
    QStringList m_scriptList;
    QStringList m_script;
    bool m_finished = false;
    bool m_inScript = false;
};

} // namespace wc
