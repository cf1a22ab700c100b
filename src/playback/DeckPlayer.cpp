/*
 * Keeps, per deck, the song, its state and what the window shows, and drives the sound through
 * IDeckSound. The sound reports states back into StateChanged, sometimes from inside calls made
 * here. That is why loading and stopping mark decks Loading or Ready first: a closing sound is
 * then not taken for the end of a song. A one-second timer runs only while the current deck plays.
 * Tick follows the position, fetches the next song FadeLead seconds before End, and detects the
 * end. FinishSong then switches to the prefetched deck, replays the range, or stops. m_finished
 * and m_nextAsked belong to the current song and are cleared whenever a song loads, replays,
 * switches or stops.
 */
#include "playback/DeckPlayer.h"

#include "playback/IDeckSound.h"

#include <QFileInfo>

#include <algorithm>

namespace wc {

DeckPlayer::DeckPlayer(IDeckSound &sound, QObject *parent)
    : QObject(parent)
    , m_sound(sound)
{
    // Only StateChanged starts the timer, on Playing; every other state and StopAction, Reopen and
    // FinishSong stop it.
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &DeckPlayer::Tick);
}

void DeckPlayer::SetAutoPlay(bool on)
{
    m_autoPlay = on;
    // Auto play off forces crossfade off; the display is refreshed either way.
    if (!on)
        m_crossfade = false;
    Changed(m_current);
}

void DeckPlayer::SetVolumes(int playing, int silent)
{
    PlayingVolume = playing;
    SilentVolume = silent;
    // Both volumes reach the sound at once, the current deck taking the playing one.
    m_sound.SetDeckVolume(m_current, playing);
    m_sound.SetDeckVolume(OtherDeck(), silent);
}

QString DeckPlayer::TimeText(qint64 seconds)
{
    // Negative input shows as "00:00"; e.g. 125 gives "02:05" and 6000 gives "100:00".
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString DeckPlayer::RateTextOf(int kbps, int hertz)
{
    // E.g. 128 kbps at 44100 Hz gives "128 KBit/s 44.1 KHz".
    return QString::asprintf("%d KBit/s %1.1f KHz", kbps, hertz / 1000.0);
}

std::pair<qint64, qint64> DeckPlayer::PlayRange(qint64 length, bool preview, int previewSeconds, qint64 start)
{
    // A negative length counts as 0. Without preview, start is kept and the range ends at the
    // length. E.g. length 200 with preview 10 gives {100, 110}, preview 0 gives {100, 200}, and
    // length 15 gives {7, 15}.
    length = std::max<qint64>(0, length);
    if (!preview)
        return {start, length};
    const qint64 middle = length / 2;
    // A preview running past the song's end ends with the song.
    return {middle, previewSeconds < 1 ? length : std::min(length, middle + previewSeconds)};
}

QString DeckPlayer::Banner(int deck) const
{
    // A banner set by SetBanner wins. After that comes the idle text for an empty deck, then the
    // file's base name when there are no tags.
    const int i = Index(deck);
    if (!m_banner[size_t(i)].isEmpty())
        return m_banner[size_t(i)];
    const DeckSong &song = m_songs[size_t(i)];
    if (song.File.isEmpty())
        return IdleBanner;
    if (song.Artist.isEmpty() && song.Title.isEmpty())
        return QFileInfo(song.File).completeBaseName();
    return song.Artist + QStringLiteral(" -> ") + song.Title;
}

void DeckPlayer::Changed(int deck)
{
    if (OnDisplay)
        OnDisplay(deck);
}

void DeckPlayer::ResetDeckDisplay(int deck)
{
    // Returns the deck's display to the member initialisers' empty-deck values.
    const size_t i = size_t(Index(deck));
    m_sliderMax[i] = 1;
    m_sliderValue[i] = 0;
    m_endText[i] = QStringLiteral("00:00");
    m_rateText[i].clear();
    m_banner[i].clear();
}

// ---------------------------------------------------------------------------
// Loading and playing

bool DeckPlayer::LoadSong(const QString &path, const QString &title, const QString &artist, qint64 start)
{
    const int deck = m_current;
    const size_t i = size_t(deck);
    // Opening replaces what the deck held; its closing is no end of a song.
    m_states[i] = DeckState::Loading;
    // Start is clamped to 0 or more; End stays 1 until ShowSongInfo lays out the range.
    m_songs[i] = DeckSong {path, title, artist, std::max<qint64>(0, start), 1};
    m_banner[i].clear();
    m_finished = false;
    m_nextAsked = false;
    Changed(deck);
    const bool opened = m_sound.OpenDeck(deck, path);
    // A state the sound reported during the open is kept; otherwise the deck is Ready.
    if (m_states[i] == DeckState::Loading)
        m_states[i] = DeckState::Ready;
    if (!opened) {
        // A failed open leaves the deck empty and its display reset.
        m_songs[i] = DeckSong {};
        ResetDeckDisplay(deck);
        Changed(deck);
        return false;
    }
    // For a deck that is not playing yet, the sound keeps this seek until it plays.
    if (m_songs[i].Start > 0)
        m_sound.Seek(deck, m_songs[i].Start);
    ShowSongInfo(deck);
    return true;
}

bool DeckPlayer::PlayFile(const QString &path)
{
    // No title or artist, so the banner shows the file's base name.
    if (!LoadSong(path, QString(), QString()))
        return false;
    PlaySong();
    return true;
}

void DeckPlayer::ShowSongInfo(int deck)
{
    const size_t i = size_t(Index(deck));
    DeckSong &song = m_songs[i];
    // The range comes from the sound's length, so it is only right once the deck is open.
    const auto [start, end] = PlayRange(m_sound.GetLength(deck), m_preview, PreviewSeconds, song.Start);
    // A preview starts in the middle; a position inside the piece already
    // (played from there, or reopened there) stays, as a skip would be heard.
    const qint64 position = m_sound.GetPosition(deck);
    if (m_preview && (position < start || position >= end))
        m_sound.Seek(deck, start);
    song.Start = start;
    song.End = end;
    m_sliderMax[i] = end;
    // A playing deck shows where it is; any other shows the range's start.
    m_sliderValue[i] = m_states[i] == DeckState::Playing ? m_sound.GetPosition(deck) : start;
    m_endText[i] = TimeText(end);
    m_rateText[i] = RateTextOf(m_sound.GetBitrate(deck), m_sound.GetFrequency(deck));
    Changed(deck);
}

void DeckPlayer::PlaySong()
{
    const int deck = m_current;
    const DeckState state = State(deck);
    // A paused deck resumes as it was; its range is not laid out again.
    if (state == DeckState::Paused) {
        m_sound.PlayDeck(deck);
        return;
    }
    // An empty or already playing deck is left alone.
    if (m_sound.DeckIsEmpty(deck) || state == DeckState::Playing)
        return;
    if (state == DeckState::Finished) {
        // The sound still runs past the end of the play range: play the
        // range again.
        m_finished = false;
        m_nextAsked = false;
        m_sound.Seek(deck, Song(deck).Start);
        // The sound did not stop, so no Playing report will come; reporting it here restarts the
        // timer and the slider.
        StateChanged(deck, DeckState::Playing);
        return;
    }
    m_sound.PlayDeck(deck);
    // The range is laid out after the play, when the sound has reported Playing and the position
    // is real.
    ShowSongInfo(deck);
}

void DeckPlayer::Reopen()
{
    const int deck = m_current;
    const DeckSong song = Song(deck);
    const DeckState state = State(deck);
    // There is nothing to reopen on an empty deck, and a finished one would start again.
    if (song.File.isEmpty() || state == DeckState::Finished)
        return;
    // A paused deck's slider may hold a seek the sound has not made yet, so it is used instead of
    // the sound's position.
    const qint64 position = state == DeckState::Playing ? m_sound.GetPosition(deck) : SliderValue(deck);
    const bool preview = m_preview;
    // The play range stays as it was, the preview's middle included.
    m_preview = false;
    // The timer stays off while the deck is reopened; a play reporting Playing starts it again.
    m_timer.stop();
    // LoadSong seeks to position when it is above 0. On failure the deck is left empty, with
    // preview restored.
    if (LoadSong(song.File, song.Title, song.Artist, position)) {
        m_songs[size_t(deck)].Start = song.Start;
        m_songs[size_t(deck)].End = song.End;
        m_sliderMax[size_t(deck)] = song.End;
        m_endText[size_t(deck)] = TimeText(song.End);
        m_sliderValue[size_t(deck)] = position;
        if (state == DeckState::Playing) {
            m_sound.PlayDeck(deck);
            // Rate text is refreshed only for a deck that plays on; LoadSong already set it for
            // the others.
            m_rateText[size_t(deck)] = RateTextOf(m_sound.GetBitrate(deck), m_sound.GetFrequency(deck));
        }
    }
    m_preview = preview;
    Changed(deck);
}

// ---------------------------------------------------------------------------
// Buttons

bool DeckPlayer::CanPlay() const { return !m_sound.DeckIsEmpty(m_current); }

bool DeckPlayer::CanPause() const
{
    const DeckState state = State(m_current);
    return state == DeckState::Playing || state == DeckState::Paused;
}

bool DeckPlayer::CanCue() const { return State(m_current) == DeckState::Playing; }

void DeckPlayer::PauseDecks()
{
    // Pausing toggles: only a deck that plays is paused.
    for (int deck = 0; deck < DeckCount; ++deck) {
        if (State(deck) == DeckState::Playing)
            m_sound.PauseDeck(deck);
    }
}

void DeckPlayer::PlayAction()
{
    // Not playing (including Finished or Ready) starts or resumes; playing pauses both decks.
    if (State(m_current) != DeckState::Playing) {
        PlaySong();
        if (OnPlay)
            OnPlay();
    } else {
        PauseDecks();
        Changed(m_current);
        if (OnPause)
            OnPause();
    }
}

void DeckPlayer::PauseAction()
{
    // The reverse of PlayAction: anything but Paused is paused, and Paused resumes.
    if (State(m_current) != DeckState::Paused) {
        PauseDecks();
        Changed(m_current);
        if (OnPause)
            OnPause();
    } else {
        PlaySong();
        if (OnPlay)
            OnPlay();
    }
}

void DeckPlayer::StopAction()
{
    m_timer.stop();
    m_finished = false;
    m_nextAsked = false;
    // Marked ready first: the closings the sound reports now are no ends of
    // songs.
    m_states = {DeckState::Ready, DeckState::Ready};
    for (int deck = 0; deck < DeckCount; ++deck)
        m_sound.StopDeck(deck);
    // Volumes go back to the current deck playing and the other silent, undoing a crossfade or a
    // switch.
    m_sound.SetDeckVolume(OtherDeck(), SilentVolume);
    m_sound.SetDeckVolume(m_current, PlayingVolume);
    for (int deck = 0; deck < DeckCount; ++deck) {
        m_songs[size_t(deck)] = DeckSong {};
        ResetDeckDisplay(deck);
        // Opening an empty path empties the sound's deck.
        m_sound.OpenDeck(deck, QString());
    }
    // Set again, as the empty opens may have reported other states.
    m_states = {DeckState::Ready, DeckState::Ready};
    Changed(OtherDeck());
    Changed(m_current);
    if (OnStop)
        OnStop();
}

void DeckPlayer::NextAction()
{
    if (OnNext)
        OnNext();
}

void DeckPlayer::CueAction()
{
    // A cue is reported only while the current deck plays, at the slider's position.
    if (CanCue() && OnCue)
        OnCue(SliderValue(m_current));
}

void DeckPlayer::PlayIfPossible()
{
    if (CanPlay())
        PlayAction();
}

void DeckPlayer::StopIfPossible()
{
    const DeckState state = State(m_current);
    // A finished deck is stopped too, although CanStop excludes it.
    if (CanStop() || state == DeckState::Finished)
        StopAction();
}

// ---------------------------------------------------------------------------
// Slider and keys

void DeckPlayer::SliderPressed()
{
    // Remembered for SliderReleased, which resumes only a deck that was playing.
    m_wasPaused = State(m_current) != DeckState::Playing;
    if (!m_wasPaused)
        m_sound.PauseDeck(m_current);
}

void DeckPlayer::SliderReleased(qint64 seconds)
{
    const int deck = m_current;
    m_sound.Seek(deck, seconds);
    m_sliderValue[size_t(deck)] = seconds;
    // Pausing a paused deck resumes it, so this plays on only when the press paused it.
    if (!m_wasPaused && State(deck) == DeckState::Paused)
        m_sound.PauseDeck(deck);
    // A release with no press before it then resumes nothing.
    m_wasPaused = true;
    Changed(deck);
}

void DeckPlayer::SeekBy(qint64 seconds)
{
    const int deck = m_current;
    const DeckState state = State(deck);
    if (state != DeckState::Playing && state != DeckState::Paused)
        return;
    // E.g. End 200 at 195 with +10 goes to 200; at 5 with -10 goes to 0.
    const qint64 from = state == DeckState::Playing ? m_sound.GetPosition(deck) : SliderValue(deck);
    const qint64 to = std::clamp<qint64>(from + seconds, 0, std::max<qint64>(0, Song(deck).End));
    m_sound.Seek(deck, to);
    m_sliderValue[size_t(deck)] = to;
    Changed(deck);
}

// ---------------------------------------------------------------------------
// States, clock and the end of a song

void DeckPlayer::StateChanged(int deck, DeckState state)
{
    // Any deck other than 1 is treated as deck 0.
    const size_t i = size_t(Index(deck));
    const bool current = Index(deck) == m_current;
    const DeckState before = m_states[i];
    if (current && state == DeckState::Ready && before == DeckState::Playing && !m_songs[i].File.isEmpty()) {
        // The sound closed a playing song by itself: it ended before the
        // clock saw its last second (or waited for it, a next song queued).
        m_finished = true;
        state = DeckState::Finished;
    }
    m_states[i] = state;
    if (current) {
        switch (state) {
        case DeckState::Playing:
            // Playing lays out the slider and starts the clock.
            m_sliderMax[i] = m_songs[i].End;
            m_sliderValue[i] = m_sound.GetPosition(deck);
            m_timer.start();
            break;
        case DeckState::Paused:
        case DeckState::Ready:
            m_timer.stop();
            // Leaving Finished rewinds the deck to 0.
            if (before == DeckState::Finished) {
                m_sliderValue[i] = 0;
                m_sound.Seek(deck, 0);
            }
            break;
        case DeckState::Finished:
            Changed(deck);
            // FinishSong may switch decks or stop, which repaint on their own, so the second
            // Changed is skipped.
            FinishSong(deck);
            return;
        case DeckState::Loading: break;
        }
    }
    Changed(deck);
}

void DeckPlayer::FinishSong(int deck)
{
    // Nothing is done unless the current song ended, or while crossfade is on.
    if (!m_finished || m_crossfade)
        return;
    m_timer.stop();
    m_sliderValue[size_t(Index(deck))] = 0;
    Changed(deck);
    if (m_autoPlay) {
        // Without a prefetched next song, PlaySong on the Finished deck replays its range.
        if (!SwitchToNext())
            PlaySong();
    } else {
        StopIfPossible();
    }
}

void DeckPlayer::Tick()
{
    const int deck = m_current;
    // Only the current deck's playing is followed.
    if (State(deck) != DeckState::Playing)
        return;
    const size_t i = size_t(deck);
    const qint64 position = m_sound.GetPosition(deck);
    m_sliderValue[i] = position;
    const DeckSong &song = m_songs[i];
    // The next song is asked for once per song, e.g. End 200 with FadeLead 12 asks at 188.
    if (m_autoPlay && NextSong && !m_nextAsked && song.End - position <= FadeLead)
        FetchNext();
    // A queued next song takes over when the sound ends this one, not a
    // second early, so nothing of either is lost; the clock only catches a
    // sound that overruns.
    const bool nextWaits = !m_songs[size_t(OtherDeck())].File.isEmpty() && song.End >= m_sound.GetLength(deck)
        && position < song.End + 1;
    // End below 2 means the range is not known yet. E.g. End 200 ends at 199 with nothing queued;
    // with a song queued it waits for the sound's Ready or for 201.
    if (song.End >= 2 && position >= song.End - 1 && !nextWaits) {
        m_finished = true;
        StateChanged(deck, DeckState::Finished);
        return;
    }
    Changed(deck);
}

void DeckPlayer::FetchNext()
{
    // Marked first, so a song that is not offered or fails to open is not asked for again.
    m_nextAsked = true;
    const std::optional<DeckSong> next = NextSong();
    if (!next || next->File.isEmpty())
        return;
    const int deck = OtherDeck();
    const size_t i = size_t(deck);
    m_states[i] = DeckState::Loading;
    m_songs[i] = *next;
    // End stays unknown until the deck plays and ShowSongInfo lays out the range.
    m_songs[i].End = 1;
    m_banner[i].clear();
    const bool opened = m_sound.OpenDeck(deck, next->File);
    m_states[i] = DeckState::Ready;
    if (!opened) {
        m_songs[i] = DeckSong {};
        return;
    }
    // Silent until SwitchToNext gives it the playing volume.
    m_sound.SetDeckVolume(deck, SilentVolume);
    if (next->Start > 0)
        m_sound.Seek(deck, next->Start);
    Changed(deck);
}

bool DeckPlayer::SwitchToNext()
{
    const int next = OtherDeck();
    const int old = m_current;
    // Both a song and an open sound are needed on the other deck.
    if (m_songs[size_t(next)].File.isEmpty() || m_sound.DeckIsEmpty(next))
        return false;
    // It becomes current before PlaySong, which plays the current deck.
    m_current = next;
    m_finished = false;
    m_nextAsked = false;
    m_sound.SetDeckVolume(next, PlayingVolume);
    m_sound.DeckMadeCurrent(next);
    PlaySong();
    // The old deck goes after the new one plays: its sound has ended anyway.
    m_states[size_t(old)] = DeckState::Ready;
    m_sound.StopDeck(old);
    m_sound.SetDeckVolume(old, SilentVolume);
    m_songs[size_t(old)] = DeckSong {};
    ResetDeckDisplay(old);
    Changed(old);
    Changed(next);
    if (OnNext)
        OnNext();
    return true;
}

} // namespace wc
