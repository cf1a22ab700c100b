/*
 * Drives two decks through slots of one TQSBASSPlayer and adds what the player lacks. A seek on a
 * channel that is not playing is held in m_pendingSeek until PlayDeck, the last known position is
 * kept for paused channels, and with ReplayGain on each deck's volume is scaled by a factor read
 * from the file's tags at OpenDeck. Attach routes the player's state and level callbacks, for the
 * two deck slots only, to OnDeckState and OnLevels. Per-deck arrays use index 1 for deck 1 and
 * index 0 otherwise.
 */
#include "playback/BassDeckSound.h"

namespace wc {

BassDeckSound::BassDeckSound(TQSBASSPlayer &player)
    : m_player(player)
{
}

DeckState BassDeckSound::StateOf(TBassChannelStatus status)
{
    switch (status) {
    case csActive: return DeckState::Playing;
    case csPaused: return DeckState::Paused;
    case csStopped: return DeckState::Finished;
    case csClose:
    case csReady: break;
    }
    return DeckState::Ready;
}

std::pair<double, double> BassDeckSound::Amplitudes(int left, int right)
{
    // Levels above 32768 on both sides read as silence; otherwise each side scales to 0..1, e.g.
    // 16384 gives 0.5 and negative values give 0.
    if (left > 32768 && right > 32768)
        return {0.0, 0.0};
    return {std::clamp(left / 32768.0, 0.0, 1.0), std::clamp(right / 32768.0, 0.0, 1.0)};
}

void BassDeckSound::Attach()
{
    m_player.OnStateChange = [this](int channel, TBassChannelStatus status) {
        if (channel != SlotOf(0) && channel != SlotOf(1))
            return;
        m_lastChannel = channel;
        const int deck = DeckOf(channel);
        // A closed channel loses any seek still waiting for it.
        if (status == csClose)
            m_pendingSeek[size_t(deck)] = -1;
        if (OnDeckState)
            OnDeckState(deck, StateOf(status));
    };
    m_player.OnGetLevel = [this](int channel, int left, int right) {
        if ((channel != SlotOf(0) && channel != SlotOf(1)) || !OnLevels)
            return;
        const auto [l, r] = Amplitudes(left, right);
        OnLevels(DeckOf(channel), l, r);
    };
}

QStringList BassDeckSound::DeviceNames() const
{
    QStringList names;
    m_player.OutputDevices(names);
    // The player's first device entry is left out of the names; SelectOutputByName adds one back,
    // so name index 1 selects player device 2.
    if (!names.isEmpty())
        names.removeFirst();
    return names;
}

bool BassDeckSound::SelectOutputByName(const QString &name)
{
    const qsizetype index = DeviceNames().indexOf(name);
    if (name.isEmpty() || index < 0)
        return false;
    m_chosen = name;
    return m_player.SelectOutputDevice(int(index) + 1);
}

void BassDeckSound::SetReplayGain(ReplayGainMode mode, double preampDb)
{
    // Only stored: the factor is computed in OpenDeck, so decks already open keep theirs until
    // reopened.
    m_replayGain = mode;
    m_preampDb = preampDb;
}

bool BassDeckSound::OpenDeck(int deck, const QString &path)
{
    const size_t i = size_t(deck == 1);
    // State of the previous song is cleared before opening, so a failed open leaves factor 1.0 and
    // no pending seek.
    m_pendingSeek[i] = -1;
    m_lastPosition[i] = 0;
    m_factors[i] = 1.0;
    if (!m_player.OpenChannel(SlotOf(deck), path))
        return false;
    if (m_replayGain != ReplayGainMode::Off) {
        m_factors[i] = ReplayGainVolume::Factor(ReplayGainVolume::ReadTags(path), m_replayGain, m_preampDb);
        // A new channel starts at the player's full volume; the deck's own
        // volume scaled is what it must play at from its first sample.
        const int volume = m_volumeGiven[i] ? m_volumes[i] : int(m_player.MaxVolume);
        m_player.SetChannelVolume(SlotOf(deck), ReplayGainVolume::Scaled(volume, m_factors[i]));
    }
    return true;
}

bool BassDeckSound::DeckIsEmpty(int deck) const { return m_player.ChannelFileName(SlotOf(deck)).isEmpty(); }

void BassDeckSound::PlayDeck(int deck)
{
    const int slot = SlotOf(deck);
    m_player.PlayChannel(slot);
    qint64 &pending = m_pendingSeek[size_t(deck == 1)];
    // The held seek is applied only once the channel is actually playing; otherwise it waits for
    // the next PlayDeck.
    if (pending >= 0 && m_player.Slot(slot).Status == csActive) {
        m_player.SetChannelPosition(slot, pending);
        m_lastPosition[size_t(deck == 1)] = pending;
        pending = -1;
    }
}

void BassDeckSound::PauseDeck(int deck)
{
    const int slot = SlotOf(deck);
    // Pausing a paused deck resumes it, applying any held seek.
    if (m_player.Slot(slot).Status == csPaused) {
        PlayDeck(deck);
        return;
    }
    GetPosition(deck); // the place it pauses at
    m_player.PauseChannel(slot);
}

void BassDeckSound::StopDeck(int deck)
{
    m_pendingSeek[size_t(deck == 1)] = -1;
    m_lastPosition[size_t(deck == 1)] = 0;
    m_player.StopChannel(SlotOf(deck));
}

qint64 BassDeckSound::GetPosition(int deck) const
{
    const size_t i = size_t(deck == 1);
    const int slot = SlotOf(deck);
    // A held seek is reported as the position, so a seek while paused shows at once.
    if (m_pendingSeek[i] >= 0)
        return m_pendingSeek[i];
    // The player knows the position of a playing slot only.
    if (m_player.Slot(slot).Status == csActive)
        m_lastPosition[i] = m_player.ChannelPosition(slot);
    else if (!m_player.Slot(slot).Handle)
        m_lastPosition[i] = 0;
    return m_lastPosition[i];
}

void BassDeckSound::Seek(int deck, qint64 seconds)
{
    const int slot = SlotOf(deck);
    seconds = std::max<qint64>(0, seconds);
    // Without an open channel the seek is dropped; negative seconds were clamped to 0 first.
    if (!m_player.Slot(slot).Handle)
        return;
    if (m_player.Slot(slot).Status == csActive) {
        m_player.SetChannelPosition(slot, seconds);
        m_lastPosition[size_t(deck == 1)] = seconds;
    } else {
        m_pendingSeek[size_t(deck == 1)] = seconds;
    }
}

qint64 BassDeckSound::GetLength(int deck) const { return m_player.ChannelLength(SlotOf(deck)); }

int BassDeckSound::GetBitrate(int deck) const { return m_player.ChannelBitrate(SlotOf(deck)); }

int BassDeckSound::GetFrequency(int deck) const { return m_player.ChannelFrequency(SlotOf(deck)); }

void BassDeckSound::SetDeckVolume(int deck, int volume)
{
    const size_t i = size_t(deck == 1);
    m_volumes[i] = volume;
    m_volumeGiven[i] = true;
    // With factor 1.0 the volume goes through unscaled; the value is also kept for OpenDeck to
    // scale the next song.
    m_player.SetChannelVolume(
        SlotOf(deck), m_factors[i] == 1.0 ? volume : ReplayGainVolume::Scaled(volume, m_factors[i]));
}

} // namespace wc
