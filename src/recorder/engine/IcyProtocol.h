#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wc::engine {

// The response head of an HTTP/1.x or SHOUTcast ("ICY 200 OK") server.
struct ResponseHead {
    QByteArray protocol; // "HTTP/1.1", "ICY"
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> fields; // in order, names as sent, values trimmed
    QStringList icyLines;                        // the "icy-…" lines as sent, in order

    // The first field of that name (any letter case), or empty.
    QByteArray field(const QByteArray &name) const;
    bool hasField(const QByteArray &name) const;
    bool isIcyStatus() const { return protocol == "ICY"; }

    // Where the head ends in `buffer` (just past the empty line; CRLF or bare
    // LF), or -1 while incomplete.
    static int FindEnd(const QByteArray &buffer);
    // False when the first line is no HTTP or ICY status line.
    static bool Parse(const QByteArray &head, ResponseHead &out);
};

// Removes HTTP/1.1 chunked transfer framing, fed in pieces of any size.
class ChunkedDecoder {
public:
    // Appends the payload found in `data` to `out`. False on bad framing.
    bool Feed(const char *data, qint64 size, QByteArray &out);
    bool Finished() const { return m_state == State::Done; }

private:
    enum class State { Size, SizeLineEnd, Data, DataCr, DataLf, Trailer, Done };
    State m_state = State::Size;
    qint64 m_remaining = 0;
    int m_sizeDigits = 0;
    QByteArray m_trailerLine;
};

// Takes the ICY metadata blocks out of a stream body: after every `metaInt`
// bytes of audio comes one length byte (times 16 bytes) and that many bytes
// of text. Fed in pieces of any size; a block split across pieces is
// assembled before it is reported.
class IcyMetadataSplitter {
public:
    using AudioSink = std::function<void(const char *data, qint64 size)>;
    using MetadataSink = std::function<void(const QByteArray &block)>;

    explicit IcyMetadataSplitter(qint64 metaInt);
    // Sends audio to `audio` as runs of contiguous bytes, and each non-empty
    // block (trailing NULs removed) to `metadata`, in stream order.
    void Feed(const char *data, qint64 size, const AudioSink &audio, const MetadataSink &metadata);

private:
    qint64 m_metaInt;
    qint64 m_audioLeft;     // audio bytes until the next length byte
    qint64 m_metaLeft = -1; // text bytes still to come; -1: not inside a block
    QByteArray m_block;
};

// Metadata and header text: UTF-8 when it is valid UTF-8, else Windows-1252
// (what most stations without UTF-8 send).
QString DecodeStationText(const QByteArray &bytes);

} // namespace wc::engine
