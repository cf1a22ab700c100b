/*
 * Collects system queries and process launching for the settings layer: user and machine names,
 * standard folders, disk and removable-drive figures, time formatting, and opening programs,
 * documents and pages. The only shared state is the main-window callback pair held by
 * mainWindowAccess. SetMainWindowAccess stores it, and RunProgram reads it to disable the window
 * while waiting, so nothing is disabled before it is set. OpenUrlWithCredentials opens its page
 * through OpenUrl.
 */
#include "config/SystemHelpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace wc {

namespace {

MainWindowAccess &mainWindowAccess()
{
    // A function-local static created on first use; its callbacks stay empty until
    // SetMainWindowAccess replaces it.
    static MainWindowAccess access;
    return access;
}

QString withoutTrailingSlash(QString path)
{
    // Strips every trailing slash but keeps a lone root: "/home/u/Music//" becomes
    // "/home/u/Music", and "/" stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

int runLength(const QString &format, int pos)
{
    // Letters compare without case, so "hH" is one run of length 2.
    const QChar ch = format.at(pos).toLower();
    int length = 1;
    while (pos + length < format.size() && format.at(pos + length).toLower() == ch)
        ++length;
    return length;
}

QString twoOrOne(qint64 value, int length)
{
    // Two or more letters pad to two digits ("nn" of 5 gives "05"); one letter gives "5".
    return length >= 2 ? QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')) : QString::number(value);
}

// The sysfs "removable" flag of the block device behind a mounted volume;
// partitions inherit it from their disk.
bool isRemovableDevice(const QByteArray &device)
{
    if (!device.startsWith("/dev/"))
        return false;
    const QFileInfo link(QString::fromLocal8Bit(device));
    QString name = QFileInfo(link.canonicalFilePath()).fileName();
    QString sysPath = QStringLiteral("/sys/class/block/") + name;
    if (!QFile::exists(sysPath))
        return false;
    const QString canonical = QFileInfo(sysPath).canonicalFilePath();
    // The sysfs entry is a link into the disk's directory. Walking up from it, the first ancestor
    // with a readable "removable" file decides, so a partition answers with its disk's flag. The
    // walk stops before "/".
    for (QString dir = canonical; dir.size() > 1; dir = QFileInfo(dir).path()) {
        QFile flag(dir + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return false;
}

bool isMediaMount(const QString &root)
{
    // Volumes mounted under these media folders count as removable even when the device flag says
    // otherwise.
    return root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/"));
}

} // namespace

QString FormatSeconds(const QString &format, qint64 seconds)
{
    const QString unknown = QStringLiteral("??:??");
    if (seconds < 0 || seconds >= 24 * 3600)
        return unknown;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 secs = seconds % 60;
    QString out;
    // Quoted text is copied without its quotes, and an unclosed quote copies the rest. h, n and s
    // in either case become hours, minutes and seconds. For example, "hh:nn:ss" with 3725 gives
    // "01:02:05".
    for (int pos = 0; pos < format.size();) {
        const QChar ch = format.at(pos);
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            const int end = format.indexOf(ch, pos + 1);
            const int stop = end < 0 ? int(format.size()) : end;
            out += format.mid(pos + 1, stop - pos - 1);
            pos = stop + 1;
            continue;
        }
        const QChar lower = ch.toLower();
        if (lower == QLatin1Char('h') || lower == QLatin1Char('n') || lower == QLatin1Char('s')) {
            const int length = runLength(format, pos);
            const qint64 value = lower == QLatin1Char('h') ? hours : lower == QLatin1Char('n') ? minutes : secs;
            out += twoOrOne(value, length);
            pos += length;
            continue;
        }
        out += ch;
        ++pos;
    }
    return out;
}

QString BoolToTF(bool flag) { return flag ? QStringLiteral("T") : QStringLiteral("F"); }

QString UniqueFileName(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Because dot must be above 0, a leading dot is part of the name, so ".bashrc" has no
    // extension.
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    const QString base = path.left(path.size() - extension.size());
    for (int n = 1;; ++n) {
        // Counts up from 1 before the extension: "/tmp/a.txt" becomes "/tmp/a_1.txt", then
        // "/tmp/a_2.txt", until a name is free.
        const QString candidate = base + QLatin1Char('_') + QString::number(n) + extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString UserLoginName()
{
    // The account of the real user ID comes first; USER is used only when no entry is found. Both
    // are capped at 256 characters.
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name).left(256);
    return qEnvironmentVariable("USER").left(256);
}

QString MachineName() { return QSysInfo::machineHostName().left(256); }

QString ProgramVersion() { return QStringLiteral(WC_VERSION_STRING); }

QString UserMusicFolder()
{
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
}

QString CommonDocumentsFolder()
{
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString CommonAppDataFolder()
{
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString ProgramsFolder() { return QStringLiteral("/opt"); }

QString UserConfigFolder()
{
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString TempFolder()
{
    QString path = QDir::tempPath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString VolumeLabel(const QString &mountPoint)
{
    const QStorageInfo storage(mountPoint);
    // An invalid mount point gives an empty label. The size functions below give -1 when the
    // volume is invalid or not ready.
    return storage.isValid() ? storage.name() : QString();
}

qint64 DiskSize(const QString &mountPoint)
{
    const QStorageInfo storage(mountPoint);
    return storage.isValid() && storage.isReady() ? storage.bytesTotal() : -1;
}

qint64 DiskFree(const QString &mountPoint)
{
    const QStorageInfo storage(mountPoint);
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

QList<DriveInfo> RemovableDrives()
{
    QList<DriveInfo> drives;
    const auto volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : volumes) {
        if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0)
            continue;
        if (!isRemovableDevice(volume.device()) && !isMediaMount(volume.rootPath()))
            continue;
        drives.append({volume.rootPath(), volume.name(), volume.bytesTotal(), volume.bytesAvailable()});
    }
    // Sorting by mount point gives the same order on every call.
    std::sort(drives.begin(), drives.end(),
        [](const DriveInfo &a, const DriveInfo &b) { return a.mountPoint < b.mountPoint; });
    return drives;
}

bool ListRemovableDrives(QStringList &list)
{
    list.clear();
    const auto drives = RemovableDrives();
    for (const DriveInfo &drive : drives)
        list << drive.mountPoint + QLatin1Char(' ') + drive.label;
    return !list.isEmpty();
}

void SetMainWindowAccess(MainWindowAccess access) { mainWindowAccess() = std::move(access); }

QString QuoteForCommandLine(QString argument)
{
    // Each quote becomes three quotes, which QProcess::splitCommand reads back as one literal
    // quote. So a"b becomes "a"""b" and round-trips through RunProgram.
    return QLatin1Char('"') + argument.replace(QLatin1Char('"'), QStringLiteral("\"\"\"")) + QLatin1Char('"');
}

bool RunProgram(const QString &commandLine, bool /*hidden*/, bool wait)
{
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty())
        return false;
    const QString program = arguments.takeFirst();
    // Without waiting, the child is detached and only its start is reported.
    if (!wait)
        return QProcess::startDetached(program, arguments);

    QProcess process;
    // The child's output goes to this program's own standard output and error.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;

    const MainWindowAccess &window = mainWindowAccess();
    const bool wasEnabled = window.isEnabled ? window.isEnabled() : true;
    if (window.setEnabled)
        window.setEnabled(false);
    // Events are processed every 100 ms so the window keeps repainting while disabled. The loop
    // also ends when the application shuts down.
    while (process.state() != QProcess::NotRunning && !QCoreApplication::closingDown()) {
        process.waitForFinished(100);
        QCoreApplication::processEvents();
    }
    // The former enabled state is restored. The result is true once the child has started,
    // whatever its exit status.
    if (window.setEnabled)
        window.setEnabled(wasEnabled);
    return true;
}

bool OpenDocument(const QString &file, const QString &parameters)
{
    if (file.isEmpty())
        return false;
    // With parameters, file itself is started with them as arguments; without, xdg-open picks the
    // handler.
    if (!parameters.isEmpty())
        return QProcess::startDetached(file, QProcess::splitCommand(parameters));
    return QProcess::startDetached(QStringLiteral("xdg-open"), {file});
}

bool OpenUrl(const QString &url)
{
    if (url.isEmpty())
        return false;
    // BROWSER may list commands separated by colons; only the first is used.
    const QString browser = qEnvironmentVariable("BROWSER").section(QLatin1Char(':'), 0, 0);
    if (!browser.isEmpty())
        return QProcess::startDetached(browser, {url});
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}

bool OpenUrlWithCredentials(const QString &url)
{
    if (url.isEmpty())
        return false;
    // The browser receives only the page's file URL, so url itself never appears on a command
    // line.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // Pages of earlier calls whose timer did not get to run.
    const QDir dir(folder);
    for (const QFileInfo &old : dir.entryInfoList({QStringLiteral("wavecatchery-open-*.html")}, QDir::Files)) {
        if (old.lastModified().secsTo(QDateTime::currentDateTime()) > 120)
            QFile::remove(old.filePath());
    }
    QTemporaryFile page(dir.filePath(QStringLiteral("wavecatchery-open-XXXXXX.html"))); // created 0600
    // The page is kept when the QTemporaryFile goes out of scope, because the browser reads it
    // later.
    page.setAutoRemove(false);
    if (!page.open())
        return false;
    const QString target = url.toHtmlEscaped();
    page.write(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                              "<meta http-equiv=\"refresh\" content=\"0;url=%1\"></head>"
                              "<body><a href=\"%1\">%1</a></body></html>\n")
                   .arg(target)
                   .toUtf8());
    page.close();
    const QString path = page.fileName();
    if (QCoreApplication::instance())
        QTimer::singleShot(120000, QCoreApplication::instance(), [path] { QFile::remove(path); });
    if (!OpenUrl(QUrl::fromLocalFile(path).toString())) {
        QFile::remove(path);
        return false;
    }
    return true;
}

} // namespace wc
