#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace wc {

// The list file "DeVoL.dpl" in a portable player's top folder: which
// playlists the player holds, for the next sync from this or another
// installation. INI layout, CR LF line ends, no blank lines; paths relative
// to the player's top folder with backslashes ("\Rock\A - B.MP3").
// Written section by section in the order of DeviceInfo::playlists, then
// [INFO]. Text is Windows-1252 as other installations read it; a file
// holding a character that code page lacks, or whose code-page bytes would
// read as other text in UTF-8, is written as UTF-8 instead (which this
// program reads back), so no song name is lost.
// Blocks on the file system; any thread.
class DeviceInfoFile {
public:
    static constexpr QLatin1String FileName {"DeVoL.dpl"};
    static constexpr QLatin1String RootListName {"*[ROOT]*"};

    struct Playlist {
        QString name;      // empty writes RootListName
        QStringList songs; // stored paths, "\Folder\File.MP3"
    };
    struct Info {
        QString name;     // the player's name as the member gave it
        QString lastSync; // as stored, "dd.mm.yyyy hh:mm"
        bool createPaths = true;
        bool numbers = false;
        QList<Playlist> playlists;
    };

    // The file's bytes. lastSync is the moment written as LastSync.
    static QByteArray Compose(const Info &info, const QDateTime &lastSync);
    // Writes the file in one step (a new file renamed over the old one), so
    // the player holds the old list or the new one at every moment. False
    // when it could not be written; the old file is then as it was.
    static bool Write(const QString &path, const Info &info, const QDateTime &lastSync);

    // Reads a list file; keys and section names in any letter case. A
    // missing key takes the default: name = defaultName, CreatePath "T",
    // Numbers "F" (a box is ticked only by exactly "T"), no playlists. A
    // section without songs is left out. False when the file cannot be read.
    static bool Read(const QString &path, const QString &defaultName, Info &info);
    // The same from the file's bytes in memory; never fails.
    static Info Parse(const QByteArray &bytes, const QString &defaultName);

    // "dd.MM.yyyy hh:mm", the four-digit year other installations expect.
    static QString FormatLastSync(const QDateTime &moment);
};

} // namespace wc
