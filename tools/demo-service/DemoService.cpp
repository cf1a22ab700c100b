/*
 * Runs the demo server on a thread of its own and holds it behind a mutex-guarded Impl. Start
 * checks that the encoder can be found, creates the song cache and a ServerThread, and waits until
 * the thread is listening. It then asks the cache for the first station audio. Stop stops the
 * thread's event loop, waits for the thread, and only then shuts the cache down. The wish-list and
 * setting methods pass through to DemoState, which stays alive between runs.
 */
#include "DemoService.h"

#include "DemoConnection.h"
#include "DemoState.h"
#include "Mp3Encoder.h"
#include "SongCache.h"
#include "StationStream.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace wc::demo {

namespace {

// The server's event loop. Everything of the server is made and destroyed
// inside run(), so no object of it is ever touched from another thread.
class ServerThread : public QThread {
public:
    // The state pointer is shared with every connection, so DemoService must keep the state alive
    // while the thread runs.
    ServerThread(DemoState *state, std::shared_ptr<SongCache> songs, quint16 port)
        : m_state(state)
        , m_songs(std::move(songs))
        , m_port(port)
    {
    }

    // Blocks until the server listens or has failed; the port, or 0 with `error`.
    quint16 WaitUntilListening(QString *error)
    {
        // The wait checks m_ready each time it wakes. A notification sent before the wait began,
        // or a wake-up with no notification, still gives the right result.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ready; });
        *error = m_error;
        return m_listening;
    }

protected:
    void run() override
    {
        // Because root is a local variable, every server object it owns is destroyed when run()
        // returns, on this same thread.
        QObject root; // owns the server, connections and streams
        auto *server = new QTcpServer(&root);
        QObject::connect(server, &QTcpServer::newConnection, &root, [this, server, &root] {
            // All pending connections are taken in one signal, because a single newConnection
            // signal can stand for several sockets.
            while (QTcpSocket *socket = server->nextPendingConnection()) {
                if (m_state->Config().refuseAll) {
                    socket->disconnectFromHost();
                    socket->deleteLater();
                    continue;
                }
                new DemoConnection(socket, m_state, m_songs, &root);
            }
        });
        // Port 0 lets the system pick a free port, and serverPort() then reports which one it
        // chose.
        const bool ok = server->listen(QHostAddress::LocalHost, m_port);
        {
            std::lock_guard lock(m_mutex);
            m_listening = ok ? server->serverPort() : 0;
            if (!ok)
                m_error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(m_port).arg(server->errorString());
            m_ready = true;
            // Under the lock: the waiter returns only after this call, and
            // may then destroy the thread object, condition and all.
            m_changed.notify_all();
        }
        if (ok)
            exec(); // returns at once when quit() came first
    }

private:
    DemoState *m_state;
    std::shared_ptr<SongCache> m_songs;
    const quint16 m_port;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    quint16 m_listening = 0;
    QString m_error;
};

// For example "Nora Null - Silence Is Golden".
QString WishText(const DemoWish &wish) { return wish.song.artist + QStringLiteral(" - ") + wish.song.title; }

} // namespace

struct DemoService::Impl {
    explicit Impl(const DemoServiceConfig &config)
        : state(config)
    {
    }

    DemoState state;
    // DemoState is not listed under this mutex; the methods here reach it without taking the lock.
    mutable std::mutex mutex; // guards the members below
    std::shared_ptr<SongCache> songs;
    std::unique_ptr<ServerThread> thread;
    QString error;
};

DemoService::DemoService(const DemoServiceConfig &config)
    : d(std::make_unique<Impl>(config))
{
}

DemoService::~DemoService() { Stop(); }

bool DemoService::Start()
{
    std::unique_lock lock(d->mutex);
    // A running server makes Start return true without doing anything, so repeated calls are
    // harmless.
    if (d->thread)
        return true;
    // The settings are copied once, so every step below uses the same values even if SetConfig
    // runs at the same time.
    const DemoServiceConfig config = d->state.Config();
    // The encoder is checked before any thread starts, so a missing program leaves nothing to
    // clean up.
    if (FindEncoder(config.encoderProgram).isEmpty()) {
        d->error = QStringLiteral("the MP3 encoder \"%1\" was not found; the demo stations need it "
                                  "(Debian: apt-get install lame)")
                       .arg(config.encoderProgram);
        return false;
    }
    auto songs = std::make_shared<SongCache>(config.encoderProgram);
    auto thread = std::make_unique<ServerThread>(&d->state, songs, config.port);
    thread->start();
    QString error;
    const quint16 port = thread->WaitUntilListening(&error);
    if (port == 0) {
        // When listening failed, run() returns without entering its event loop, so this wait ends
        // and the cache can be shut down.
        thread->wait();
        songs->Shutdown();
        d->error = error;
        return false;
    }
    // The port is recorded only after listening succeeded, so Port and BaseUrl keep reporting 0
    // until then.
    d->state.SetPort(port);
    d->error.clear();
    d->songs = songs;
    d->thread = std::move(thread);

    // Encode what the first listeners need while nobody is listening yet.
    StationPlan plan {0, {}, config.leadSeconds, config.songSeconds, config.fillerSeconds, 0, false, {}};
    // The cache is asked for segment 0, the kWishSegment audio of each open wish, and then segment
    // kWishSegment + 1, so that audio is already being encoded before a client connects.
    songs->Request(StationSegment(plan, 0).audio);
    for (const DemoWish &wish : d->state.OpenWishes()) {
        plan.wish = wish.song;
        songs->Request(StationSegment(plan, kWishSegment).audio);
    }
    songs->Request(StationSegment(plan, kWishSegment + 1).audio);
    return true;
}

void DemoService::Stop()
{
    std::unique_lock lock(d->mutex);
    if (!d->thread)
        return;
    // quit() stops the thread's event loop, and wait() blocks until run() has returned and its
    // root object has deleted the connections and streams.
    d->thread->quit();
    d->thread->wait();
    d->thread.reset();
    d->songs->Shutdown(); // after the streams, which hold it, are gone
    d->songs.reset();
    // Setting the port to 0 makes Port() report 0 while the server is stopped.
    d->state.SetPort(0);
}

bool DemoService::IsRunning() const
{
    std::lock_guard lock(d->mutex);
    return d->thread != nullptr;
}

quint16 DemoService::Port() const { return d->state.Port(); }

QString DemoService::BaseUrl() const { return d->state.BaseUrl(); }

QString DemoService::ServiceUrl() const { return BaseUrl() + QStringLiteral("/client/"); }

QString DemoService::ErrorString() const
{
    std::lock_guard lock(d->mutex);
    // A failure from Start takes priority. While the server is running without one, the cache's
    // last error is reported.
    if (d->error.isEmpty() && d->songs)
        return d->songs->LastError();
    return d->error;
}

DemoServiceConfig DemoService::Config() const { return d->state.Config(); }

void DemoService::SetConfig(const DemoServiceConfig &config)
{
    d->state.ChangeConfig([&](DemoServiceConfig &c) { c = config; });
}

void DemoService::SetCredentials(const QString &memberName, const QString &password)
{
    d->state.ChangeConfig([&](DemoServiceConfig &c) {
        c.memberName = memberName;
        c.password = password;
    });
}

void DemoService::SetTimings(double leadSeconds, double songSeconds, double fillerSeconds)
{
    d->state.ChangeConfig([&](DemoServiceConfig &c) {
        c.leadSeconds = leadSeconds;
        c.songSeconds = songSeconds;
        c.fillerSeconds = fillerSeconds;
    });
}

void DemoService::SetResponseDelayMs(int delayMs)
{
    d->state.ChangeConfig([&](DemoServiceConfig &c) { c.responseDelayMs = delayMs; });
}

void DemoService::SetRadioListMode(RadioListMode mode)
{
    d->state.ChangeConfig([&](DemoServiceConfig &c) { c.radioListMode = mode; });
}

void DemoService::SetStationDropAfterSeconds(double seconds)
{
    d->state.ChangeConfig([&](DemoServiceConfig &c) { c.stationDropAfterSeconds = seconds; });
}

void DemoService::SetRefuseAll(bool refuse)
{
    d->state.ChangeConfig([&](DemoServiceConfig &c) { c.refuseAll = refuse; });
}

int DemoService::AddWish(const QString &artist, const QString &title)
{
    const int id = d->state.AddWish({artist, title});
    std::lock_guard lock(d->mutex);
    // Blank wishes get id 0 and are skipped. A stopped service has no cache, so there the song is
    // not encoded ahead of time.
    if (id > 0 && d->songs) { // have its song ready before a station plays it
        const DemoServiceConfig config = d->state.Config();
        StationPlan plan;
        // If the wish was removed between AddWish and this line, an empty song is requested.
        plan.wish = d->state.Wish(id).value_or(DemoWish {}).song;
        plan.songSeconds = config.songSeconds;
        d->songs->Request(StationSegment(plan, kWishSegment).audio);
    }
    return id;
}

bool DemoService::RemoveWish(int id) { return d->state.RemoveWish(id); }

QStringList DemoService::OpenWishes() const
{
    QStringList out;
    // Both lists keep the order in which DemoState returns the wishes.
    for (const DemoWish &wish : d->state.Wishes()) {
        if (!wish.delivered)
            out.append(WishText(wish));
    }
    return out;
}

QStringList DemoService::DeliveredWishes() const
{
    QStringList out;
    for (const DemoWish &wish : d->state.Wishes()) {
        if (wish.delivered)
            out.append(WishText(wish));
    }
    return out;
}

int DemoService::RequestCount(const QString &pathPrefix) const { return d->state.RequestCount(pathPrefix); }

QByteArray DemoService::LastRequestHead() const { return d->state.LastRequestHead(); }

QString DemoService::PasswordDigest(const QString &password) { return wc::demo::PasswordDigest(password); }

} // namespace wc::demo
