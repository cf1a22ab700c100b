#pragma once

#include "playback/IMediaPlayerControl.h"

#include <QStringList>

namespace wc::test {

// A player that only notes what it was asked to do and answers with the
// state a test gives it.
class FakeMediaPlayerControl final : public IMediaPlayerControl {
public:
    Status status = Status::Stopped;
    std::optional<Song> song;
    qint64 positionUs = 0;
    bool canPlay = true, canPause = true, canSeek = true, canGoNext = true, canGoPrevious = false;
    // "Play", "Pause", "Stop", "Next", "Previous", "SeekTo <µs>", "Raise".
    QStringList calls;

    Status PlaybackStatus() const override { return status; }
    std::optional<Song> CurrentSong() const override { return song; }
    qint64 PositionUs() const override { return positionUs; }
    bool CanPlay() const override { return canPlay; }
    bool CanPause() const override { return canPause; }
    bool CanSeek() const override { return canSeek; }
    bool CanGoNext() const override { return canGoNext; }
    bool CanGoPrevious() const override { return canGoPrevious; }
    void Play() override { calls << QStringLiteral("Play"); }
    void Pause() override { calls << QStringLiteral("Pause"); }
    void Stop() override { calls << QStringLiteral("Stop"); }
    void Next() override { calls << QStringLiteral("Next"); }
    void Previous() override { calls << QStringLiteral("Previous"); }
    void SeekTo(qint64 to) override { calls << QStringLiteral("SeekTo %1").arg(to); }
    void Raise() override { calls << QStringLiteral("Raise"); }
};

} // namespace wc::test
