#pragma once

#include "playback/DeckState.h"
#include "playback/IDeckSound.h"
#include "playback/ReplayGainVolume.h"
#include "recorder/QSBass.h"

#include <QStringList>

#include <array>
#include <functional>

namespace wc {

// The decks of the effects player on a TQSBASSPlayer: deck n plays in slot
// n + 1. Adds what the player lacks for a deck: a seek while paused or
// before the first play is kept and made when the deck plays, and the
// position of a paused deck is the one it paused at. Also the player's
// output devices as the device dialog offers them (without the engine's
// device 0, which plays nothing).
//
// User-interface thread only. Attach() takes over the player's
// OnStateChange and OnGetLevel, which then arrive here on that thread.
class BassDeckSound : public IDeckSound {
public:
    // The player must outlive this object.
    explicit BassDeckSound(TQSBASSPlayer &player);

    static int SlotOf(int deck) { return deck + 1; }
    // The deck of a state report: 0 when the channel is slot 1, else 1.
    static int DeckOf(int channel) { return channel == 1 ? 0 : 1; }
    static DeckState StateOf(TBassChannelStatus status);
    // Level meter amplitudes 0..1 of the player's 0..32768 levels; a
    // reading with both sides above full scale is no reading: 0 and 0.
    static std::pair<double, double> Amplitudes(int left, int right);

    // Sets the player's state and level events.
    void Attach();
    std::function<void(int deck, DeckState state)> OnDeckState;
    std::function<void(int deck, double left, double right)> OnLevels;
    // The slot of the last state report (-1 before any).
    int LastChannel() const { return m_lastChannel; }

    TQSBASSPlayer &Player() const { return m_player; }

    // The output devices the member can choose: the player's list without
    // its first entry, looked up anew (loads the sound card library).
    QStringList DeviceNames() const;
    // Chooses the device of that name (device index + 1 in the player);
    // a name not in the list changes nothing (false).
    bool SelectOutputByName(const QString &name);
    // The name chosen last, empty before.
    QString ChosenDevice() const { return m_chosen; }

    // Songs opened from now on play at their ReplayGain (ReplayGainVolume):
    // each deck's volume is scaled by the factor of its song, read from the
    // song's tag when the deck opens it. Off (the start) leaves volumes as
    // they are given.
    void SetReplayGain(ReplayGainMode mode, double preampDb = 0);
    ReplayGainMode ReplayGain() const { return m_replayGain; }
    // The factor on the deck's volume for its song (1 without one).
    double GainFactor(int deck) const { return m_factors[size_t(deck == 1)]; }

    // IDeckSound
    bool OpenDeck(int deck, const QString &path) override;
    bool DeckIsEmpty(int deck) const override;
    void PlayDeck(int deck) override;
    void PauseDeck(int deck) override;
    void StopDeck(int deck) override;
    qint64 GetPosition(int deck) const override;
    void Seek(int deck, qint64 seconds) override;
    qint64 GetLength(int deck) const override;
    int GetBitrate(int deck) const override;
    int GetFrequency(int deck) const override;
    // volume 0..100 before the song's ReplayGain factor.
    void SetDeckVolume(int deck, int volume) override;
    int DeckVolume(int deck) const { return m_volumes[size_t(deck == 1)]; }

private:
    TQSBASSPlayer &m_player;
    int m_lastChannel = -1;
    QString m_chosen;
    std::array<qint64, 2> m_pendingSeek {-1, -1};
    mutable std::array<qint64, 2> m_lastPosition {};
    std::array<int, 2> m_volumes {};
    std::array<bool, 2> m_volumeGiven {};
    ReplayGainMode m_replayGain = ReplayGainMode::Off;
    double m_preampDb = 0;
    std::array<double, 2> m_factors {1.0, 1.0};
};

} // namespace wc
