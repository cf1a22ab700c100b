#pragma once

#include "playback/IMediaPlayerControl.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

namespace wc {

class MprisPlayerAdaptor;

// Publishes a player window to the desktop's media keys and panels (MPRIS 2
// on the session bus: "org.mpris.MediaPlayer2.wavecatchery", or that name
// with ".instance<pid>" while another program holds it) and hands what they
// ask for on to the player. Without a session bus, or when the bus refuses
// the names, it does nothing and says so at most once per process.
//
// Lives on the user-interface thread, as the player does; the bus's calls
// arrive there. The player must outlive the service. Registering asks the
// bus daemon for the name and waits for its answer (a local round trip).
class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *ServiceName = "org.mpris.MediaPlayer2.wavecatchery";
    static constexpr const char *ObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char *PlayerInterface = "org.mpris.MediaPlayer2.Player";

    // On the session bus.
    explicit MprisService(IMediaPlayerControl &player, QObject *parent = nullptr);
    MprisService(IMediaPlayerControl &player, const QDBusConnection &bus, QObject *parent = nullptr);
    ~MprisService() override;

    bool Registered() const { return !m_busName.isEmpty(); }
    // The name the service holds on the bus; empty when not registered.
    QString BusName() const { return m_busName; }

    // The player calls this after anything the desktop shows may have
    // changed (state, song, what it can do); the desktop is told of what
    // did change. Cheap when nothing did, so a timer tick may call it.
    void Refresh();
    // The player calls this when its position jumped other than by playing
    // on (the slider dragged, a new start): panels move their clocks.
    void NotifySeeked();

    // What the bus interfaces read and call (MprisRootAdaptor,
    // MprisPlayerAdaptor). Times in microseconds.
    IMediaPlayerControl &Player() const { return m_player; }
    QString PlaybackStatusText() const;
    QVariantMap Metadata() const;
    QDBusObjectPath TrackId() const;
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qint64 offsetUs);
    void SetPosition(const QDBusObjectPath &trackId, qint64 positionUs);
    void Raise();

private:
    void Register();
    void SeekWithin(qint64 positionUs);
    // The player interface's properties that are announced when they change
    // (the position never is: panels follow it by the Seeked signal).
    QVariantMap AnnouncedProperties() const;

    IMediaPlayerControl &m_player;
    QDBusConnection m_bus;
    QString m_busName;
    MprisPlayerAdaptor *m_playerAdaptor = nullptr;
    QVariantMap m_announced;
    // The id of the current song changes whenever another song is loaded.
    mutable std::optional<IMediaPlayerControl::Song> m_trackSong;
    mutable int m_trackNumber = 0;
};

} // namespace wc
