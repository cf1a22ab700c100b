// The desktop's media interface, driven as a panel drives it: from a
// connection of its own over a private session bus (PrivateBusTestMain).
#include "playback/MprisService.h"

#include "playback/FakeMediaPlayerControl.h"
#include "support/Wait.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <gtest/gtest.h>

using namespace wc;
using Status = IMediaPlayerControl::Status;
using wc::test::FakeMediaPlayerControl;

namespace {

// The root and player interface names MPRIS defines, and the standard properties interface that
// carries Get and PropertiesChanged.
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Microseconds per second; MPRIS positions and lengths are in microseconds, so a 200 s song is
// 200000000.
constexpr qint64 kSecond = 1000000;

// What the panel hears from the player.
class BusSignals : public QObject {
    Q_OBJECT
public:
    // Each PropertiesChanged map for the player interface, in the order received.
    QList<QVariantMap> changed;
    // Each position carried by a Seeked signal, in microseconds.
    QList<qlonglong> seeked;

public Q_SLOTS:
    // The third argument, the invalidated property names, is ignored, and maps for any interface
    // other than the player's are not kept.
    void PropertiesChanged(const QString &interface, const QVariantMap &properties, const QStringList &)
    {
        if (interface == kPlayer)
            changed << properties;
    }
    void Seeked(qlonglong position) { seeked << position; }
};

// Title and path hold a non-ASCII letter and spaces, so the URL test sees them percent-encoded.
FakeMediaPlayerControl::Song aSong()
{
    FakeMediaPlayerControl::Song song;
    song.title = QStringLiteral("Ünder the Bridge");
    song.artists = QStringList {QStringLiteral("Lumo"), QStringLiteral("Bridge")};
    song.album = QStringLiteral("Radio Days");
    song.lengthUs = 200 * kSecond;
    song.location = QStringLiteral("/music/Lumo - Ünder the Bridge.MP3");
    return song;
}

// Each test gets a fresh client connection named "panel", separate from the service's connection,
// and a BusSignals that records what arrives on it.
class Mpris : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test here depends on the session bus being set up before the tests run; without it
        // each fails at this point.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no private session bus";
        // A separately named connection has its own unique name on the bus, so calls and signals
        // pass between two bus clients as they would with a real panel.
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel")));
        ASSERT_TRUE(m_client->isConnected());
        // Signals from any sender: resolving the owner of the name first
        // would race the first signal.
        for (const auto &[interface, name, slot] :
            {std::tuple {kProperties, "PropertiesChanged", SLOT(PropertiesChanged(QString, QVariantMap, QStringList))},
                std::tuple {kPlayer, "Seeked", SLOT(Seeked(qlonglong))}}) {
            // Both signals are matched on the service's object path: PropertiesChanged through the
            // standard properties interface, Seeked through the player's.
            ASSERT_TRUE(m_client->connect(QString(), QString::fromLatin1(MprisService::ObjectPath), interface,
                QString::fromLatin1(name), &m_signals, slot));
        }
    }

    void TearDown() override
    {
        // The service goes first, then the client. Disconnecting the name "panel" lets the next
        // test's connectToBus open a new connection rather than get this one back.
        m_service.reset();
        m_client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    }

    void Publish()
    {
        // Built on the default session connection; tests that need the fake's state present at
        // publication, such as a song for the track id, set m_player before calling this.
        m_service = std::make_unique<MprisService>(m_player);
        ASSERT_TRUE(m_service->Registered());
    }

    // A call as a panel makes it; the service answers on this thread, so
    // the wait keeps the event loop running.
    QDBusMessage Call(const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(MprisService::ServiceName),
            QString::fromLatin1(MprisService::ObjectPath), interface, method);
        message.setArguments(args);
        // Times out after 5000 ms; an error reply is recorded as a failure but still returned to
        // the caller.
        QDBusPendingCall pending = m_client->asyncCall(message, 5000);
        EXPECT_TRUE(test::WaitUntil([&] { return pending.isFinished(); }));
        const QDBusMessage reply = pending.reply();
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply;
    }

    QVariant Property(const QString &interface, const QString &name)
    {
        // Get answers with one variant wrapped in QDBusVariant, which is unwrapped here; a reply
        // without arguments gives an invalid QVariant.
        const QDBusMessage reply = Call(kProperties, QStringLiteral("Get"), {interface, name});
        if (reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // Metadata is a string-to-variant dictionary; qdbus_cast yields a QVariantMap whether it
    // arrives still marshalled as a QDBusArgument or already as a map.
    QVariantMap Metadata() { return qdbus_cast<QVariantMap>(Property(kPlayer, QStringLiteral("Metadata"))); }

    // Signals sent before a call's reply arrive before it: one round trip
    // after Refresh and the panel has heard everything.
    void RoundTrip() { Property(kRoot, QStringLiteral("Identity")); }

    FakeMediaPlayerControl m_player;
    std::unique_ptr<MprisService> m_service;
    std::unique_ptr<QDBusConnection> m_client;
    BusSignals m_signals;
};

} // namespace

TEST_F(Mpris, TellsWhoItIsAndRaisesTheWindow)
{
    Publish();
    EXPECT_EQ(m_service->BusName(), QString::fromLatin1(MprisService::ServiceName));
    EXPECT_TRUE(m_client->interface()->isServiceRegistered(QString::fromLatin1(MprisService::ServiceName)));

    // The root interface's fixed answers: the name panels show, no quitting, raising allowed, no
    // track list; the player interface accepts control at normal rate.
    EXPECT_EQ(Property(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Wavecatchery.FM"));
    EXPECT_EQ(Property(kRoot, QStringLiteral("CanQuit")), QVariant(false));
    EXPECT_EQ(Property(kRoot, QStringLiteral("CanRaise")), QVariant(true));
    EXPECT_EQ(Property(kRoot, QStringLiteral("HasTrackList")), QVariant(false));
    EXPECT_EQ(Property(kPlayer, QStringLiteral("CanControl")), QVariant(true));
    EXPECT_EQ(Property(kPlayer, QStringLiteral("Rate")).toDouble(), 1.0);

    // Quit must answer without an error even though CanQuit is false, and must not reach the
    // player; only Raise is passed on.
    Call(kRoot, QStringLiteral("Quit"));
    Call(kRoot, QStringLiteral("Raise"));
    EXPECT_EQ(m_player.calls, QStringList {QStringLiteral("Raise")});
}

TEST_F(Mpris, MediaKeysReachThePlayerOnlyWhereTheyMeanSomething)
{
    // The window's play button toggles, so a Play while playing must not
    // reach it: it would pause.
    const struct {
        Status status;
        bool canPlay;
        bool canGoPrevious;
        const char *method;
        const char *expected; // empty: the player is left alone
    } cases[] = {
        {Status::Stopped, true, false, "Play", "Play"},
        {Status::Paused, true, false, "Play", "Play"},
        {Status::Playing, true, false, "Play", ""},
        {Status::Stopped, false, false, "Play", ""},
        {Status::Playing, true, false, "Pause", "Pause"},
        {Status::Paused, true, false, "Pause", ""},
        {Status::Playing, true, false, "PlayPause", "Pause"},
        {Status::Paused, true, false, "PlayPause", "Play"},
        {Status::Stopped, true, false, "PlayPause", "Play"},
        {Status::Stopped, false, false, "PlayPause", ""},
        {Status::Playing, true, false, "Stop", "Stop"},
        {Status::Stopped, true, false, "Stop", ""},
        {Status::Playing, true, false, "Next", "Next"},
        {Status::Playing, true, false, "Previous", ""},
        {Status::Playing, true, true, "Previous", "Previous"},
    };
    Publish();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " in status " + std::to_string(int(c.status)));
        // Each case clears the log and sets status and both flags afresh, so no case inherits the
        // previous one's state.
        m_player.calls.clear();
        m_player.status = c.status;
        m_player.canPlay = c.canPlay;
        m_player.canGoPrevious = c.canGoPrevious;
        Call(kPlayer, QString::fromLatin1(c.method));
        // An empty expected string means nothing may reach the player, as for PlayPause while
        // Stopped with canPlay false or Previous while canGoPrevious is false.
        const QStringList expected = *c.expected ? QStringList {QString::fromLatin1(c.expected)} : QStringList {};
        EXPECT_EQ(m_player.calls, expected);
    }
}

TEST_F(Mpris, StatusSongAndPositionReadBackAsTheDesktopExpectsThem)
{
    Publish();
    // With no song the metadata holds only mpris:trackid, set to the NoTrack path MPRIS reserves
    // for that case.
    const QVariantMap empty = Metadata();
    EXPECT_EQ(empty.keys(), QStringList {QStringLiteral("mpris:trackid")});
    EXPECT_EQ(empty.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
        QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

    const struct {
        Status status;
        const char *text;
    } statuses[] = {{Status::Stopped, "Stopped"}, {Status::Playing, "Playing"}, {Status::Paused, "Paused"}};
    for (const auto &s : statuses) {
        m_player.status = s.status;
        EXPECT_EQ(Property(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QString::fromLatin1(s.text));
    }

    m_player.song = aSong();
    m_player.positionUs = 42 * kSecond;
    m_player.canSeek = false;
    const QVariantMap metadata = Metadata();
    EXPECT_TRUE(metadata.value(QStringLiteral("mpris:trackid")).canConvert<QDBusObjectPath>());
    EXPECT_NE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
        QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Ünder the Bridge"));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
        (QStringList {QStringLiteral("Lumo"), QStringLiteral("Bridge")}));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Radio Days"));
    // The length must travel as a 64-bit integer, the type MPRIS gives mpris:length.
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 200 * kSecond);
    // A local path becomes a file URL, with its spaces and non-ASCII letters percent-encoded.
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString().toStdString(),
        "file:///music/Lumo%20-%20%C3%9Cnder%20the%20Bridge.MP3");
    // Position and the Can flags are read from the fake at each Get: 42 s reads back as 42000000,
    // and CanSeek false shows through.
    EXPECT_EQ(Property(kPlayer, QStringLiteral("Position")).toLongLong(), 42 * kSecond);
    EXPECT_EQ(Property(kPlayer, QStringLiteral("CanSeek")), QVariant(false));
    EXPECT_EQ(Property(kPlayer, QStringLiteral("CanGoNext")), QVariant(true));
    EXPECT_EQ(Property(kPlayer, QStringLiteral("CanGoPrevious")), QVariant(false));

    FakeMediaPlayerControl::Song stream = aSong();
    stream.location = QStringLiteral("http://radio.example:8000/live?x=1");
    m_player.song = stream;
    // A location that is already a URL, here a stream with a port and query, is passed through
    // unchanged.
    EXPECT_EQ(Metadata().value(QStringLiteral("xesam:url")).toString().toStdString(), stream.location.toStdString());
}

TEST_F(Mpris, ChangesOfStatusAndSongAreAnnouncedOnceEach)
{
    Publish();
    // Right after publishing nothing has changed; the round trip makes sure any signal Refresh had
    // sent would already be in m_signals.
    m_service->Refresh();
    RoundTrip();
    EXPECT_TRUE(m_signals.changed.isEmpty()) << "nothing changed since publishing";

    m_player.status = Status::Playing;
    // Two Refreshes after one change must give one signal, carrying only PlaybackStatus.
    m_service->Refresh();
    m_service->Refresh();
    ASSERT_TRUE(test::WaitUntil([&] { return !m_signals.changed.isEmpty(); }));
    RoundTrip();
    ASSERT_EQ(m_signals.changed.size(), 1);
    EXPECT_EQ(m_signals.changed[0].keys(), QStringList {QStringLiteral("PlaybackStatus")});
    EXPECT_EQ(m_signals.changed[0].value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));

    m_player.song = aSong();
    m_player.canGoNext = false;
    // A new song and CanGoNext changing together arrive in one signal with just those two keys;
    // the unchanged status is not repeated, and the map lists the keys sorted.
    m_service->Refresh();
    ASSERT_TRUE(test::WaitUntil([&] { return m_signals.changed.size() == 2; }));
    const QVariantMap second = m_signals.changed[1];
    EXPECT_EQ(second.keys(), (QStringList {QStringLiteral("CanGoNext"), QStringLiteral("Metadata")}));
    const auto first = qdbus_cast<QVariantMap>(second.value(QStringLiteral("Metadata")));
    EXPECT_EQ(first.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Ünder the Bridge"));

    // Another song gets another id, so a panel's SetPosition for the old one
    // can be told from one for the new.
    FakeMediaPlayerControl::Song next = aSong();
    next.title = QStringLiteral("Next One");
    m_player.song = next;
    m_service->Refresh();
    ASSERT_TRUE(test::WaitUntil([&] { return m_signals.changed.size() == 3; }));
    const auto later = qdbus_cast<QVariantMap>(m_signals.changed[2].value(QStringLiteral("Metadata")));
    EXPECT_NE(later.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(),
        first.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>());
}

TEST_F(Mpris, SeekingMovesWithinTheSongAndAnnouncesTheJump)
{
    m_player.song = aSong();
    m_player.status = Status::Playing;
    m_player.positionUs = 10 * kSecond;
    Publish();
    // Read after Publish: the song was set before it, so the service already has an id for it.
    const QDBusObjectPath track = m_service->TrackId();

    // The fake's position never moves, so every Seek is taken from 10 s: +5 s gives 15 s, -20 s
    // stops at 0, and +191 s is 201 s, past the 200 s length, so the next song is asked for
    // instead. SetPosition is absolute and is ignored for another track's id, for a position past
    // the length and for a negative one.
    const struct {
        const char *method;
        QVariantList args;
        const char *expected;
    } cases[] = {
        {"Seek", {qlonglong(5 * kSecond)}, "SeekTo 15000000"},
        {"Seek", {qlonglong(-20 * kSecond)}, "SeekTo 0"},
        {"Seek", {qlonglong(191 * kSecond)}, "Next"}, // past the end: the next song
        {"SetPosition", {QVariant::fromValue(track), qlonglong(100 * kSecond)}, "SeekTo 100000000"},
        {"SetPosition", {QVariant::fromValue(QDBusObjectPath("/fm/wavecatchery/Track/999")), qlonglong(kSecond)}, ""},
        {"SetPosition", {QVariant::fromValue(track), qlonglong(201 * kSecond)}, ""},
        {"SetPosition", {QVariant::fromValue(track), qlonglong(-1)}, ""},
    };
    QList<qlonglong> expectedSeeks;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.args.constLast().toString().toStdString());
        m_player.calls.clear();
        Call(kPlayer, QString::fromLatin1(c.method), c.args);
        const QString expected = QString::fromLatin1(c.expected);
        EXPECT_EQ(m_player.calls, expected.isEmpty() ? QStringList {} : QStringList {expected});
        // Only calls that reached SeekTo are expected as Seeked signals; the Next case and the
        // ignored calls must emit none.
        if (expected.startsWith(QStringLiteral("SeekTo ")))
            expectedSeeks << expected.mid(7).toLongLong();
    }
    m_player.canSeek = false;
    m_player.calls.clear();
    Call(kPlayer, QStringLiteral("Seek"), {qlonglong(kSecond)});
    EXPECT_TRUE(m_player.calls.isEmpty()) << "a player that cannot seek is not asked to";

    // The window's own jumps (its slider) are announced through the service.
    m_player.positionUs = 77 * kSecond;
    // Announces the fake's current position, 77 s, as a jump made by the window itself.
    m_service->NotifySeeked();
    expectedSeeks << 77 * kSecond;
    // Waits until at least as many Seeked signals as expected have arrived, then requires the
    // exact list in order.
    EXPECT_TRUE(test::WaitUntil([&] { return m_signals.seeked.size() >= expectedSeeks.size(); }));
    EXPECT_EQ(m_signals.seeked, expectedSeeks);
}

TEST_F(Mpris, ASecondCopyOfTheProgramTakesAnInstanceName)
{
    Publish();
    // A second connection in the same process, where the well-known name is already held by the
    // service from Publish.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
    {
        FakeMediaPlayerControl player;
        MprisService second(player, other);
        ASSERT_TRUE(second.Registered());
        // The fallback name is the service name followed by ".instance" and this process id.
        EXPECT_EQ(second.BusName(),
            QStringLiteral("%1.instance%2").arg(MprisService::ServiceName).arg(QCoreApplication::applicationPid()));
    }
    EXPECT_FALSE(m_client->interface()->isServiceRegistered(
        QStringLiteral("%1.instance%2").arg(MprisService::ServiceName).arg(QCoreApplication::applicationPid())))
        << "the name goes with the service";
    // Drops the named connection so a later test cannot be handed it again.
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

TEST_F(Mpris, WithoutABusTheServiceQuietlyDoesNothing)
{
    // A bus address naming a socket that does not exist, so the connection fails at once.
    QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/wavecatchery-test-bus"), QStringLiteral("nowhere"));
    ASSERT_FALSE(nowhere.isConnected());
    m_player.song = aSong();
    {
        // Built on the dead connection with a song present: it registers nothing and has an empty
        // bus name, and Refresh and NotifySeeked must not fail.
        MprisService service(m_player, nowhere);
        EXPECT_FALSE(service.Registered());
        EXPECT_TRUE(service.BusName().isEmpty());
        m_player.status = Status::Playing;
        service.Refresh();
        service.NotifySeeked();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    // Nothing was sent to the fake, and the well-known name is still free on the working bus,
    // since Publish was never called.
    EXPECT_TRUE(m_player.calls.isEmpty());
    EXPECT_FALSE(m_client->interface()->isServiceRegistered(QString::fromLatin1(MprisService::ServiceName)));
}

#include "MprisServiceTest.moc"
