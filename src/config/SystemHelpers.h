#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Access to the operating system for the rest of the program: folders, drives,
// processes, the desktop's default handlers, names and a few formatting aids.
// Paths use '/' and folders returned with a trailing separator say so.
// All functions are called on the user-interface thread unless noted.
namespace wc {

// Seconds as a time of day in a letter format ("hh:nn:ss", "n:ss", ...:
// h/hh hours, n/nn minutes, s/ss seconds, anything else literal; "quoted" and
// 'quoted' text is literal). 24 hours or more, or negative values, give "??:??".
QString FormatSeconds(const QString &format, qint64 seconds);

QString BoolToTF(bool flag);

// path itself when no file of that name exists, else the first free one of
// base_1.ext, base_2.ext, ... (ext is the last extension of the file name).
QString UniqueFileName(const QString &path);

// The name the user logged in with, and the machine's host name; empty when
// unknown.
QString UserLoginName();
QString MachineName();

// The program's version, set by the build (e.g. "0.1.0.0").
QString ProgramVersion();

// Well-known folders, without trailing separator; empty when there is none.
QString UserMusicFolder();       // XDG music folder (~/Music)
QString CommonDocumentsFolder(); // XDG documents folder (~/Documents)
QString CommonAppDataFolder();   // XDG data home (~/.local/share)
QString ProgramsFolder();        // where programs are installed (/opt)
QString UserConfigFolder();      // XDG config home (~/.config)
// The system's temporary folder, with trailing separator.
QString TempFolder();

// A removable medium, named by its mount point where the program talks of a
// drive letter.
struct DriveInfo {
    QString mountPoint; // e.g. "/media/anna/PLAYER"
    QString label;      // volume label, may be empty
    qint64 size = -1;   // bytes, -1 when not ready
    qint64 free = -1;   // bytes available to the user, -1 when not ready
};

QString VolumeLabel(const QString &mountPoint);
qint64 DiskSize(const QString &mountPoint); // -1 when not ready
qint64 DiskFree(const QString &mountPoint); // -1 when not ready
// Mounted removable media (USB sticks, players, card readers) whose size can be
// read, in mount-point order.
QList<DriveInfo> RemovableDrives();
// Fills list with "mountPoint label" lines of RemovableDrives; true when any.
bool ListRemovableDrives(QStringList &list);

// Lets RunProgram disable and re-enable the main window while it waits without
// this code knowing about windows. Set by the application shell.
struct MainWindowAccess {
    std::function<bool()> isEnabled;
    std::function<void(bool)> setEnabled;
};
void SetMainWindowAccess(MainWindowAccess access);

// Starts commandLine (program and arguments, quoted as a shell would) as a new
// process. Returns whether it started. With wait the main window is disabled
// and the process polled every 100 ms while events are processed, until it
// ends or the application is shutting down. hidden has no meaning here: the
// started program decides whether it shows a window.
bool RunProgram(const QString &commandLine, bool hidden, bool wait);

// One argument of such a command line, quoted so that it stays one whatever
// it holds: blanks, and quotes (written three times inside the quotes).
QString QuoteForCommandLine(QString argument);

// Opens a document or folder with the desktop's default handler (xdg-open);
// with parameters, file is taken as a program and started with them.
bool OpenDocument(const QString &file, const QString &parameters = QString());
// Opens url in the user's web browser ($BROWSER, else the desktop default).
bool OpenUrl(const QString &url);
// The same for an address that carries a credential (the member's password
// digest): the browser is handed a small page, readable by the user only,
// that forwards to the address, so the credential appears on no command line
// other users of the machine can list. The page is removed after two minutes.
bool OpenUrlWithCredentials(const QString &url);

} // namespace wc
