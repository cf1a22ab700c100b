/*
 * Hands a song list to an MPD server through libmpdclient. Run opens one connection and settles
 * the server's music folder. It then copies each song into an import folder below that folder, or
 * takes the song where it is, and asks the server to read the folder and waits until it has. Last,
 * it adds the songs to a stored playlist. The helpers share that one connection and clear its
 * error state wherever a refusal is not fatal, because libmpdclient takes no further command on a
 * connection left in error. CollectSongs and FillPlaylist both add their counts and failure texts
 * to the one HandOverResult.
 */
#include "export/MusicServerHandOver.h"

#include "export/FatFileName.h"
#include "export/FileCopier.h"
#include "library/PlayList.h"
#include "metadata/Normalise.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <mpd/client.h>

#include <memory>

namespace wc {

namespace {

// Lets unique_ptr free the connection with mpd_connection_free on every return path of Run,
// including the early error returns.
struct ConnectionFree {
    void operator()(mpd_connection *connection) const { mpd_connection_free(connection); }
};
using Connection = std::unique_ptr<mpd_connection, ConnectionFree>;

// The library's text for the connection's current error; read only after a call has failed.
QString ErrorOf(mpd_connection *connection) { return QString::fromUtf8(mpd_connection_get_error_message(connection)); }

// A connection that answers, or none with the reason in error.
Connection Connect(int timeoutMs, QString &error)
{
    // A null host and port 0 make libmpdclient take MPD_HOST and MPD_PORT, else its default; the
    // timeout applies to each request on this connection.
    Connection connection(mpd_connection_new(nullptr, 0, unsigned(timeoutMs)));
    // mpd_connection_new gives null only when it cannot allocate; a failed connect still gives an
    // object that carries the error.
    if (!connection) {
        error = QStringLiteral("out of memory");
        return {};
    }
    // Such an object is dropped here, so callers get a connection that answered, or none.
    if (mpd_connection_get_error(connection.get()) != MPD_ERROR_SUCCESS) {
        error = QStringLiteral("no music server answers at %1 (%2)")
                    .arg(MusicServerHandOver::ServerName(), ErrorOf(connection.get()));
        return {};
    }
    return connection;
}

// The server's music folder, told only to clients on its local socket.
QString AskMusicFolder(mpd_connection *connection)
{
    QString folder;
    if (mpd_send_command(connection, "config", nullptr)) {
        // Reads every pair of the reply and keeps the music_directory value; the loop also ends at
        // once when the server refused the command.
        while (mpd_pair *pair = mpd_recv_pair(connection)) {
            if (qstrcmp(pair->name, "music_directory") == 0)
                folder = QString::fromUtf8(pair->value);
            mpd_return_pair(connection, pair);
        }
    }
    // The response is finished even after a refusal, so the connection is ready for the next
    // command.
    mpd_response_finish(connection);
    // Without this, the connection would stay in error and every later request of Run would fail.
    mpd_connection_clear_error(connection); // refused over the network: not an error here
    return folder;
}

// Takes the folder the options name, else the one the server tells, else the desktop's music
// folder; over the network the server tells none, so the desktop's folder is used. An empty result
// is caught by Run.
QString MusicFolderOf(mpd_connection *connection, const QString &given)
{
    if (!given.isEmpty())
        return given;
    const QString told = AskMusicFolder(connection);
    return told.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::MusicLocation) : told;
}

// Compares each stored playlist's path with name byte for byte; ok is false when the listing or
// its completion failed.
bool PlaylistExists(mpd_connection *connection, const QByteArray &name, bool &ok)
{
    bool found = false;
    ok = mpd_send_list_playlists(connection);
    while (ok) {
        mpd_playlist *playlist = mpd_recv_playlist(connection);
        if (!playlist)
            break;
        // Reading goes on after a match, so the whole reply is consumed before the response is
        // finished.
        found = found || name == mpd_playlist_get_path(playlist);
        mpd_playlist_free(playlist);
    }
    ok = mpd_response_finish(connection) && ok;
    return found;
}

// Counts the file entries of the stored playlist; -1 when the server refuses the listing.
int PlaylistCount(mpd_connection *connection, const QByteArray &name)
{
    int count = 0;
    if (mpd_send_list_playlist(connection, name.constData())) {
        while (mpd_pair *pair = mpd_recv_pair_named(connection, "file")) {
            ++count;
            mpd_return_pair(connection, pair);
        }
    }
    return mpd_response_finish(connection) ? count : -1;
}

// Has the server read the import folder, and waits until it has.
bool UpdateFolder(mpd_connection *connection, const QByteArray &uri, QString &error)
{
    // mpd_run_update gives the id of the update job, or 0 when the server refused it.
    const unsigned job = mpd_run_update(connection, uri.constData());
    if (job == 0) {
        error = QStringLiteral("the music server did not read the import folder: %1").arg(ErrorOf(connection));
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // Polls every 20 ms for at most 10 × TimeoutMs, that is 50 s.
    while (timer.elapsed() < 10 * MusicServerHandOver::TimeoutMs) {
        mpd_status *status = mpd_run_status(connection);
        // A failed status request ends the wait and reports the same error as a timeout.
        if (!status)
            break;
        const unsigned running = mpd_status_get_update_id(status);
        mpd_status_free(status);
        // An update id of 0 means no update is running, and an id above ours means a later job has
        // started; the code takes either as ours being done.
        if (running == 0 || running > job)
            return true;
        QThread::msleep(20);
    }
    error = QStringLiteral("the music server did not finish reading the import folder");
    return false;
}

struct Transfer {
    // URIs are collected in song order, only for songs that were copied, found or taken in place.
    QStringList uris; // below the music folder
};

// Copies (or takes) the songs; the URIs the server knows them by.
bool CollectSongs(const TPlayList &songs, const HandOverOptions &options, const QString &musicFolder,
    const ExportProgress &progress, HandOverResult &result, Transfer &transfer)
{
    const QDir music(musicFolder);
    progress.Text(QStringLiteral("MSG_InsertTitles"));
    for (int i = 0; i < songs.Count(); ++i) {
        // The maximum is kept at least 1: three songs give 0/2, 1/2, 2/2, and one song gives 0/1.
        progress.Gauge(i, qMax(1, songs.Count() - 1));
        if (progress.IsCancelled())
            return false;
        const TPlayListType &song = *songs.EntryAt(i);
        const QString source = song.Path + song.FileName;
        QString path = source;
        if (!options.noCopy) {
            progress.Text(QStringLiteral("MSG_CopyTitle"), {song.Title});
            // The copy's name comes from artist and title only, so a second song with the same
            // artist and title finds the first one's file and counts as alreadyThere.
            path = result.importFolder + QLatin1Char('/') + FatSongFileName(song.Artist, song.Title, SongFileExt);
            QString error;
            // An existing file is reused without comparing its contents; it is still tagged and
            // put into the playlist.
            if (QFileInfo::exists(path)) {
                ++result.alreadyThere;
            } else if (FileCopier::Copy(source, path, &error)) {
                ++result.copied;
            } else {
                ++result.failed;
                result.failures << error;
                // A song that failed to copy is skipped and never reaches the playlist.
                continue;
            }
            // Only the copies get the album: the library's own files stay
            // as the member tagged them.
            if (options.setAlbum)
                WriteTags(song.Artist, song.Title, song.Comment(), options.album, song.Year, song.Genre, path, {});
        }
        // With noCopy, path is the library file itself. A song outside the music folder gives a
        // relative path that climbs out: music folder /srv/music and song /home/u/a.mp3 give
        // ../../home/u/a.mp3, which is refused.
        const QString uri = music.relativeFilePath(QFileInfo(path).absoluteFilePath());
        if (uri.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(uri)) {
            ++result.failed;
            result.failures << QStringLiteral("%1: not below the music folder %2").arg(path, musicFolder);
            continue;
        }
        transfer.uris << uri;
    }
    progress.Text(QStringLiteral("MSG_TransferToiTunes"));
    return true;
}

bool FillPlaylist(
    mpd_connection *connection, const HandOverOptions &options, const Transfer &transfer, HandOverResult &result)
{
    const QByteArray name = options.playlistName.toUtf8();
    bool ok = true;
    // Only a playlist found by a listing that succeeded is removed; when the listing failed, ok is
    // false and nothing is removed.
    if (options.emptyPlaylist && PlaylistExists(connection, name, ok) && ok) {
        if (!mpd_run_rm(connection, name.constData()))
            mpd_connection_clear_error(connection); // a failed deletion is passed over
    }
    // Clears any error the listing or the removal left, so the adds can go on.
    mpd_connection_clear_error(connection);
    // Adding to a playlist that does not exist creates it.
    for (const QString &uri : transfer.uris) {
        // One request per song, so one refused song is counted and the rest are still added.
        if (mpd_run_playlist_add(connection, name.constData(), uri.toUtf8().constData())) {
            ++result.added;
        } else {
            ++result.failed;
            result.failures << QStringLiteral("%1: %2").arg(uri, ErrorOf(connection));
            // mpd_connection_clear_error gives false when the error cannot be cleared, meaning the
            // connection itself is gone and every further add would fail.
            if (!mpd_connection_clear_error(connection)) {
                result.error = QStringLiteral("the music server ended the connection: %1").arg(ErrorOf(connection));
                return false;
            }
        }
    }
    // The server's own count afterwards; when adding to an existing playlist it includes the songs
    // that were there before, and it is -1 when the listing fails.
    result.count = PlaylistCount(connection, name);
    return true;
}

} // namespace

QString MusicServerHandOver::ServerName()
{
    // Null arguments make the settings follow the same environment and defaults as Connect, so the
    // name matches the server that Run talks to.
    mpd_settings *settings = mpd_settings_new(nullptr, 0, 0, nullptr, nullptr);
    if (!settings)
        return QStringLiteral("localhost:6600");
    const QString host = QString::fromUtf8(mpd_settings_get_host(settings));
    const unsigned port = mpd_settings_get_port(settings);
    mpd_settings_free(settings);
    // A host starting with "/" or "@" names a local socket and is shown alone, as is any host when
    // port is 0; else "localhost:6600" style.
    return host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')) || port == 0
        ? host
        : QStringLiteral("%1:%2").arg(host).arg(port);
}

bool MusicServerHandOver::ServerAnswers(int timeoutMs)
{
    QString error;
    // Opens a connection and drops it at once; the error text is discarded.
    return bool(Connect(timeoutMs, error));
}

HandOverResult MusicServerHandOver::Run(
    const TPlayList &songs, const HandOverOptions &options, const ExportProgress &progress)
{
    HandOverResult result;
    // Checked before connecting, so a blank name touches neither the server nor any file.
    if (options.playlistName.trimmed().isEmpty()) {
        result.error = QStringLiteral("no playlist name given");
        return result;
    }
    const Connection connection = Connect(TimeoutMs, result.error);
    if (!connection)
        return result;
    const QString musicFolder = MusicFolderOf(connection.get(), options.musicFolder);
    // Copies are written with local file calls, so the server's folder must exist on this machine;
    // a server whose folder is not reachable here fails at this point.
    if (musicFolder.isEmpty() || !QFileInfo(musicFolder).isDir()) {
        result.error = QStringLiteral("the music server's music folder %1 is not a folder here; "
                                      "name it in MPD_MUSIC_DIR")
                           .arg(musicFolder.isEmpty() ? QStringLiteral("(unknown)") : musicFolder);
        return result;
    }
    // cleanPath folds a trailing slash, so "/srv/music/" and "/srv/music" give the same import
    // folder.
    result.importFolder = QDir::cleanPath(musicFolder + QLatin1Char('/') + ImportFolderName);
    // With noCopy the folder is not created, since the songs are taken where they are.
    if (!options.noCopy && !QDir().mkpath(result.importFolder)) {
        result.error = QStringLiteral("cannot create the import folder %1").arg(result.importFolder);
        return result;
    }
    Transfer transfer;
    // CollectSongs gives false only on cancel; copy failures are counted and the run goes on.
    if (!CollectSongs(songs, options, musicFolder, progress, result, transfer)) {
        result.cancelled = true;
        return result;
    }
    // When no song is left to add, the run counts as done without asking the server to read the
    // folder; the failures stay listed.
    if (transfer.uris.isEmpty()) {
        result.ok = true;
        return result;
    }
    // When copying, the update is narrowed to the import folder, which is a URI relative to the
    // music folder.
    const QByteArray folder = options.noCopy ? QByteArray() : QByteArray(ImportFolderName.data());
    if (!UpdateFolder(connection.get(), folder, result.error))
        return result;
    // ok is false only when the connection broke while adding; single refused songs still leave ok
    // true.
    result.ok = FillPlaylist(connection.get(), options, transfer, result);
    return result;
}

} // namespace wc
