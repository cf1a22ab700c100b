#pragma once

#include "recorder/engine/EngineError.h"
#include "recorder/engine/IcyProtocol.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace wc::engine {

// What the server said about the stream.
struct HttpStreamInfo {
    QUrl url; // after redirects
    ResponseHead head;
    qint64 contentLength = -1;
    qint64 metaInt = 0; // ICY metadata interval, 0 none
    bool chunked = false;
    // A radio stream: no length and ICY talk. Such a stream never ends by
    // itself, so the server closing it counts as a lost connection.
    bool live = false;
    int icyBitRate = 0; // kbit/s from icy-br, 0 unknown
};

// How the stream reader takes a server's answer apart, apart from the socket
// it comes through: what the head means, and then the body as it arrives in
// pieces of any size (length, chunked framing, ICY metadata). Every decision
// about the answer's bytes is made here, so it can be tried on answers in
// memory. No thread of its own; one thread at a time.
class StreamAnswer {
public:
    // The reader never reads more of a head than this (and one byte).
    static constexpr qint64 MaxHeadBytes = 64 * 1024;

    struct Verdict {
        enum class Kind {
            Incomplete, // the head has not ended yet: read more
            Accepted,   // a stream follows at bodyStart
            Redirected, // to location, which may be no http address
            Refused,    // error and detail tell why
        };
        Kind kind = Kind::Incomplete;
        EngineError error = EngineError::Ok;
        QString detail;
        QUrl location;
        ResponseHead head;
        int bodyStart = 0;
    };
    // Looks at what the server sent so far on a request for url (at most
    // MaxHeadBytes + 1 bytes are worth reading): a verdict as soon as one
    // is possible, so a server that does not talk HTTP is turned away at its
    // first bytes.
    static Verdict JudgeHead(const QByteArray &received, const QUrl &url);
    // What an accepted head tells about the stream at url.
    static HttpStreamInfo InfoOf(const ResponseHead &head, const QUrl &url);
    // Whether a redirect to location is one the reader follows.
    static bool Followable(const QUrl &location);

    // The body of an accepted answer.
    explicit StreamAnswer(const HttpStreamInfo &info);
    // Of `room` bytes, how many the body may still take (a body with a
    // length ends there, whatever the server sends after it).
    qint64 Wanted(qint64 room) const;
    // Takes the next piece of the body as it came (framing and metadata
    // included): the audio to `audio` and each metadata block to
    // `metadata`, in stream order. False on broken chunked framing; the
    // stream ends there.
    bool Feed(const char *data, qint64 size, const IcyMetadataSplitter::AudioSink &audio,
        const IcyMetadataSplitter::MetadataSink &metadata);
    // The body has come whole: its length reached, or its last chunk.
    bool Complete() const;
    // When the server closes before Complete: whether that is the stream's
    // normal end (a file without a length) rather than a loss.
    bool EndsWhenClosed() const;

private:
    qint64 m_contentLength;
    bool m_chunked;
    bool m_live;
    qint64 m_received = 0; // as sent, framing and metadata included
    ChunkedDecoder m_decoder;
    QByteArray m_unchunked;
    IcyMetadataSplitter m_splitter;
};

} // namespace wc::engine
