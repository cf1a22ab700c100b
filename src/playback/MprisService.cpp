/*
 * Bridges a player window to MPRIS 2. The constructor creates both adaptors as children, exports
 * them at ObjectPath and claims a bus name, and the adaptors' property reads and calls come back
 * into this object. Every read is built fresh from the player. Refresh compares the fresh values
 * with the last announced set and sends only the differences as PropertiesChanged. Transport
 * requests are filtered against the player's status and Can… answers before they reach it, and
 * seeks report their position through the player adaptor's Seeked signal.
 */
#include "playback/MprisService.h"

#include "playback/MprisPlayerAdaptor.h"
#include "playback/MprisRootAdaptor.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <atomic>

namespace wc {

namespace {

// The desktop's name for "no song": panels show nothing for it.
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// Decides whether the track id stays: location, title, artists and album are compared, the length
// is not.
bool sameSong(const IMediaPlayerControl::Song &a, const IMediaPlayerControl::Song &b)
{
    return a.location == b.location && a.title == b.title && a.artists == b.artists && a.album == b.album;
}

QString urlOf(const QString &location)
{
    // A stream's address has a scheme; anything else is a file of ours.
    // Panels expect the address percent-encoded.
    QUrl url(location);
    // A path such as C:/a.mp3 parses with the one-letter scheme "C", so a scheme of one letter
    // counts as a file, as does a plain path with no scheme.
    if (!url.isValid() || url.scheme().size() <= 1)
        url = QUrl::fromLocalFile(location);
    return url.toString(QUrl::FullyEncoded);
}

// A second player window, or one with no bus, must not repeat the notice.
void noteUnavailableOnce(const QString &why)
{
    // Shared by every service in the process and swapped atomically, so only the first caller
    // prints.
    static std::atomic<bool> told {false};
    if (!told.exchange(true))
        qInfo().noquote() << "Media keys and panels are not served:" << why;
}

} // namespace

MprisService::MprisService(IMediaPlayerControl &player, QObject *parent)
    : MprisService(player, QDBusConnection::sessionBus(), parent)
{
}

MprisService::MprisService(IMediaPlayerControl &player, const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_player(player)
    , m_bus(bus)
{
    // No field keeps the root adaptor: as this object's child it is exported with the object and
    // deleted with it.
    new MprisRootAdaptor(this);
    // Kept so that Seeked can be emitted on it.
    m_playerAdaptor = new MprisPlayerAdaptor(this);
    // Any failure leaves m_busName empty, which is what Registered tests; every later bus action
    // checks it.
    Register();
}

MprisService::~MprisService()
{
    // A service that never registered has no name or object path to give back.
    if (!Registered())
        return;
    m_bus.unregisterService(m_busName);
    m_bus.unregisterObject(QString::fromLatin1(ObjectPath));
}

void MprisService::Register()
{
    // No session bus (a server, a plain console): nothing to serve, and
    // nothing worth saying either.
    if (!m_bus.isConnected())
        return;
    // The object is exported before a name is claimed, so the interfaces already exist once the
    // name appears.
    if (!m_bus.registerObject(QString::fromLatin1(ObjectPath), this, QDBusConnection::ExportAdaptors)) {
        noteUnavailableOnce(QStringLiteral("the object path is taken on this connection"));
        return;
    }
    // Two copies of the program each get a name; the spelling of the second
    // is the one the desktop's media interface prescribes.
    const QString plain = QString::fromLatin1(ServiceName);
    // For pid 4242 the second name is org.mpris.MediaPlayer2.wavecatchery.instance4242.
    const QString names[]
        = {plain, plain + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())};
    // The first name the bus grants is kept; the plain one is tried first.
    for (const QString &name : names) {
        if (m_bus.registerService(name)) {
            m_busName = name;
            break;
        }
    }
    // No name was granted, so the exported object is withdrawn again.
    if (m_busName.isEmpty()) {
        m_bus.unregisterObject(QString::fromLatin1(ObjectPath));
        noteUnavailableOnce(m_bus.lastError().message());
        return;
    }
    // Becomes the baseline, so the first Refresh reports only what changed after registering.
    m_announced = AnnouncedProperties();
}

QString MprisService::PlaybackStatusText() const
{
    switch (m_player.PlaybackStatus()) {
    case IMediaPlayerControl::Status::Playing: return QStringLiteral("Playing");
    case IMediaPlayerControl::Status::Paused: return QStringLiteral("Paused");
    case IMediaPlayerControl::Status::Stopped: break;
    }
    // A value outside the enum also reads as Stopped.
    return QStringLiteral("Stopped");
}

// Counts songs in mutable state from a const method: the number advances only when the current
// song differs from the one last seen. With no song, NoTrack is returned and the remembered song
// is kept.
QDBusObjectPath MprisService::TrackId() const
{
    const auto song = m_player.CurrentSong();
    if (!song)
        return QDBusObjectPath(kNoTrack);
    if (!m_trackSong || !sameSong(*m_trackSong, *song)) {
        m_trackSong = song;
        ++m_trackNumber;
    }
    // Example: song A gets Track/1, no song gives NoTrack, A again stays 1, and B then becomes 2.
    return QDBusObjectPath(QStringLiteral("/fm/wavecatchery/Track/%1").arg(m_trackNumber));
}

QVariantMap MprisService::Metadata() const
{
    QVariantMap metadata;
    // Present even without a song, as NoTrack, so a panel can tell that no song is loaded.
    metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId()));
    const auto song = m_player.CurrentSong();
    if (!song)
        return metadata;
    // A negative length is reported as 0.
    metadata.insert(QStringLiteral("mpris:length"), qint64(std::max<qint64>(0, song->lengthUs)));
    // Empty fields are left out instead of being sent as empty strings.
    if (!song->title.isEmpty())
        metadata.insert(QStringLiteral("xesam:title"), song->title);
    if (!song->artists.isEmpty())
        metadata.insert(QStringLiteral("xesam:artist"), song->artists);
    if (!song->album.isEmpty())
        metadata.insert(QStringLiteral("xesam:album"), song->album);
    if (!song->location.isEmpty())
        metadata.insert(QStringLiteral("xesam:url"), urlOf(song->location));
    return metadata;
}

QVariantMap MprisService::AnnouncedProperties() const
{
    return {
        {QStringLiteral("PlaybackStatus"), PlaybackStatusText()},
        {QStringLiteral("Metadata"), Metadata()},
        {QStringLiteral("CanPlay"), m_player.CanPlay()},
        {QStringLiteral("CanPause"), m_player.CanPause()},
        {QStringLiteral("CanSeek"), m_player.CanSeek()},
        {QStringLiteral("CanGoNext"), m_player.CanGoNext()},
        {QStringLiteral("CanGoPrevious"), m_player.CanGoPrevious()},
    };
}

void MprisService::Refresh()
{
    if (!Registered())
        return;
    const QVariantMap now = AnnouncedProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A key missing from the baseline reads as an invalid QVariant and so counts as changed.
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_announced = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(ObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The Properties signal's arguments are the interface name, the changed values and the
    // invalidated names, which stay empty because every change carries its value.
    signal << QString::fromLatin1(PlayerInterface) << changed << QStringList();
    m_bus.send(signal);
}

void MprisService::NotifySeeked()
{
    // Reads the player's position now, whereas SeekWithin reports the target it asked for.
    if (Registered())
        Q_EMIT m_playerAdaptor->Seeked(m_player.PositionUs());
}

void MprisService::Play()
{
    // While playing this does nothing, so the player's Play is never called during playback.
    if (m_player.PlaybackStatus() != IMediaPlayerControl::Status::Playing && m_player.CanPlay())
        m_player.Play();
}

void MprisService::Pause()
{
    // Outside playback this does nothing, so the player's Pause is called only while playing.
    if (m_player.PlaybackStatus() == IMediaPlayerControl::Status::Playing && m_player.CanPause())
        m_player.Pause();
}

// The toggle is decided here from the current status and still passes the checks in Play or Pause.
void MprisService::PlayPause()
{
    if (m_player.PlaybackStatus() == IMediaPlayerControl::Status::Playing)
        Pause();
    else
        Play();
}

void MprisService::Stop()
{
    // Reaches the player only when it is not already stopped.
    if (m_player.PlaybackStatus() != IMediaPlayerControl::Status::Stopped)
        m_player.Stop();
}

void MprisService::Next()
{
    // A request while the player cannot move on is dropped without an error to the caller.
    if (m_player.CanGoNext())
        m_player.Next();
}

void MprisService::Previous()
{
    if (m_player.CanGoPrevious())
        m_player.Previous();
}

void MprisService::Seek(qint64 offsetUs)
{
    const auto song = m_player.CurrentSong();
    if (!song || !m_player.CanSeek())
        return;
    // The offset is relative and may be negative. Example: at 5000000 µs an offset of -8000000
    // clamps to 0.
    const qint64 target = std::max<qint64>(0, m_player.PositionUs() + offsetUs);
    // Past the end the desktop means the next song.
    if (target > song->lengthUs) {
        // Next still checks CanGoNext, so past the last song the request does nothing.
        Next();
        return;
    }
    SeekWithin(target);
}

// Dropped without a song, without CanSeek, for another track id, or outside 0..length. Calling
// TrackId() here also advances the id if the song changed since the desktop last read the
// metadata, so an old id cannot match.
void MprisService::SetPosition(const QDBusObjectPath &trackId, qint64 positionUs)
{
    const auto song = m_player.CurrentSong();
    // A request for a song that has since been replaced is stale.
    if (!song || !m_player.CanSeek() || trackId != TrackId() || positionUs < 0 || positionUs > song->lengthUs)
        return;
    SeekWithin(positionUs);
}

// Both seek paths end here once the target lies within 0..length.
void MprisService::SeekWithin(qint64 positionUs)
{
    m_player.SeekTo(positionUs);
    // The decks seek on their own threads; the desktop hears of the place
    // asked for, which is where the song goes on.
    if (Registered())
        Q_EMIT m_playerAdaptor->Seeked(positionUs);
}

// Passed straight on: the root adaptor always answers CanRaise with true.
void MprisService::Raise() { m_player.Raise(); }

} // namespace wc
