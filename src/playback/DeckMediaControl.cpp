#include "playback/DeckMediaControl.h"

#include "playback/DeckPlayer.h"
#include "playback/IDeckSound.h"

namespace wc {

namespace {

constexpr qint64 kMicrosecondsPerSecond = 1000000;

} // namespace

DeckMediaControl::DeckMediaControl(DeckPlayer &decks, const IDeckSound &sound)
    : m_decks(decks)
    , m_sound(sound)
{
}

bool DeckMediaControl::Loaded() const { return !m_sound.DeckIsEmpty(m_decks.CurrentDeck()); }

IMediaPlayerControl::Status DeckMediaControl::PlaybackStatus() const
{
    switch (m_decks.State(m_decks.CurrentDeck())) {
    case DeckState::Playing: return Status::Playing;
    case DeckState::Paused: return Status::Paused;
    default: return Status::Stopped;
    }
}

std::optional<IMediaPlayerControl::Song> DeckMediaControl::CurrentSong() const
{
    if (!Loaded())
        return std::nullopt;
    const DeckSong &deck = m_decks.Song(m_decks.CurrentDeck());
    Song song;
    song.title = deck.Title;
    if (!deck.Artist.isEmpty())
        song.artists << deck.Artist;
    song.lengthUs = m_sound.GetLength(m_decks.CurrentDeck()) * kMicrosecondsPerSecond;
    song.location = deck.File;
    return song;
}

qint64 DeckMediaControl::PositionUs() const
{
    return Loaded() ? m_sound.GetPosition(m_decks.CurrentDeck()) * kMicrosecondsPerSecond : 0;
}

bool DeckMediaControl::CanPlay() const { return m_decks.CanPlay(); }

bool DeckMediaControl::CanPause() const { return PlaybackStatus() == Status::Playing; }

bool DeckMediaControl::CanSeek() const { return Loaded(); }

// Play is asked only while the deck does not play: the button's own
// play/pause then starts or resumes it.
void DeckMediaControl::Play() { m_decks.PlayAction(); }

void DeckMediaControl::Pause() { m_decks.PauseAction(); }

void DeckMediaControl::Stop() { m_decks.StopAction(); }

void DeckMediaControl::Next()
{
    if (OnNext)
        OnNext();
}

void DeckMediaControl::Previous()
{
    if (OnPrevious)
        OnPrevious();
}

// As a drag of the position slider: a playing song pauses for the jump and
// plays on from the new place.
void DeckMediaControl::SeekTo(qint64 positionUs)
{
    m_decks.SliderPressed();
    m_decks.SliderReleased(positionUs / kMicrosecondsPerSecond);
}

void DeckMediaControl::Raise()
{
    if (OnRaise)
        OnRaise();
}

} // namespace wc
