// What a stream server answers decides everything the stream reader does:
// the status line and header fields, redirects, chunked framing, ICY
// metadata and the audio. Each input is the whole answer of a server, handed
// to the reader's own decisions (StreamAnswer) the way its network thread
// hands them what arrives: the head as it grows, at most as much of it as
// the reader reads, then the body in pieces as large as it asks for. The
// network's cuts come from a sequence fixed by the input, so every input
// tries its own. The reader must accept exactly the answers the parsing
// pieces accept when the answer is taken in one piece, and hand on exactly
// the audio and the metadata they find there. http_stream_socket_fuzz sends
// the same answers through a loopback socket.
#include "recorder/engine/IcyProtocol.h"
#include "recorder/engine/StreamAnswer.h"

#include "HttpAnswerOracle.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace wc::engine;
using namespace http_answer;

// The network thread reads at most this much of a body at once.
constexpr qint64 kReadPiece = 64 * 1024;

// How much arrives at a time: from a byte to more than a packet, in an order
// that depends on the answer.
class Network {
public:
    explicit Network(const QByteArray &answer)
        : m_state(quint32(answer.size()) * 2654435761u + (answer.isEmpty() ? 0u : quint8(answer.back())))
    {
    }
    qsizetype Next()
    {
        static constexpr qsizetype kSizes[] = {1, 2, 3, 7, 16, 61, 200, 1460, 4096, 70000};
        m_state = m_state * 1664525u + 1013904223u;
        return kSizes[(m_state >> 24) % std::size(kSizes)];
    }

private:
    quint32 m_state;
};

struct Reading {
    StreamAnswer::Verdict verdict;
    HttpStreamInfo info;
    bool broken = false;
    bool complete = false;
    QByteArray audio;
    QStringList metadata;
};

Reading Read(const QByteArray &answer, const QUrl &url)
{
    Reading reading;
    Network network(answer);
    qsizetype arrived = 0; // bytes of the answer the network has brought
    qsizetype taken = 0;   // bytes of those the reader took
    const auto arrive = [&] { arrived = qMin(answer.size(), arrived + network.Next()); };

    QByteArray head;
    for (;;) {
        if (taken == arrived) {
            if (arrived == answer.size())
                return reading; // closed without a whole head
            arrive();
        }
        const qsizetype n = qMin<qsizetype>(arrived - taken, StreamAnswer::MaxHeadBytes - head.size() + 1);
        head += answer.mid(taken, n);
        taken += n;
        reading.verdict = StreamAnswer::JudgeHead(head, url);
        if (reading.verdict.kind != StreamAnswer::Verdict::Kind::Incomplete)
            break;
    }
    if (reading.verdict.kind != StreamAnswer::Verdict::Kind::Accepted)
        return reading;

    reading.info = StreamAnswer::InfoOf(reading.verdict.head, url);
    StreamAnswer body(reading.info);
    QByteArray pending = head.mid(reading.verdict.bodyStart);
    const auto audio = [&reading](const char *data, qint64 size) {
        if (size <= 0)
            std::abort(); // runs are never empty
        reading.audio.append(data, size);
    };
    const auto metadata = [&reading](const QByteArray &block) { reading.metadata.append(DecodeStationText(block)); };
    for (qint64 want; (want = body.Wanted(kReadPiece)) > 0;) {
        QByteArray piece;
        if (!pending.isEmpty()) {
            piece = pending.left(qsizetype(want));
            pending.remove(0, piece.size());
        } else if (taken < arrived) {
            piece = answer.mid(taken, qMin<qsizetype>(qsizetype(want), arrived - taken));
            taken += piece.size();
        } else if (arrived < answer.size()) {
            arrive();
            continue;
        } else {
            break; // the server closed
        }
        if (!body.Feed(piece.constData(), piece.size(), audio, metadata)) {
            reading.broken = true;
            break;
        }
    }
    reading.complete = body.Complete();
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    CheckPieces(answer);

    const QUrl url(QStringLiteral("http://127.0.0.1:8000/stream"));
    const Expected expected = Expect(answer, url);
    const Reading reading = Read(answer, url);

    using Kind = StreamAnswer::Verdict::Kind;
    const Kind kind = reading.verdict.kind;
    if ((kind == Kind::Accepted) != expected.accepted || (kind == Kind::Redirected) != expected.redirected)
        std::abort();
    if (kind == Kind::Redirected && reading.verdict.location != expected.location)
        std::abort();
    if (kind == Kind::Refused
        && (reading.verdict.error == wc::engine::EngineError::Ok || reading.verdict.detail.isEmpty()))
        std::abort();
    if (kind != Kind::Accepted)
        return 0;

    const HttpStreamInfo &info = reading.info;
    if (info.metaInt != expected.metaInt || info.chunked != expected.chunked
        || info.contentLength != expected.contentLength || info.icyBitRate < 0 || info.icyBitRate > 20000)
        std::abort();
    // A stream of known length or framing is no radio stream, and ends
    // whole only when all of it came.
    if (info.live && (info.chunked || info.contentLength >= 0))
        std::abort();
    if (reading.broken == expected.exact || (!reading.broken && reading.complete != expected.complete))
        std::abort();
    CheckDelivered(expected, reading.audio, reading.metadata);
    return 0;
}
