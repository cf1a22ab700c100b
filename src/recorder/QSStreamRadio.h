#pragma once

#include "recorder/QSBass.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace wc {

class TStationResolver;

// Which playback route serves a station address.
enum TQSRadioPlayerType { pt_Extern = 0, pt_Bass = 1, pt_WMP = 2, pt_Real = 3, pt_QT = 4 };

enum TQSRadioStateType {
    rs_closed = 0,
    rs_Connecting = 1,
    rs_Loading = 2,
    rs_playing = 3,
    rs_waiting = 4,
    rs_ended = 5,
    rs_recordwait = 6,
    rs_recording = 7
};

// Tunes in to one internet radio address at a time and reports a common set
// of states and station details, whichever route plays it:
// - pt_Bass: the player/recorder component (`Player`), for plain streams;
// - pt_WMP / pt_Real: playlist and container addresses (.asx, .pls, .m3u,
//   .ram, .smil, mms://, rtsp:// …) that the station resolver turns into a
//   stream address, which the same player then plays — so the recorder works
//   on every route;
// - pt_Extern: the "dummy" address; nothing plays, the clock runs.
// An address no classification test matches is tried with the player.
//
// User-interface thread only. OpenStation and PlayURL process pending events
// while they wait for the previous station to close.
class TQSStreamRadio : public QObject {
    Q_OBJECT
public:
    explicit TQSStreamRadio(QObject *parent = nullptr);
    ~TQSStreamRadio() override;

    // Whether each route works here (computed at creation).
    bool WMPInstalled() const { return m_wmpInstalled; }
    bool RealInstalled() const { return m_realInstalled; }
    bool BassInstalled() const { return true; }
    bool BassReady() const { return m_bassReady; }
    bool WMPReady() const { return m_wmpReady; }
    bool RealReady() const { return m_realReady; }

    // Events (a later assignment replaces an earlier one).
    std::function<void(TQSRadioPlayerType, TQSRadioStateType)> OnStateChange;
    std::function<void(TQSRadioPlayerType, int percent)> OnBuffering;
    std::function<void(TQSRadioPlayerType, const QString &)> OnError;
    std::function<void(TQSRadioPlayerType, const QString &)> OnTitleChange;
    std::function<void(TQSRadioPlayerType, const QString &)> OnArtistChange;
    std::function<void(TQSRadioPlayerType, const QString &)> OnAlbumChange;
    std::function<void(TQSRadioPlayerType, const QString &)> OnInfo1Change;
    std::function<void(TQSRadioPlayerType, const QString &)> OnInfo2Change;
    // kbit/s and channel mode.
    std::function<void(TQSRadioPlayerType, int bitrate, bool stereo)> OnSamplerate;
    // Seconds played so far (the radio's one-second clock).
    std::function<void(TQSRadioPlayerType, int seconds)> OnDuration;
    std::function<void(TQSRadioPlayerType, bool isLive, qint64 duration)> OnLiveState;
    std::function<void(TQSRadioPlayerType, int left, int right)> OnRecorderLevel;
    std::function<void(const QString &songFile)> OnRecorderEndSong;
    std::function<void(QString &path, QString &name, bool &doEncode)> OnRecorderNewSong;
    // Every title announcement of the station, also a repeated one (Title
    // raises OnTitleChange only when it changes).
    std::function<void(const QString &announcement)> OnStreamTitle;

    TQSRadioPlayerType PlayerType() const { return m_playerType; }
    TQSRadioStateType RadioState() const { return m_state; }
    QString StreamURL() const { return m_streamUrl; }
    // The address the route actually plays (a playlist address resolved).
    QString PlayingURL() const { return m_playingUrl; }
    int PlaySeconds() const { return m_playSeconds; }
    bool WMPBuffering() const { return m_wmpBuffering; }

    QString Title() const { return m_title; }
    QString Artist() const { return m_artist; }
    QString Album() const { return m_album; }
    QString Info1() const { return m_info1; }
    QString Info2() const { return m_info2; }
    void SetTitle(const QString &text);
    void SetArtist(const QString &text);
    void SetAlbum(const QString &text);
    void SetInfo1(const QString &text);
    void SetInfo2(const QString &text);

    TQSBASSPlayer &Player() { return *m_player; }
    TStationResolver &Resolver() { return *m_resolver; }

    // Closes what plays, stores title and artist and plays the address.
    bool OpenStation(const QString &title, const QString &author, const QString &url);
    bool PlayURL(const QString &url, int bitrate);
    void Close();
    bool Busy() const { return m_state != rs_closed; }

    // The route an address takes (substring tests, first match decides).
    static TQSRadioPlayerType Classify(const QString &url);

    // The one-second clock; public for tests that drive time themselves.
    void TimerTick();
    QTimer &Timer() { return m_timer; }

private:
    void AttachPlayer();
    void SetState(TQSRadioStateType state);
    void SetText(
        QString &field, const QString &text, const std::function<void(TQSRadioPlayerType, const QString &)> &event);
    void PlayerStateChanged(TBassChannelStatus status);
    void PlayerError(const QString &text);
    bool PlayResolvedRoute(const QString &url);
    void RouteResolved(quint64 generation, const QString &address);
    bool RouteUsable(TQSRadioPlayerType type) const;
    void WaitUntilClosed();

    std::unique_ptr<TQSBASSPlayer> m_player;
    std::unique_ptr<TStationResolver> m_resolver;
    QTimer m_timer;
    TQSRadioPlayerType m_playerType = pt_Extern;
    TQSRadioStateType m_state = rs_closed;
    QString m_streamUrl, m_playingUrl;
    QString m_title, m_artist, m_album, m_info1, m_info2;
    int m_playSeconds = 0;
    bool m_wmpBuffering = false;
    bool m_wmpInstalled = false, m_realInstalled = false;
    bool m_bassReady = false, m_wmpReady = false, m_realReady = false;
    quint64 m_generation = 0; // tells a late resolution of an earlier station apart
};

} // namespace wc
