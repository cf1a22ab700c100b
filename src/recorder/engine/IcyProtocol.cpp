/*
 * Parses a streaming server's response head and removes the two framings a stream body may carry.
 * FindEnd finds the empty line that closes the head, and Parse splits the head into status line
 * and fields, keeping every icy- line as decoded text. ChunkedDecoder and IcyMetadataSplitter are
 * state machines whose members keep their position between Feed calls, so one instance serves one
 * body from its first byte. DecodeStationText chooses UTF-8 or Windows-1252 once for each whole
 * text.
 */
#include "recorder/engine/IcyProtocol.h"

#include "platform/Windows1252.h"

#include <QByteArrayView>

namespace wc::engine {

// Linear scan in sent order, so with duplicate names the first wins; an absent field and an empty
// value both give an empty array, which hasField tells apart.
QByteArray ResponseHead::field(const QByteArray &name) const
{
    for (const auto &[key, value] : fields) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool ResponseHead::hasField(const QByteArray &name) const
{
    for (const auto &entry : fields) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Every newline is tested for an empty line after it, so "\r\n\r\n" matches at its second line end
// and mixed endings work too. Example: "ICY 200 OK\r\n\r\nxx" has its first \n at 11, followed by
// \r at 12 and \n at 13, so 14 is returned: the first body byte.
int ResponseHead::FindEnd(const QByteArray &buffer)
{
    // An empty line: "\n\n" or "\n\r\n".
    for (qsizetype i = buffer.indexOf('\n'); i >= 0; i = buffer.indexOf('\n', i + 1)) {
        // The bounds checks keep a head cut off after a lone \n or \n\r unmatched, so -1 holds
        // until more bytes arrive.
        if (i + 1 < buffer.size() && buffer[i + 1] == '\n')
            return int(i + 2);
        if (i + 2 < buffer.size() && buffer[i + 1] == '\r' && buffer[i + 2] == '\n')
            return int(i + 3);
    }
    return -1;
}

bool ResponseHead::Parse(const QByteArray &head, ResponseHead &out)
{
    // Reset first so no field of an earlier parse survives; on false, `out` may hold what was read
    // before the failing check.
    out = ResponseHead();
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (lines.isEmpty())
        return false;
    const QByteArray &status = lines.first();
    const qsizetype space = status.indexOf(' ');
    // Rejects a line with no space as well as one that starts with a space.
    if (space <= 0)
        return false;
    out.protocol = status.left(space);
    if (out.protocol != "ICY" && !out.protocol.startsWith("HTTP/1."))
        return false;
    const QByteArray rest = status.mid(space + 1).trimmed();
    const qsizetype codeEnd = rest.indexOf(' ');
    bool ok = false;
    // "HTTP/1.1 200 OK" gives rest "200 OK", code end 3, status 200 and reason "OK"; "ICY 200" has
    // no second space, so the whole rest is the code and the reason stays empty.
    out.status = rest.left(codeEnd < 0 ? rest.size() : codeEnd).toInt(&ok);
    if (!ok || out.status < 100 || out.status > 999)
        return false;
    out.reason = codeEnd < 0 ? QByteArray() : rest.mid(codeEnd + 1).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // The first empty line ends the head; any body bytes passed along after it are ignored.
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue; // not a field; old servers send odd lines, ignore them
        const QByteArray name = line.left(colon).trimmed();
        out.fields.append({name, line.mid(colon + 1).trimmed()});
        // The whole line, name included, is kept for icy- fields, with the prefix matched in any
        // letter case.
        if (name.left(4).compare("icy-", Qt::CaseInsensitive) == 0)
            out.icyLines.append(DecodeStationText(line));
    }
    return true;
}

// Copies chunk payload in runs and walks the framing byte by byte. On false it stops at the
// offending byte; payload appended before it stays in `out`.
bool ChunkedDecoder::Feed(const char *data, qint64 size, QByteArray &out)
{
    qint64 i = 0;
    while (i < size) {
        const char c = data[i];
        switch (m_state) {
        case State::Size: {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit >= 0) {
                // At most 15 hex digits keeps m_remaining below 16^15 = 2^60, so the size cannot
                // overflow qint64.
                if (++m_sizeDigits > 15)
                    return false;
                // "1A" gives 1, then 1 * 16 + 10 = 26 payload bytes.
                m_remaining = m_remaining * 16 + digit;
            } else if (c == ';' || c == ' ' || c == '\t' || c == '\r') {
                if (m_sizeDigits == 0)
                    return false;
                m_state = State::SizeLineEnd; // extensions up to the line end are ignored
            } else if (c == '\n') {
                if (m_sizeDigits == 0)
                    return false;
                // A zero-size chunk is the last one and leads to the trailer.
                m_state = m_remaining > 0 ? State::Data : State::Trailer;
            } else {
                return false;
            }
            ++i;
            break;
        }
        case State::SizeLineEnd:
            if (c == '\n')
                m_state = m_remaining > 0 ? State::Data : State::Trailer;
            ++i;
            break;
        case State::Data: {
            // Takes as much of the chunk as this piece holds; the rest comes in later calls.
            const qint64 n = qMin(m_remaining, size - i);
            out.append(data + i, n);
            i += n;
            m_remaining -= n;
            if (m_remaining == 0)
                m_state = State::DataCr;
            break;
        }
        case State::DataCr:
            if (c == '\r') {
                m_state = State::DataLf;
            } else if (c == '\n') {
                m_state = State::Size;
                m_sizeDigits = 0;
            } else {
                return false;
            }
            ++i;
            break;
        case State::DataLf:
            if (c != '\n')
                return false;
            m_state = State::Size;
            m_sizeDigits = 0;
            ++i;
            break;
        case State::Trailer:
            // Trailer fields until an empty line; their content is of no use.
            if (c == '\n') {
                // m_trailerLine collects across calls; an empty line, with or without \r, ends the
                // body.
                if (m_trailerLine.isEmpty() || m_trailerLine == "\r")
                    m_state = State::Done;
                m_trailerLine.clear();
            } else {
                m_trailerLine.append(c);
            }
            ++i;
            break;
        case State::Done: return true; // anything after the last chunk is not ours
        }
    }
    return true;
}

// A stream body begins with audio, so a full interval counts down first.
IcyMetadataSplitter::IcyMetadataSplitter(qint64 metaInt)
    : m_metaInt(metaInt)
    , m_audioLeft(metaInt)
{
}

void IcyMetadataSplitter::Feed(const char *data, qint64 size, const AudioSink &audio, const MetadataSink &metadata)
{
    // A zero or negative interval means the server sends no metadata; everything is audio.
    if (m_metaInt <= 0) {
        if (size > 0)
            audio(data, size);
        return;
    }
    qint64 i = 0;
    while (i < size) {
        if (m_metaLeft < 0 && m_audioLeft > 0) {
            const qint64 n = qMin(m_audioLeft, size - i);
            audio(data + i, n);
            i += n;
            m_audioLeft -= n;
        } else if (m_metaLeft < 0) {
            // Cast through quint8 so bytes over 127 do not turn negative: 0x02 gives 32 bytes, 255
            // at most 4080. A zero byte gives an empty block that the check below closes at once.
            m_metaLeft = qint64(quint8(data[i])) * 16;
            ++i;
            m_block.clear();
        } else {
            const qint64 n = qMin(m_metaLeft, size - i);
            m_block.append(data + i, n);
            i += n;
            m_metaLeft -= n;
        }
        // Checked after every step so a block ends even when its last byte, or a zero length byte,
        // ends the piece.
        if (m_metaLeft == 0) {
            qsizetype end = m_block.size();
            while (end > 0 && m_block[end - 1] == '\0')
                --end;
            m_block.truncate(end);
            if (!m_block.isEmpty())
                metadata(m_block);
            m_metaLeft = -1;
            m_audioLeft = m_metaInt;
        }
    }
}

QString DecodeStationText(const QByteArray &bytes)
{
    // Checked whole, as every byte decoder here does: a decoder keeping state
    // takes a sequence cut off at the end for the start of more input, and a
    // title ending in "é" from a Windows-1252 station would lose that letter.
    if (QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    return Windows1252::decode(bytes);
}

} // namespace wc::engine
