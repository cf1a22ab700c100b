#pragma once

#include "export/ExportProgress.h"

#include <QString>
#include <QStringList>

namespace wc {

class TPlayList;

struct HandOverOptions {
    QString playlistName;      // the server's stored playlist
    bool emptyPlaylist = true; // replace a playlist of that name; else add to it
    bool setAlbum = false;     // write album into the copies' tags
    QString album;
    bool noCopy = false; // hand over the songs where they are (below the music folder only)
    // The server's music folder; empty asks the server (which tells only
    // clients on its local socket), then takes the desktop's music folder.
    QString musicFolder;
};

struct HandOverResult {
    bool ok = false;
    bool cancelled = false;
    QString error;        // why nothing (more) was handed over
    QString importFolder; // where the copies went
    int copied = 0;
    int alreadyThere = 0; // a copy of that name was in the import folder
    int failed = 0;       // not copied, or refused by the server
    int added = 0;        // songs added to the playlist
    int count = 0;        // songs the playlist holds afterwards
    QStringList failures;
};

// Hands a list of songs to the music server of the house (MPD): copies them
// into an import folder below the server's music folder, writes the album
// into the copies' tags when asked, has the server read the folder, and
// puts the songs into a stored playlist of the given name (replaced, or
// added to). The server is asked first: when none answers, or it refuses,
// nothing is copied or changed and error says why.
// The server is the one MPD_HOST and MPD_PORT name, else localhost:6600.
// Blocks (copies, the server's update, at most TimeoutMs per request);
// the caller's thread, which owns the list.
class MusicServerHandOver {
public:
    static constexpr int TimeoutMs = 5000;
    static constexpr QLatin1String ImportFolderName {"sonoCrate-Imports"};

    static HandOverResult Run(
        const TPlayList &songs, const HandOverOptions &options, const ExportProgress &progress = {});

    // A music server answers (the export offers the hand-over only then).
    static bool ServerAnswers(int timeoutMs = 1000);
    // "host:port" or the socket the environment names, for messages.
    static QString ServerName();
};

} // namespace wc
