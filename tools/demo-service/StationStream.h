#pragma once

#include "DemoServiceConfig.h"
#include "SongCache.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace wc::demo {

// What a station connection plays, fixed when the request arrives.
struct StationPlan {
    int wishId = 0;
    DemoSong wish;
    double leadSeconds = 8;
    double songSeconds = 45;
    double fillerSeconds = 30;
    double dropAfterSeconds = 0; // > 0: hang up after that much audio
    bool metadata = false;       // the request asked for "Icy-MetaData: 1"
    QString baseUrl;             // icy-url
};

// One song of a station's timeline: the title it announces and the audio
// it plays (filler audio repeats after a few songs, so that a long listener
// does not fill the cache, while the titles keep counting).
struct StationSong {
    QString announcement; // "<artist> - <title>"
    SongRecipe audio;
};
// The timeline, counted from each connection's start: the lead song, the
// wished song, then fillers without end.
StationSong StationSegment(const StationPlan &plan, int index);
constexpr int kWishSegment = 1;

// One listener of a station: answers with the ICY response head and streams
// the MP3 songs of the plan one after the other, frame-aligned, at 128 kbit/s
// real time after a burst of one second. With metadata, a block follows
// every kMetaInt audio bytes; the block at the first boundary at or after a
// song's start announces "StreamTitle='<artist> - <title>';StreamUrl='';",
// all others are empty.
//
// Lives on the server thread; deletes itself (and the socket it takes over)
// when the listener goes or the station hangs up. `delivered` is called once,
// on the server thread, when the wished song has been sent to its last byte.
class StationStream : public QObject {
public:
    static constexpr int kMetaInt = 8192;
    static constexpr qint64 kBytesPerSecond = 16000; // 128 kbit/s

    StationStream(QTcpSocket *socket, std::shared_ptr<SongCache> songs, const StationPlan &plan,
        std::function<void()> delivered, QObject *parent);
    ~StationStream() override;

private:
    struct Segment {
        qint64 start;
        std::shared_ptr<const QByteArray> mp3;
    };

    void Pump();
    bool EnsureSegmentAt(qint64 position); // false while it is being encoded
    void Write(qint64 count);
    void HangUp();

    QTcpSocket *m_socket;
    std::shared_ptr<SongCache> m_songs;
    StationPlan m_plan;
    std::function<void()> m_delivered;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<Segment> m_segments;
    QMap<qint64, QString> m_announce; // audio offset of a block -> title
    qint64 m_end = 0;                 // end of the known segments
    qint64 m_pos = 0;                 // audio bytes sent
    qint64 m_nextBlock = kMetaInt;
    qint64 m_limit = -1; // audio bytes before hanging up; -1: none
    bool m_done = false;
};

} // namespace wc::demo
