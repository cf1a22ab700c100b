#pragma once

#include "playback/IMediaPlayerControl.h"

#include <functional>

namespace wc {

class DeckPlayer;
class IDeckSound;

// A two-deck player as the desktop's media keys and panels see it: the
// current deck's song, state and position; play, pause and stop as its
// buttons do them; a seek as a drag of its position slider. User-interface
// thread only; the player and its sound must outlive this.
class DeckMediaControl final : public IMediaPlayerControl {
public:
    DeckMediaControl(DeckPlayer &decks, const IDeckSound &sound);

    // What Next, Previous and Raise do; unset, Next and Previous are not
    // offered.
    std::function<void()> OnNext;
    std::function<void()> OnPrevious;
    std::function<void()> OnRaise;

    Status PlaybackStatus() const override;
    std::optional<Song> CurrentSong() const override;
    qint64 PositionUs() const override;
    bool CanPlay() const override;
    bool CanPause() const override;
    bool CanSeek() const override;
    bool CanGoNext() const override { return bool(OnNext); }
    bool CanGoPrevious() const override { return bool(OnPrevious); }
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Next() override;
    void Previous() override;
    void SeekTo(qint64 positionUs) override;
    void Raise() override;

private:
    bool Loaded() const;

    DeckPlayer &m_decks;
    const IDeckSound &m_sound;
};

} // namespace wc
