#pragma once

#include "playback/DeckState.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

namespace wc {

class IDeckSound;

// A song on a deck and the part of it that plays: Start and End in whole
// seconds of the song (End 1 while nothing is known).
struct DeckSong {
    QString File;
    QString Title;
    QString Artist;
    qint64 Start = 0;
    qint64 End = 1;
};

// The rules of the two-deck player window without the window: which deck is
// current, what each deck's state is, the play range (the whole song, or
// with Preview a piece from the middle), the one-second clock that follows
// the position and notices the end, what Play, Pause, Stop and the position
// slider do, and what follows the end (stop, play on, or the next song the
// owner offers). The window shows what this reports (OnDisplay) and calls
// its operations; the sound goes through IDeckSound.
//
// User-interface thread only. The sound side reports deck states through
// StateChanged, on this thread, in the order they happened; it may do so
// from inside a call made here (a play reports Playing before it returns).
class DeckPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int DeckCount = 2;
    static constexpr int TickMs = 1000;

    // The sound must outlive the player.
    explicit DeckPlayer(IDeckSound &sound, QObject *parent = nullptr);

    // Window-wide settings.
    bool AutoPlay() const { return m_autoPlay; }
    // Off also switches Crossfade off: a crossfade is a way of playing on.
    void SetAutoPlay(bool on);
    bool Crossfade() const { return m_crossfade; }
    void SetCrossfade(bool on) { m_crossfade = on; }
    bool Preview() const { return m_preview; }
    void SetPreview(bool on) { m_preview = on; }
    // With Preview: seconds played from the middle of a song; below 1, up
    // to its end.
    int PreviewSeconds = 10;
    int FadeLead = 12; // seconds before the end at which the next song is fetched
    int FadeSteps = 9;
    std::array<int, 10> FadeTable {};
    int PlayingVolume = 0;
    int SilentVolume = 0;
    // Applies the two volumes: the current deck playing, the other silent.
    void SetVolumes(int playing, int silent);

    int CurrentDeck() const { return m_current; }
    int OtherDeck() const { return 1 - m_current; }
    const DeckSong &Song(int deck) const { return m_songs[size_t(Index(deck))]; }
    DeckState State(int deck) const { return m_states[size_t(Index(deck))]; }
    // The song reached the end of its play range.
    bool Finished() const { return m_finished; }

    // Puts a song on the current deck, ready to play from start (a paused
    // sound seeks when it resumes). False when it cannot be opened.
    bool LoadSong(const QString &path, const QString &title, const QString &artist, qint64 start = 0);
    // LoadSong and PlaySong.
    bool PlayFile(const QString &path);
    // Resumes a paused deck; otherwise starts a loaded deck that does not
    // play, and lays out its play range.
    void PlaySong();

    // Opens the current deck's song again where it is, playing on when it
    // played (a new output device takes effect with the next opening);
    // reports neither a stop nor a play.
    void Reopen();

    // The buttons. Play acts as play/pause; Pause as pause/resume; Stop
    // stops both decks and empties them. Next and Cue only report.
    void PlayAction();
    void PauseAction();
    void StopAction();
    void NextAction();
    void CueAction();
    bool CanPlay() const;
    bool CanPause() const;
    bool CanStop() const { return CanPause(); }
    bool CanCue() const;
    void PlayIfPossible();
    void StopIfPossible();

    // The position slider: pressed pauses a playing deck, released seeks to
    // the slider's value and resumes what played before.
    void SliderPressed();
    void SliderReleased(qint64 seconds);
    // Seeks the current deck by seconds (negative: back), inside 0..End.
    void SeekBy(qint64 seconds);

    // The sound side reports a deck's state.
    void StateChanged(int deck, DeckState state);
    // The clock's step (the player's own timer calls it every TickMs while
    // a deck plays); tests call it directly.
    void Tick();
    bool TimerActive() const { return m_timer.isActive(); }

    // What the window shows of a deck.
    qint64 SliderMaximum(int deck) const { return m_sliderMax[size_t(Index(deck))]; }
    qint64 SliderValue(int deck) const { return m_sliderValue[size_t(Index(deck))]; }
    QString PositionText(int deck) const { return TimeText(SliderValue(deck)); }
    QString EndText(int deck) const { return m_endText[size_t(Index(deck))]; }
    QString RateText(int deck) const { return m_rateText[size_t(Index(deck))]; }
    // The scrolling text: artist -> title, or IdleBanner without a song.
    QString Banner(int deck) const;
    void SetBanner(const QString &text)
    {
        m_banner[size_t(m_current)] = text;
        Changed(m_current);
    }
    QString IdleBanner = QStringLiteral("Wavecatchery.FM");
    bool PlayPressed(int deck) const { return State(deck) == DeckState::Playing; }
    bool PausePressed(int deck) const { return State(deck) == DeckState::Paused; }

    // "mm:ss" of whole seconds (minutes beyond 99 in full).
    static QString TimeText(qint64 seconds);
    // "%d KBit/s %1.1f KHz".
    static QString RateTextOf(int kbps, int hertz);
    // The play range of a song of `length` seconds: the whole song, or with
    // preview from its middle for previewSeconds (below 1: to its end).
    static std::pair<qint64, qint64> PlayRange(qint64 length, bool preview, int previewSeconds, qint64 start);

    // Events for the owner.
    std::function<void()> OnPlay;
    std::function<void()> OnPause;
    std::function<void()> OnStop;
    // The member asked for the next song, or the next song began (after
    // NextSong offered one).
    std::function<void()> OnNext;
    std::function<void(qint64 position)> OnCue;
    // Something shown of a deck changed.
    std::function<void(int deck)> OnDisplay;
    // With AutoPlay, asked FadeLead seconds before the end of the current
    // song for the song to follow; it is opened on the other deck at once,
    // so it starts without a gap when the current one ends. Empty: none.
    std::function<std::optional<DeckSong>()> NextSong;

private:
    static int Index(int deck) { return deck == 1 ? 1 : 0; }
    void ShowSongInfo(int deck);
    void PauseDecks();
    void Changed(int deck);
    void FinishSong(int deck);
    void FetchNext();
    bool SwitchToNext();
    void ResetDeckDisplay(int deck);

    IDeckSound &m_sound;
    QTimer m_timer;
    int m_current = 0;
    bool m_autoPlay = true;
    bool m_crossfade = true;
    bool m_preview = false;
    bool m_finished = false;
    bool m_nextAsked = false;
    bool m_wasPaused = false;
    std::array<DeckSong, DeckCount> m_songs {};
    std::array<DeckState, DeckCount> m_states {DeckState::Ready, DeckState::Ready};
    std::array<qint64, DeckCount> m_sliderMax {1, 1};
    std::array<qint64, DeckCount> m_sliderValue {};
    std::array<QString, DeckCount> m_endText {QStringLiteral("00:00"), QStringLiteral("00:00")};
    std::array<QString, DeckCount> m_rateText {};
    std::array<QString, DeckCount> m_banner {};
};

} // namespace wc
