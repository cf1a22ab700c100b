/*
 * Classifies each station address and plays it through the shared player, either directly or after
 * the station resolver returns a stream address. It turns the player's channel and recorder states
 * into the radio's own states and text events. A generation counter, raised by each resolution and
 * by Close, lets a late resolver answer be ignored. Close resets every field and stops the player;
 * the player's stop event is absorbed because the state is set to closed first. A one-second timer
 * counts play time while a station plays.
 */
#include "recorder/QSStreamRadio.h"

#include "platform/EventWait.h"
#include "recorder/StationResolver.h"

#include <QCoreApplication>

namespace wc {

// ---------------------------------------------------------------------------
// Radio

TQSStreamRadio::TQSStreamRadio(QObject *parent)
    : QObject(parent)
    , m_player(std::make_unique<TQSBASSPlayer>())
    , m_resolver(std::make_unique<TStationResolver>())
{
    // The play clock starts when a station plays and stops in Close.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TQSStreamRadio::TimerTick);
    AttachPlayer();
    // Readiness is fixed here from whether the player's library loaded.
    m_bassReady = m_player->LibraryLoaded;
    // The playlist route plays through the same engine after resolving the
    // address, so it works wherever the engine does.
    m_wmpInstalled = m_bassReady;
    m_realInstalled = m_bassReady;
    m_wmpReady = m_wmpInstalled;
    m_realReady = m_realInstalled;
}

TQSStreamRadio::~TQSStreamRadio()
{
    m_resolver->Cancel();
    m_timer.stop();
    // The player's events must not reach a radio being destroyed.
    m_player->OnStateChange = nullptr;
    m_player->OnError = nullptr;
    m_player->OnICYStation = nullptr;
    m_player->OnICYTitle = nullptr;
    m_player->OnGetLevel = nullptr;
    m_player->OnRecorderChange = nullptr;
    m_player->OnRecorderNewSong = nullptr;
    m_player->OnRecorderEndSong = nullptr;
}

void TQSStreamRadio::AttachPlayer()
{
    TQSBASSPlayer &player = *m_player;
    // Every handler captures this, which is why the destructor clears each one.
    player.OnStateChange = [this](int, TBassChannelStatus status) { PlayerStateChanged(status); };
    player.OnError = [this](int, const QString &text, bool &) { PlayerError(text); };
    player.OnICYStation = [this](int, const QString &station, const QString &genre, const QString &, int bitrate) {
        SetInfo1(station);
        SetInfo2(genre);
        // The ICY bitrate is always reported with stereo set to true.
        if (OnSamplerate)
            OnSamplerate(m_playerType, bitrate, true);
    };
    player.OnICYTitle = [this](int, const QString &title) {
        SetTitle(title);
        if (OnStreamTitle)
            OnStreamTitle(title);
    };
    player.OnGetLevel = [this](int slot, int left, int right) {
        // Levels are passed on only for the recording slot or while the stream copy is active.
        if ((slot == m_player->RecordChannel || m_player->CopyState != 0) && OnRecorderLevel)
            OnRecorderLevel(m_playerType, left, right);
    };
    player.OnRecorderChange = [this](int, TBassRecorderStatus state) {
        // Only waiting and recording map to radio states; a recorder close leaves the radio state
        // as it is.
        if (state == rsWaiting)
            SetState(rs_recordwait);
        else if (state == rsRecording)
            SetState(rs_recording);
    };
    player.OnRecorderNewSong = [this](int, QString &path, QString &name, bool &doEncode) {
        if (OnRecorderNewSong)
            OnRecorderNewSong(path, name, doEncode);
    };
    player.OnRecorderEndSong = [this](int, const QString &songFile) {
        if (OnRecorderEndSong)
            OnRecorderEndSong(songFile);
    };
}

void TQSStreamRadio::PlayerStateChanged(TBassChannelStatus status)
{
    // The player's end after Close (or after an error closed the radio)
    // changes nothing: the radio is closed already.
    if (m_state == rs_closed && (status == csStopped || status == csClose))
        return;
    // For example, csClose yields rs_ended, and csStopped yields rs_closed, which then runs Close.
    switch (status) {
    case csClose: SetState(rs_ended); break;
    case csReady: SetState(rs_Loading); break;
    case csActive: SetState(rs_playing); break;
    case csStopped: SetState(rs_closed); break;
    case csPaused: SetState(rs_waiting); break;
    }
    if (m_state == rs_playing) {
        const int slot = m_player->CurrentChannel;
        if (OnSamplerate)
            OnSamplerate(m_playerType, m_player->ChannelBitrate(slot), true);
        // A length of 0 or less counts as live: OnLiveState gets true with a duration of 0.
        const qint64 duration = qMax<qint64>(0, m_player->ChannelLength(slot));
        if (OnLiveState)
            OnLiveState(m_playerType, duration == 0, duration);
        m_timer.start();
    } else if (m_state == rs_closed) {
        // SetState has already reported rs_closed, so Close finds the state closed and raises no
        // second closed event.
        Close();
    }
}

void TQSStreamRadio::PlayerError(const QString &text)
{
    if (OnError)
        OnError(m_playerType, text);
    // Every player error closes the station after the owner has been told.
    Close();
}

void TQSStreamRadio::SetState(TQSRadioStateType state)
{
    m_state = state;
    if (OnStateChange)
        OnStateChange(m_playerType, state);
}

void TQSStreamRadio::SetText(
    QString &field, const QString &text, const std::function<void(TQSRadioPlayerType, const QString &)> &event)
{
    // An unchanged text raises no event, so repeated titles reach only OnStreamTitle.
    if (field == text)
        return;
    field = text;
    if (event)
        event(m_playerType, text);
}

void TQSStreamRadio::SetTitle(const QString &text) { SetText(m_title, text, OnTitleChange); }
void TQSStreamRadio::SetArtist(const QString &text) { SetText(m_artist, text, OnArtistChange); }
void TQSStreamRadio::SetAlbum(const QString &text) { SetText(m_album, text, OnAlbumChange); }
void TQSStreamRadio::SetInfo1(const QString &text) { SetText(m_info1, text, OnInfo1Change); }
void TQSStreamRadio::SetInfo2(const QString &text) { SetText(m_info2, text, OnInfo2Change); }

TQSRadioPlayerType TQSStreamRadio::Classify(const QString &url)
{
    const auto containsAny = [&url](std::initializer_list<const char *> parts) {
        for (const char *part : parts) {
            if (url.contains(QLatin1String(part)))
                return true;
        }
        return false;
    };
    if (url == QLatin1String("dummy"))
        return pt_Extern;
    // Tests run in order and the first substring match wins: list.m3u gives pt_WMP, radio.pls
    // gives pt_Real, and song.mp3.pls gives pt_Bass because the .mp3 test comes first.
    if (containsAny({".mp3", ".MP3", ".ogg", ".OGG", ".wma", ".WMA"}))
        return pt_Bass;
    if (containsAny({".asf", ".asx", ".wm", ".m3u", ".swf", "mms://", ".asp"}))
        return pt_WMP;
    if (containsAny({".ram", ".rm", ".rt", ".rp", ".smi", ".pls", "format=real", ".ra"}))
        return pt_Real;
    // No test matched: the engine gets to try (it plays most stream kinds).
    return pt_Bass;
}

bool TQSStreamRadio::RouteUsable(TQSRadioPlayerType type) const
{
    switch (type) {
    case pt_Extern: return true;
    case pt_Bass: return m_bassReady;
    case pt_WMP: return m_wmpReady;
    case pt_Real: return m_realReady;
    // pt_QT and any other value are never usable.
    default: return false;
    }
}

void TQSStreamRadio::WaitUntilClosed()
{
    // Bounded: a player that never reports its end must not hang the caller.
    if (!ProcessEventsWhile([this] { return Busy(); }, 5000))
        SetState(rs_closed);
}

bool TQSStreamRadio::OpenStation(const QString &title, const QString &author, const QString &url)
{
    // A busy radio is closed and waited for while events are pumped, so the new station starts
    // from rs_closed.
    if (Busy()) {
        Close();
        WaitUntilClosed();
    }
    // Title and artist are stored without raising events; the engine route later shows them as one
    // title.
    m_title = title;
    m_artist = author;
    return PlayURL(url, 0);
}

bool TQSStreamRadio::PlayURL(const QString &url, int bitrate)
{
    if (Busy()) {
        Close();
        WaitUntilClosed();
    }
    m_playerType = Classify(url);
    m_streamUrl = url;
    m_playingUrl.clear();
    // An unusable route is reported through OnError, but the call still returns true.
    if (!RouteUsable(m_playerType)) {
        if (OnError)
            OnError(m_playerType, QStringLiteral("cannot Play"));
        return true;
    }
    switch (m_playerType) {
    case pt_WMP:
    case pt_Real: return PlayResolvedRoute(url);
    case pt_Bass:
        SetState(rs_Connecting);
        if (!m_title.isEmpty())
            SetTitle(m_artist + QLatin1Char('-') + m_title);
        // Pending events run so that the connecting state and the title are delivered before the
        // open call.
        QCoreApplication::processEvents();
        m_playingUrl = url;
        return m_player->OpenAndPlay(url);
    case pt_Extern:
        // The dummy route plays nothing; it reports a live stream at the given bitrate and only
        // the clock runs.
        SetState(rs_playing);
        m_timer.start();
        if (OnLiveState)
            OnLiveState(pt_Extern, true, 0);
        if (OnSamplerate)
            OnSamplerate(pt_Extern, bitrate, true);
        return true;
    default: return true;
    }
}

// The playlist route: resolve the address, then play the stream it names on
// the engine. States, titles and errors reach the events as for the engine,
// under this route's type.
bool TQSStreamRadio::PlayResolvedRoute(const QString &url)
{
    SetState(rs_Connecting);
    // m_wmpBuffering holds the clock still until the resolver answers.
    m_wmpBuffering = true;
    // The callback carries this request's generation; a later request or Close raises
    // m_generation, so a stale answer is dropped.
    const quint64 generation = ++m_generation;
    m_resolver->Resolve(url, [this, generation](const QString &address) { RouteResolved(generation, address); });
    return true;
}

void TQSStreamRadio::RouteResolved(quint64 generation, const QString &address)
{
    m_wmpBuffering = false;
    // The answer is also dropped when the radio has left the connecting state in the meantime, for
    // example after an error.
    if (generation != m_generation || m_state != rs_Connecting)
        return;
    m_playingUrl = address;
    // A failed open closes the radio through PlayerError, unless the open itself already moved the
    // state on.
    if (!m_player->OpenAndPlay(address) && m_state == rs_Connecting)
        PlayerError(QStringLiteral("cannot Play"));
}

void TQSStreamRadio::Close()
{
    // Raising the generation first makes any pending resolution stale.
    ++m_generation;
    m_resolver->Cancel();
    m_wmpBuffering = false;
    m_timer.stop();
    // The line recording and the stream copy are stopped before the channel is.
    if (m_bassReady) {
        m_player->StopLineRecording();
        m_player->StopStreamCopy();
    }
    // Every route but the dummy one plays on the player. Its stop event
    // comes back here as rs_closed; the state is set first so that the
    // nested Close does nothing more.
    const bool playing = m_playerType != pt_Extern;
    m_playerType = pt_Extern;
    m_playSeconds = 0;
    m_streamUrl.clear();
    m_playingUrl.clear();
    // wasClosed keeps a repeated Close from raising another closed event.
    const bool wasClosed = m_state == rs_closed;
    m_state = rs_closed;
    if (playing && m_bassReady)
        m_player->Stop();
    if (!wasClosed && OnStateChange)
        OnStateChange(pt_Extern, rs_closed);
    // Each setter raises its change event only if its field was not already empty.
    SetArtist(QString());
    SetTitle(QString());
    SetAlbum(QString());
    SetInfo1(QString());
    SetInfo2(QString());
}

void TQSStreamRadio::TimerTick()
{
    // No seconds are counted while a playlist address is being resolved.
    if (m_wmpBuffering)
        return;
    ++m_playSeconds;
    if (OnDuration)
        OnDuration(m_playerType, m_playSeconds);
}

} // namespace wc
