#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace wc {

// What the desktop's media keys and panels may know of a player window and
// do with it (published by MprisService). Positions and lengths are in
// microseconds, the unit of the desktop's media interface. Every call comes
// on the user-interface thread and must return without waiting for the
// sound: starting, pausing and seeking only ask the decks to do so.
class IMediaPlayerControl {
public:
    enum class Status { Stopped, Playing, Paused };

    // The song the player has loaded.
    struct Song {
        QString title;
        QStringList artists;
        QString album;
        qint64 lengthUs = 0;
        // Where it plays from: a local file path or a stream's address.
        QString location;
    };

    virtual ~IMediaPlayerControl() = default;

    virtual Status PlaybackStatus() const = 0;
    // Empty while no song is loaded.
    virtual std::optional<Song> CurrentSong() const = 0;
    // Where the current song plays, 0 without one.
    virtual qint64 PositionUs() const = 0;

    virtual bool CanPlay() const = 0;
    virtual bool CanPause() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanGoNext() const = 0;
    virtual bool CanGoPrevious() const = 0;

    // Play, Pause, Next, Previous and SeekTo are called only while their
    // Can… answers true, Play never while playing and Pause only while
    // playing (a toggle is the service's business); Stop only while not
    // stopped.
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    // Moves the current song to `positionUs`, which lies within 0..its
    // length.
    virtual void SeekTo(qint64 positionUs) = 0;
    // Brings the player's window to the front.
    virtual void Raise() = 0;
};

} // namespace wc
