#include "StationStream.h"

#include <QTcpSocket>

#include <algorithm>

namespace wc::demo {

namespace {

constexpr qint64 kBurst = StationStream::kBytesPerSecond; // one second ahead
// Qt buffers whatever we write; stopping at this much unsent data gives the
// listener real back-pressure.
constexpr qint64 kMaxQueued = 64 * 1024;
constexpr int kFillerTunes = 4;

QByteArray MetadataBlock(const QString &title)
{
    if (title.isNull())
        return QByteArray(1, '\0');
    QByteArray text = "StreamTitle='" + title.toUtf8() + "';StreamUrl='';";
    text.truncate(255 * 16);
    const auto blocks = int((text.size() + 15) / 16);
    text.append(QByteArray(blocks * 16 - text.size(), '\0'));
    return char(blocks) + text;
}

} // namespace

StationSong StationSegment(const StationPlan &plan, int index)
{
    const QString radio = QStringLiteral("Demo Radio");
    if (index == 0) {
        const QString title = QStringLiteral("Coming Up Next");
        return {radio + QStringLiteral(" - ") + title, {radio, title, plan.leadSeconds}};
    }
    if (index == kWishSegment) {
        return {plan.wish.artist + QStringLiteral(" - ") + plan.wish.title,
            {plan.wish.artist, plan.wish.title, plan.songSeconds}};
    }
    const int filler = index - kWishSegment;
    return {QStringLiteral("%1 - Filler %2").arg(radio).arg(filler),
        {radio, QStringLiteral("Filler %1").arg((filler - 1) % kFillerTunes + 1), plan.fillerSeconds}};
}

StationStream::StationStream(QTcpSocket *socket, std::shared_ptr<SongCache> songs, const StationPlan &plan,
    std::function<void()> delivered, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_songs(std::move(songs))
    , m_plan(plan)
    , m_delivered(std::move(delivered))
{
    socket->setParent(this);
    if (plan.dropAfterSeconds > 0)
        m_limit = std::max<qint64>(1, qint64(plan.dropAfterSeconds * kBytesPerSecond));
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { Pump(); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { HangUp(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { Pump(); });

    QByteArray head = "HTTP/1.0 200 OK\r\n"
                      "Content-Type: audio/mpeg\r\n"
                      "icy-name: Wavecatchery Demo Radio "
        + QByteArray::number(plan.wishId)
        + "\r\n"
          "icy-genre: Demo\r\n"
          "icy-url: "
        + plan.baseUrl.toUtf8()
        + "\r\n"
          "icy-br: 128\r\n"
          "icy-pub: 0\r\n"
          "Cache-Control: no-cache\r\n";
    if (plan.metadata)
        head += "icy-metaint: " + QByteArray::number(kMetaInt) + "\r\n";
    head += "\r\n";
    socket->write(head);

    // Ask for the first songs at once, so that they are encoded before needed.
    for (int i = 0; i <= kWishSegment + 1; ++i)
        m_songs->Request(StationSegment(plan, i).audio);
    m_clock.start();
    m_timer.start(100);
    QMetaObject::invokeMethod(
        this, [this] { Pump(); }, Qt::QueuedConnection);
}

StationStream::~StationStream()
{
    // The socket is our child and dies after us; it must not call back into
    // a half-destroyed stream while it closes.
    QObject::disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
}

void StationStream::Pump()
{
    if (m_done)
        return;
    qint64 allowed = kBurst + m_clock.elapsed() * kBytesPerSecond / 1000;
    if (m_limit >= 0)
        allowed = std::min(allowed, m_limit);
    while (m_pos < allowed && m_socket->bytesToWrite() < kMaxQueued) {
        if (!EnsureSegmentAt(m_pos))
            return;
        Write(std::min(allowed, m_end) - m_pos);
    }
    if (m_limit >= 0 && m_pos >= m_limit) {
        m_done = true;
        m_timer.stop();
        m_socket->disconnectFromHost();
    }
}

bool StationStream::EnsureSegmentAt(qint64 position)
{
    while (position >= m_end) {
        const int index = int(m_segments.size());
        const StationSong next = StationSegment(m_plan, index);
        const SongCache::Lookup song = m_songs->Request(next.audio);
        if (song.state == SongCache::State::Pending)
            return false; // the timer comes back
        if (song.state == SongCache::State::Failed || song.mp3->isEmpty()) {
            qWarning("demo station %d: no audio for its song %d: %s", m_plan.wishId, index,
                qUtf8Printable(m_songs->LastError()));
            m_done = true;
            m_timer.stop();
            m_socket->disconnectFromHost();
            return false;
        }
        m_segments.append({m_end, song.mp3});
        // A later song starting before the same boundary wins.
        const qint64 boundary = std::max<qint64>(kMetaInt, (m_end + kMetaInt - 1) / kMetaInt * kMetaInt);
        m_announce.insert(boundary, next.announcement);
        m_end += song.mp3->size();
        m_songs->Request(StationSegment(m_plan, index + 1).audio); // encode the next one meanwhile
    }
    return true;
}

// Sends `count` audio bytes from m_pos, all of them inside the last known
// segments, with the metadata blocks due before them.
void StationStream::Write(qint64 count)
{
    while (count > 0) {
        if (m_plan.metadata && m_pos == m_nextBlock) {
            // Written only now, just before the audio that follows it, so a
            // song that starts exactly at the boundary is already known.
            const auto it = m_announce.constFind(m_pos);
            m_socket->write(MetadataBlock(it == m_announce.cend() ? QString() : *it));
            m_nextBlock += kMetaInt;
        }
        const auto seg = std::upper_bound(m_segments.cbegin(), m_segments.cend(), m_pos,
                             [](qint64 pos, const Segment &s) { return pos < s.start; })
            - 1;
        qint64 n = std::min(count, seg->start + seg->mp3->size() - m_pos);
        if (m_plan.metadata)
            n = std::min(n, m_nextBlock - m_pos);
        m_socket->write(seg->mp3->constData() + (m_pos - seg->start), n);
        m_pos += n;
        count -= n;
        if (m_delivered && m_segments.size() > kWishSegment) {
            const Segment &wish = m_segments[kWishSegment];
            if (m_pos >= wish.start + wish.mp3->size()) {
                m_delivered();
                m_delivered = nullptr;
            }
        }
    }
}

void StationStream::HangUp()
{
    m_done = true;
    m_timer.stop();
    deleteLater();
}

} // namespace wc::demo
