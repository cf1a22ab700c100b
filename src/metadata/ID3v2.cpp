#include "metadata/ID3v2.h"

#include "metadata/SongFileAccess.h"

#include "platform/Windows1252.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace wc {

namespace {

constexpr int kHeaderSize = 10;
constexpr int kFooterSize = 10;
// Only the start of a frame is read when loading; the managed texts are short
// and a picture must not be read just to show a title.
constexpr qint64 kFrameReadLimit = 500;
// Room for the bytes a 2.4 frame may carry before its data.
constexpr qint64 kFramePrefixAllowance = 16;
constexpr qint64 kRebuildTagSize = 4096;
constexpr qint64 kMaxTagBody = 0x0FFFFFFF;   // largest synchsafe 28-bit size
constexpr qint64 kCopyChunk = 64 * 1024;

qint64 gWriteFailureAfter = -1;

constexpr quint8 kTagUnsynchronised = 0x80;
constexpr quint8 kTagExtendedHeader = 0x40;
constexpr quint8 kTagFooter = 0x10;
constexpr quint8 kV22Compressed = 0x40;

// Frame flags, second byte, 2.3 layout.
constexpr quint8 kV3Compressed = 0x80;
constexpr quint8 kV3Encrypted = 0x40;
constexpr quint8 kV3Grouped = 0x20;
constexpr quint8 kV3DiscardOnTagAlter = 0x80;
// Frame flags, 2.4 layout.
constexpr quint8 kV4DiscardOnTagAlter = 0x40;
constexpr quint8 kV4DiscardOnFileAlter = 0x20;
constexpr quint8 kV4ReadOnly = 0x10;
constexpr quint8 kV4Grouped = 0x40;
constexpr quint8 kV4Compressed = 0x08;
constexpr quint8 kV4Encrypted = 0x04;
constexpr quint8 kV4Unsynchronised = 0x02;
constexpr quint8 kV4DataLength = 0x01;

enum Slot {
    SlotTitle, SlotArtist, SlotAlbum, SlotTrack, SlotYear, SlotGenre, SlotComment,
    SlotComposer, SlotEncoder, SlotRights, SlotLanguage, SlotLink, SlotRecordingTime,
    SlotOriginalArtist, SlotContentGroup, SlotOriginalAlbum, SlotCount
};
constexpr int kWrittenSlots = SlotLink + 1;

struct SlotIds {
    const char *current;   // major versions 3 and 4
    const char *old;       // major version 2
};
constexpr std::array<SlotIds, SlotCount> kSlotIds = {{
    {"TIT2", "TT2"}, {"TPE1", "TP1"}, {"TALB", "TAL"}, {"TRCK", "TRK"},
    {"TYER", "TYE"}, {"TCON", "TCO"}, {"COMM", "COM"}, {"TCOM", "TCM"},
    {"TENC", "TEN"}, {"TCOP", "TCR"}, {"TLAN", "TLA"}, {"WXXX", "WXX"},
    {"TDRC", "TOR"}, {"TOPE", "TOA"}, {"TIT1", "TT1"}, {"TOAL", "TOT"},
}};

QByteArray SlotId(int slot, quint8 version)
{
    return version == 2 ? kSlotIds[size_t(slot)].old : kSlotIds[size_t(slot)].current;
}

int SlotOf(const QByteArray &id, quint8 version)
{
    const size_t length = version == 2 ? 3 : 4;
    if (size_t(id.size()) != length)
        return -1;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const char *slotId = version == 2 ? kSlotIds[size_t(slot)].old : kSlotIds[size_t(slot)].current;
        if (std::memcmp(id.constData(), slotId, length) == 0)
            return slot;
    }
    return -1;
}

// ---------------------------------------------------------------- bytes

quint8 Byte(const QByteArray &bytes, qsizetype i)
{
    return static_cast<quint8>(bytes[i]);
}

quint32 BigEndian(const QByteArray &bytes, qsizetype at, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | Byte(bytes, at + i);
    return value;
}

quint32 Synchsafe(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 7) | (Byte(bytes, at + i) & 0x7F);
    return value;
}

QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

QByteArray Synchsafe32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(value & 0x7F);
        value >>= 7;
    }
    return bytes;
}

// Unsynchronisation put a zero byte after every 0xFF that could be mistaken
// for the start of an MPEG frame; taking those zeros out restores the data.
QByteArray Resynchronise(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out.append(bytes[i]);
        if (Byte(bytes, i) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return out;
}

bool IsIdChar(char c, bool first)
{
    return (c >= 'A' && c <= 'Z') || (!first && c >= '0' && c <= '9');
}

bool IsValidId(const QByteArray &id)
{
    if (id.isEmpty())
        return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        if (!IsIdChar(id[i], i == 0))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- texts

enum class ByteOrder { Little, Big };

bool IsLatin1(const QString &text)
{
    for (QChar ch : text) {
        if (ch.unicode() > 0xFF)
            return false;
    }
    return true;
}

QString TrimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

bool IsWide(quint8 encoding)
{
    return encoding == 1 || encoding == 2;
}

int TerminatorLength(quint8 encoding)
{
    return IsWide(encoding) ? 2 : 1;
}

// The end of the string starting at `from`; UTF-16 terminators count only on
// unit boundaries, since "A" followed by its terminator holds three zeros.
qsizetype FindTerminator(const QByteArray &data, qsizetype from, quint8 encoding)
{
    if (!IsWide(encoding))
        return data.indexOf('\0', from);
    for (qsizetype i = from; i + 1 < data.size(); i += 2) {
        if (data[i] == '\0' && data[i + 1] == '\0')
            return i;
    }
    return -1;
}

// Decodes [from, to). A UTF-16 string follows its own byte order mark; one
// without a mark takes the order of the string before it in the same frame.
QString DecodeString(const QByteArray &data, qsizetype from, qsizetype to, quint8 encoding,
                     ByteOrder &order)
{
    from = qBound<qsizetype>(0, from, data.size());
    to = qBound<qsizetype>(from, to, data.size());
    if (encoding == 0)
        return Windows1252::decode(data.mid(from, to - from));
    if (encoding == 3) {
        if (to - from >= 3 && data.mid(from, 3) == "\xEF\xBB\xBF")
            from += 3;
        return QString::fromUtf8(data.constData() + from, to - from);
    }
    if (to - from >= 2) {
        if (Byte(data, from) == 0xFF && Byte(data, from + 1) == 0xFE) {
            order = ByteOrder::Little;
            from += 2;
        } else if (Byte(data, from) == 0xFE && Byte(data, from + 1) == 0xFF) {
            order = ByteOrder::Big;
            from += 2;
        }
    }
    QString text;
    text.reserve((to - from) / 2);
    for (qsizetype i = from; i + 1 < to; i += 2) {
        const char16_t unit = order == ByteOrder::Little
            ? char16_t(Byte(data, i) | (Byte(data, i + 1) << 8))
            : char16_t((Byte(data, i) << 8) | Byte(data, i + 1));
        text.append(QChar(unit));
    }
    return text;
}

ByteOrder DefaultOrder(quint8 encoding)
{
    return encoding == 2 ? ByteOrder::Big : ByteOrder::Little;
}

// A text frame: encoding byte, then the text up to its terminator.
QString PlainContent(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const quint8 encoding = Byte(data, 0);
    const qsizetype end = FindTerminator(data, 1, encoding);
    ByteOrder order = DefaultOrder(encoding);
    return TrimControls(DecodeString(data, 1, end < 0 ? data.size() : end, encoding, order));
}

struct Described {
    QString description;
    QString text;
};

// Comment and link frames: encoding, the language for comments, a
// description with its terminator, then the text (a link is always Latin-1).
Described ParseDescribed(const QByteArray &data, bool withLanguage, bool latin1Text)
{
    Described result;
    if (data.isEmpty())
        return result;
    const quint8 encoding = Byte(data, 0);
    ByteOrder order = DefaultOrder(encoding);
    const qsizetype start = qMin<qsizetype>(withLanguage ? 4 : 1, data.size());
    const qsizetype separator = FindTerminator(data, start, encoding);
    qsizetype textFrom = start;
    if (separator >= 0) {
        result.description = DecodeString(data, start, separator, encoding, order);
        textFrom = separator + TerminatorLength(encoding);
    }
    if (latin1Text) {
        qsizetype end = data.indexOf('\0', textFrom);
        if (end < 0)
            end = data.size();
        result.text = TrimControls(QString::fromLatin1(data.mid(textFrom, end - textFrom)));
    } else {
        const qsizetype end = FindTerminator(data, textFrom, encoding);
        result.text = TrimControls(
            DecodeString(data, textFrom, end < 0 ? data.size() : end, encoding, order));
    }
    result.description = TrimControls(result.description);
    return result;
}

// Of several comment (or link) frames the one without a description is the
// user's; described ones belong to other programs. iTunes keeps machine data
// in comments named "iTun...", which never count as the user's comment.
std::vector<size_t> UserDescribedFrames(const std::vector<QByteArray> &contents, bool withLanguage)
{
    std::vector<size_t> plain;
    std::optional<size_t> lastOther;
    for (size_t i = 0; i < contents.size(); ++i) {
        const QString description = ParseDescribed(contents[i], withLanguage, !withLanguage).description;
        if (description.isEmpty())
            plain.push_back(i);
        else if (!description.startsWith(QLatin1String("iTun")))
            lastOther = i;
    }
    if (plain.empty() && lastOther)
        plain.push_back(*lastOther);
    return plain;
}

quint16 TrackNumber(const QString &content)
{
    const qsizetype slash = content.indexOf(u'/');
    bool ok = false;
    const uint number = content.left(slash < 0 ? content.size() : slash).trimmed().toUInt(&ok);
    return ok && number <= 0xFFFF ? quint16(number) : 0;
}

QString GenreContent(const QString &content)
{
    const qsizetype close = content.lastIndexOf(u')');
    return close < 0 ? content : TrimControls(content.mid(close + 1));
}

// ---------------------------------------------------------------- tag layout

struct TagHeader {
    bool present = false;
    quint8 version = 0;
    quint8 revision = 0;
    quint8 flags = 0;
    qint64 size = 0;        // whole tag with header and footer; 0 when the file is shorter
    qint64 fileSize = 0;
};

bool ReadHeader(QIODevice &device, TagHeader &header)
{
    header = {};
    if (!device.seek(0))
        return false;
    const QByteArray bytes = device.read(kHeaderSize);
    if (bytes.size() != kHeaderSize)
        return false;
    header.fileSize = device.size();
    header.present = bytes.startsWith("ID3");
    if (!header.present)
        return true;
    header.version = Byte(bytes, 3);
    header.revision = Byte(bytes, 4);
    header.flags = Byte(bytes, 5);
    header.size = qint64(Synchsafe(bytes, 6)) + kHeaderSize
        + ((header.flags & kTagFooter) ? kFooterSize : 0);
    if (header.fileSize < header.size)
        header.size = 0;
    return true;
}

bool IsReadableVersion(quint8 version)
{
    return version >= 2 && version <= 4;
}

// A window on the frame area, either on the file or on bytes in memory.
class FrameArea {
public:
    FrameArea(QIODevice &device, qint64 base, qint64 length)
        : m_device(&device), m_base(base), m_length(length) {}
    explicit FrameArea(QByteArray bytes)
        : m_bytes(std::move(bytes)), m_length(m_bytes.size()) {}

    qint64 Length() const { return m_length; }
    QByteArray Read(qint64 pos, qint64 count) const
    {
        count = qMin(count, m_length - pos);
        if (pos < 0 || count <= 0)
            return {};
        if (!m_device)
            return m_bytes.mid(pos, count);
        if (pos < m_windowStart || pos + count > m_windowStart + m_window.size()) {
            // Small frames lie close together: one read serves many of
            // them, while large ones (pictures) are still skipped unread.
            const qint64 wanted = qMin(qMax(count, kWindowSize), m_length - pos);
            if (!m_device->seek(m_base + pos))
                return {};
            m_window = m_device->read(wanted);
            m_windowStart = pos;
        }
        return m_window.mid(pos - m_windowStart, count);
    }

private:
    static constexpr qint64 kWindowSize = 8192;

    QIODevice *m_device = nullptr;
    mutable QByteArray m_window;
    mutable qint64 m_windowStart = 0;
    QByteArray m_bytes;
    qint64 m_base = 0;
    qint64 m_length = 0;
};

struct RawFrame {
    QByteArray id;
    quint8 status = 0;      // first flag byte
    quint8 format = 0;      // second flag byte
    QByteArray data;        // as stored, possibly only its start
    bool complete = true;   // the whole frame lies within the tag
};

bool LandsOnFrame(const FrameArea &area, qint64 at)
{
    if (at == area.Length())
        return true;
    if (at > area.Length())
        return false;
    const QByteArray next = area.Read(at, 4);
    if (next.isEmpty())
        return false;
    if (next.count('\0') == next.size())
        return true;   // padding
    return next.size() == 4 && IsValidId(next);
}

// 2.4 sizes are synchsafe, but some writers put plain numbers there; the
// plain reading wins only when it lands on a frame and the synchsafe one
// does not.
qint64 V4FrameSize(const FrameArea &area, const QByteArray &header, qint64 dataStart)
{
    const qint64 plain = BigEndian(header, 4, 4);
    for (int i = 4; i < 8; ++i) {
        if (Byte(header, i) & 0x80)
            return plain;
    }
    const qint64 safe = Synchsafe(header, 4);
    if (safe == plain || LandsOnFrame(area, dataStart + safe))
        return safe;
    if (LandsOnFrame(area, dataStart + plain))
        return plain;
    return safe;
}

// Walks the frames of a tag. `limit` caps the bytes read per frame (negative:
// all of them); only frames `wanted` accepts are read at all.
void WalkFrames(QIODevice &device, const TagHeader &header, qint64 limit,
                const std::function<bool(const QByteArray &)> &wanted,
                const std::function<void(RawFrame &&)> &visit)
{
    if (!IsReadableVersion(header.version) || header.size == 0)
        return;
    if (header.version == 2 && (header.flags & kV22Compressed))
        return;   // a compressed 2.2 tag has no defined layout
    qint64 length = header.size - kHeaderSize - ((header.flags & kTagFooter) ? kFooterSize : 0);
    if (length <= 0)
        return;

    // Up to 2.3 unsynchronisation covers the whole tag, frame headers
    // included, so the frames are found only after undoing it.
    std::optional<FrameArea> area;
    if (header.version < 4 && (header.flags & kTagUnsynchronised)) {
        if (!device.seek(kHeaderSize))
            return;
        area.emplace(Resynchronise(device.read(length)));
    } else {
        area.emplace(device, kHeaderSize, length);
    }

    qint64 pos = 0;
    if (header.version >= 3 && (header.flags & kTagExtendedHeader)) {
        const QByteArray sizeBytes = area->Read(0, 4);
        if (sizeBytes.size() < 4)
            return;
        // 2.3 counts the size field out, 2.4 counts it in.
        pos = header.version == 3 ? 4 + qint64(BigEndian(sizeBytes, 0, 4))
                                  : qMax<qint64>(4, Synchsafe(sizeBytes, 0));
    }

    const int idLength = header.version == 2 ? 3 : 4;
    const int headerLength = header.version == 2 ? 6 : 10;
    while (pos + headerLength <= area->Length()) {
        const QByteArray frameHeader = area->Read(pos, headerLength);
        if (frameHeader.size() < headerLength || !IsIdChar(frameHeader[0], true))
            break;
        RawFrame frame;
        frame.id = frameHeader.left(idLength);
        const qint64 dataStart = pos + headerLength;
        qint64 size = 0;
        if (header.version == 2) {
            size = BigEndian(frameHeader, 3, 3);
        } else if (header.version == 3) {
            size = BigEndian(frameHeader, 4, 4);
        } else {
            size = V4FrameSize(*area, frameHeader, dataStart);
        }
        if (header.version > 2) {
            frame.status = Byte(frameHeader, 8);
            frame.format = Byte(frameHeader, 9);
        }
        const qint64 available = qBound<qint64>(0, area->Length() - dataStart, size);
        frame.complete = available == size;
        if (wanted(frame.id)) {
            const qint64 count = limit < 0 ? available : qMin(available, limit + kFramePrefixAllowance);
            frame.data = area->Read(dataStart, count);
            visit(std::move(frame));
        }
        pos = dataStart + size;
    }
}

// The parts of a frame's data: what the flags put before it, and the data.
struct FrameParts {
    bool valid = true;
    bool compressed = false;
    bool encrypted = false;
    bool grouped = false;
    bool hasDataLength = false;
    quint8 group = 0;
    quint8 method = 0;
    quint32 dataLength = 0;
    QByteArray body;

    bool Readable() const { return valid && !compressed && !encrypted; }
};

FrameParts Dissect(const RawFrame &frame, const TagHeader &header)
{
    FrameParts parts;
    QByteArray data = frame.data;
    qsizetype pos = 0;
    const auto take = [&](qsizetype count) {
        if (pos + count > data.size()) {
            parts.valid = false;
            return qsizetype(-1);
        }
        const qsizetype at = pos;
        pos += count;
        return at;
    };
    if (header.version == 3) {
        parts.compressed = frame.format & kV3Compressed;
        parts.encrypted = frame.format & kV3Encrypted;
        parts.grouped = frame.format & kV3Grouped;
        if (parts.compressed) {
            const qsizetype at = take(4);
            if (at >= 0) {
                parts.hasDataLength = true;
                parts.dataLength = BigEndian(data, at, 4);
            }
        }
        if (parts.encrypted && parts.valid) {
            const qsizetype at = take(1);
            if (at >= 0)
                parts.method = Byte(data, at);
        }
        if (parts.grouped && parts.valid) {
            const qsizetype at = take(1);
            if (at >= 0)
                parts.group = Byte(data, at);
        }
    } else if (header.version == 4) {
        if ((frame.format & kV4Unsynchronised) || (header.flags & kTagUnsynchronised))
            data = Resynchronise(data);
        parts.grouped = frame.format & kV4Grouped;
        parts.compressed = frame.format & kV4Compressed;
        parts.encrypted = frame.format & kV4Encrypted;
        if (parts.grouped) {
            const qsizetype at = take(1);
            if (at >= 0)
                parts.group = Byte(data, at);
        }
        if (parts.encrypted && parts.valid) {
            const qsizetype at = take(1);
            if (at >= 0)
                parts.method = Byte(data, at);
        }
        if ((frame.format & kV4DataLength) && parts.valid) {
            const qsizetype at = take(4);
            if (at >= 0) {
                parts.hasDataLength = true;
                parts.dataLength = Synchsafe(data, at);
            }
        }
    }
    if (parts.valid)
        parts.body = data.mid(pos);
    return parts;
}

// ---------------------------------------------------------------- writing

QByteArray Utf16LittleEndian(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append("\xFF\xFE", 2);
    for (QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

QByteArray EncodeString(const QString &text, quint8 encoding, bool terminated)
{
    if (encoding == 0) {
        QByteArray bytes = text.toLatin1();
        if (terminated)
            bytes.append('\0');
        return bytes;
    }
    QByteArray bytes = Utf16LittleEndian(text);
    if (terminated)
        bytes.append("\0\0", 2);
    return bytes;
}

QByteArray Frame(const QByteArray &id, const QByteArray &data, quint8 status = 0, quint8 format = 0)
{
    QByteArray bytes = id;
    bytes += BigEndian32(quint32(data.size()));
    bytes.append(char(status));
    bytes.append(char(format));
    bytes += data;
    return bytes;
}

// Latin-1 text keeps the single-byte layout without a terminator; any other
// text goes out as UTF-16 with a byte order mark and a terminator.
QByteArray TextFrameData(const QString &text)
{
    if (IsLatin1(text))
        return '\0' + text.toLatin1();
    return '\1' + EncodeString(text, 1, true);
}

QByteArray CommentFrameData(const QString &text)
{
    if (IsLatin1(text))
        return QByteArray("\0eng\0", 5) + text.toLatin1();
    return "\1eng" + EncodeString(QString(), 1, true) + EncodeString(text, 1, true);
}

// URLs are Latin-1 by definition, and the link is only ever read as such.
QByteArray LinkFrameData(const QString &url)
{
    return QByteArray("\0\0", 2) + url.toLatin1();
}

// ---------------------------------------------------------------- carrying over

struct IdPair {
    const char *from;
    const char *to;
};

// 2.2 frames and their 2.3 names; a 2.2 frame not listed has no 2.3
// counterpart (CRM, LNK and unknown ones) and is dropped.
constexpr IdPair kV22Ids[] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"},
    {"EQU", "EQUA"}, {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"}, {"MLL", "MLLT"},
    {"PIC", "APIC"}, {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"},
    {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"},
    {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"},
    {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"},
    {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"},
    {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"},
    {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"},
    {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"},
    {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"},
    {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"},
    {"WXX", "WXXX"},
    // iTunes' own 2.2 frames, read by most programs under their 2.4 names.
    {"TCP", "TCMP"}, {"TS2", "TSO2"}, {"TSA", "TSOA"}, {"TSC", "TSOC"}, {"TSP", "TSOP"},
    {"TST", "TSOT"},
};

// 2.4 frames without a 2.3 counterpart that are not worth keeping: times of
// release, tagging and encoding, and frames that point into the old layout.
constexpr const char *kDroppedV4Ids[] = {"TDRL", "TDTG", "TDEN", "ASPI", "SEEK"};

QByteArray V23Id(const QByteArray &id, quint8 version)
{
    if (version == 2) {
        for (const IdPair &pair : kV22Ids) {
            if (id == pair.from)
                return pair.to;
        }
        return {};
    }
    for (const char *dropped : kDroppedV4Ids) {
        if (id == dropped)
            return {};
    }
    return id;
}

// How the strings of a frame are laid out, for re-encoding 2.4's UTF-16BE and
// UTF-8 texts, which 2.3 does not know. E: encoding byte, 3/1: that many
// fixed bytes, L: Latin-1 string with terminator, S: string with terminator,
// *: strings up to the end, B: binary up to the end.
const char *LayoutOf(const QByteArray &id)
{
    if (id == "APIC")
        return "EL1SB";
    if (id == "GEOB")
        return "ELSSB";
    if (id == "WXXX")
        return "ESB";
    if (id == "COMM" || id == "USLT" || id == "USER")
        return "E3*";
    if (id.startsWith('T') || id == "IPLS")
        return "E*";
    return nullptr;
}

bool HasEncodingByte(const QByteArray &id)
{
    return LayoutOf(id) || id == "SYLT" || id == "COMR" || id == "OWNE";
}

std::optional<QByteArray> Reencode(const QByteArray &body, const char *layout)
{
    struct Piece {
        QByteArray raw;
        QString text;
        bool isText = false;
        bool terminated = false;
    };
    const quint8 source = Byte(body, 0);
    std::vector<Piece> pieces;
    qsizetype pos = 1;
    ByteOrder order = DefaultOrder(source);
    const auto takeString = [&](bool required) {
        const qsizetype end = FindTerminator(body, pos, source);
        Piece piece;
        piece.isText = true;
        piece.terminated = required || end >= 0;
        piece.text = DecodeString(body, pos, end < 0 ? body.size() : end, source, order);
        pos = end < 0 ? body.size() : end + TerminatorLength(source);
        pieces.push_back(piece);
    };
    for (const char *token = layout + 1; *token; ++token) {
        switch (*token) {
        case '1':
        case '3': {
            const qsizetype count = *token - '0';
            if (pos + count > body.size())
                return std::nullopt;
            pieces.push_back({body.mid(pos, count)});
            pos += count;
            break;
        }
        case 'L': {
            const qsizetype end = body.indexOf('\0', pos);
            if (end < 0)
                return std::nullopt;
            pieces.push_back({body.mid(pos, end + 1 - pos)});
            pos = end + 1;
            break;
        }
        case 'S':
            takeString(true);
            break;
        case '*':
            while (pos < body.size())
                takeString(false);
            break;
        case 'B':
            pieces.push_back({body.mid(pos)});
            pos = body.size();
            break;
        }
    }
    bool latin1 = true;
    for (const Piece &piece : pieces) {
        if (piece.isText && !IsLatin1(piece.text))
            latin1 = false;
    }
    const quint8 target = latin1 ? 0 : 1;
    QByteArray out(1, char(target));
    for (const Piece &piece : pieces)
        out += piece.isText ? EncodeString(piece.text, target, piece.terminated) : piece.raw;
    return out;
}

// 2.2 pictures name their format in three letters; 2.3 wants a MIME type.
std::optional<QByteArray> PictureFromV22(const QByteArray &body)
{
    if (body.size() < 5)
        return std::nullopt;
    const QByteArray format = body.mid(1, 3).toUpper();
    QByteArray mime;
    if (format == "JPG")
        mime = "image/jpeg";
    else if (format == "-->")
        mime = "-->";
    else if (format == "TIF")
        mime = "image/tiff";
    else
        mime = "image/" + body.mid(1, 3).trimmed().toLower();
    return body.left(1) + mime + '\0' + body.mid(4);
}

struct Converted {
    QByteArray id;
    QByteArray data;   // 2.3 prefix bytes and body
    quint8 status = 0;
    quint8 format = 0;
};

std::optional<Converted> ConvertFrame(const RawFrame &frame, const FrameParts &parts,
                                      const TagHeader &header)
{
    Converted out;
    out.id = V23Id(frame.id, header.version);
    if (!IsValidId(out.id) || out.id.size() != 4 || !frame.complete || !parts.valid)
        return std::nullopt;

    if (header.version == 3) {
        out.status = frame.status & 0xE0;
    } else if (header.version == 4) {
        if (frame.status & kV4DiscardOnTagAlter)
            out.status |= kV3DiscardOnTagAlter;
        if (frame.status & kV4DiscardOnFileAlter)
            out.status |= 0x40;
        if (frame.status & kV4ReadOnly)
            out.status |= 0x20;
    }
    // The frame asks to go when the tag is changed by a program that does
    // not know it.
    if (out.status & kV3DiscardOnTagAlter)
        return std::nullopt;

    QByteArray body = parts.body;
    if (parts.Readable()) {
        if (header.version == 2 && frame.id == "PIC") {
            const auto picture = PictureFromV22(body);
            if (!picture)
                return std::nullopt;
            body = *picture;
        }
        if (!body.isEmpty() && (Byte(body, 0) == 2 || Byte(body, 0) == 3)
            && HasEncodingByte(out.id)) {
            const char *layout = LayoutOf(out.id);
            const auto reencoded = layout ? Reencode(body, layout) : std::nullopt;
            if (!reencoded)
                return std::nullopt;
            body = *reencoded;
        }
    }

    QByteArray prefix;
    if (parts.compressed) {
        if (!parts.hasDataLength)
            return std::nullopt;
        out.format |= kV3Compressed;
        prefix += BigEndian32(parts.dataLength);
    }
    if (parts.encrypted) {
        out.format |= kV3Encrypted;
        prefix.append(char(parts.method));
    }
    if (parts.grouped) {
        out.format |= kV3Grouped;
        prefix.append(char(parts.group));
    }
    out.data = prefix + body;
    return out;
}

QByteArray SimpleTextData(const QString &text)
{
    return '\0' + text.toLatin1();
}

bool AllDigits(const QString &text)
{
    for (QChar ch : text) {
        if (!ch.isDigit() || ch.unicode() > '9')
            return false;
    }
    return !text.isEmpty();
}

// Frames of the old tag that the new one keeps, in 2.3 form. The managed
// frames are left out: the new tag writes them from the fields.
QByteArray CarriedFrames(QIODevice &oldTag, const TagHeader &header)
{
    std::vector<RawFrame> frames;
    WalkFrames(oldTag, header, -1, [](const QByteArray &) { return true; },
               [&frames](RawFrame &&frame) { frames.push_back(std::move(frame)); });

    std::vector<FrameParts> parts;
    parts.reserve(frames.size());
    for (const RawFrame &frame : frames)
        parts.push_back(Dissect(frame, header));

    // The comment and link frames the fields came from; other described
    // ones stay.
    std::vector<bool> managed(frames.size(), false);
    for (const int slot : {int(SlotComment), int(SlotLink)}) {
        const QByteArray id = SlotId(slot, header.version);
        std::vector<size_t> where;
        std::vector<QByteArray> contents;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].id == id && parts[i].Readable()) {
                where.push_back(i);
                contents.push_back(parts[i].body.left(kFrameReadLimit));
            }
        }
        for (const size_t k : UserDescribedFrames(contents, slot == SlotComment))
            managed[where[k]] = true;
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const int slot = SlotOf(frames[i].id, header.version);
        if (slot >= 0 && slot < kWrittenSlots && slot != SlotComment && slot != SlotLink)
            managed[i] = true;
    }

    QByteArray carried;
    std::vector<QByteArray> carriedIds;
    // 2.4 frames whose content moves into differently shaped 2.3 frames;
    // added after the others unless the old tag had those frames itself.
    QString recordingTime;
    std::optional<QByteArray> people;
    std::optional<QByteArray> musicians;
    QString originalYear;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (managed[i])
            continue;
        const RawFrame &frame = frames[i];
        if (header.version >= 3) {
            const bool readable = parts[i].Readable();
            if (frame.id == "TDRC") {
                if (readable)
                    recordingTime = PlainContent(parts[i].body);
                continue;
            }
            if (frame.id == "TDOR") {
                if (readable)
                    originalYear = PlainContent(parts[i].body).left(4);
                continue;
            }
            if (frame.id == "TIPL" || frame.id == "TMCL") {
                if (readable) {
                    RawFrame renamed = frame;
                    renamed.id = "IPLS";
                    const auto converted = ConvertFrame(renamed, parts[i], header);
                    if (converted)
                        (frame.id == "TIPL" ? people : musicians) = converted->data;
                }
                continue;
            }
        }
        const auto converted = ConvertFrame(frame, parts[i], header);
        if (!converted)
            continue;
        carried += Frame(converted->id, converted->data, converted->status, converted->format);
        carriedIds.push_back(converted->id);
    }

    const auto has = [&carriedIds](const char *id) {
        return std::find(carriedIds.begin(), carriedIds.end(), QByteArray(id)) != carriedIds.end();
    };
    const auto add = [&](const char *id, const QByteArray &data) {
        if (has(id))
            return;
        carried += Frame(id, data);
        carriedIds.push_back(id);
    };
    // The year of a 2.4 recording time is the year field; the rest of it
    // becomes the 2.3 date (DDMM) and time (HHMM).
    if (recordingTime.size() >= 10 && recordingTime.at(4) == u'-' && recordingTime.at(7) == u'-') {
        const QString day = recordingTime.mid(8, 2) + recordingTime.mid(5, 2);
        if (AllDigits(day))
            add("TDAT", SimpleTextData(day));
        if (recordingTime.size() >= 16 && recordingTime.at(10) == u'T') {
            const QString time = recordingTime.mid(11, 2) + recordingTime.mid(14, 2);
            if (AllDigits(time))
                add("TIME", SimpleTextData(time));
        }
    }
    if (originalYear.size() == 4 && AllDigits(originalYear))
        add("TORY", SimpleTextData(originalYear));
    // 2.3 has one list of people; the musicians fill it only without others.
    if (people)
        add("IPLS", *people);
    else if (musicians)
        add("IPLS", *musicians);
    return carried;
}

// ---------------------------------------------------------------- files


class CountingWriter {
public:
    explicit CountingWriter(QIODevice &device) : m_device(device) {}
    bool Write(const QByteArray &bytes)
    {
        qint64 count = bytes.size();
        bool fail = false;
        if (gWriteFailureAfter >= 0 && m_written + count > gWriteFailureAfter) {
            count = qMax<qint64>(0, gWriteFailureAfter - m_written);
            fail = true;
        }
        if (count > 0 && m_device.write(bytes.constData(), count) != count)
            return false;
        m_written += count;
        return !fail;
    }

private:
    QIODevice &m_device;
    qint64 m_written = 0;
};

// The new file is written beside the song and takes its place by a rename,
// so the song exists whole at every moment and a failure leaves it as it was.
bool RebuildFile(const QString &fileName, const QByteArray &tag, qint64 audioFrom)
{
    QFile song(fileName);
    if (!song.open(QIODevice::ReadOnly))
        return false;
    QSaveFile replacement(fileName);
    if (!replacement.open(QIODevice::WriteOnly))
        return false;
    CountingWriter writer(replacement);
    bool ok = writer.Write(tag) && song.seek(audioFrom);
    while (ok && !song.atEnd()) {
        const QByteArray chunk = song.read(kCopyChunk);
        ok = !chunk.isEmpty() && writer.Write(chunk);
    }
    ok = ok && song.error() == QFileDevice::NoError;
    song.close();
    if (!ok) {
        replacement.cancelWriting();
        replacement.commit();   // discards the temporary file
        return false;
    }
    return replacement.commit();
}

bool OverwriteTag(const QString &fileName, const QByteArray &tag)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.seek(0) && file.write(tag) == tag.size() && file.flush();
}

} // namespace

TID3v2::TID3v2()
{
    Reset();
}

void TID3v2::Reset()
{
    FExists = false;
    FVersionID = 0;
    FSize = 0;
    FTitle.clear();
    FArtist.clear();
    FAlbum.clear();
    FTrack = 0;
    FTrackString.clear();
    FYear.clear();
    FGenre.clear();
    FComment.clear();
    FComposer.clear();
    FEncoder.clear();
    FRights.clear();
    FLanguage.clear();
    FLink.clear();
}

bool TID3v2::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Reset();
        return false;
    }
    return LoadFromDevice(file);
}

bool TID3v2::LoadFromDevice(QIODevice &device)
{
    Reset();
    const bool openedHere = !device.isOpen();
    if (openedHere && !device.open(QIODevice::ReadOnly))
        return false;
    struct Closer {
        QIODevice &device;
        bool active;
        ~Closer() { if (active) device.close(); }
    } closer{device, openedHere};

    TagHeader header;
    if (!ReadHeader(device, header))
        return false;
    if (!header.present)
        return true;
    FExists = true;
    FVersionID = header.version;
    FSize = qint32(qMin<qint64>(header.size, std::numeric_limits<qint32>::max()));
    if (!IsReadableVersion(header.version) || header.size == 0)
        return true;

    std::array<std::optional<QByteArray>, SlotCount> found;
    std::vector<QByteArray> comments;
    std::vector<QByteArray> links;
    const quint8 version = header.version;
    WalkFrames(
        device, header, kFrameReadLimit,
        [version](const QByteArray &id) { return SlotOf(id, version) >= 0; },
        [&](RawFrame &&frame) {
            const FrameParts parts = Dissect(frame, header);
            if (!parts.Readable())
                return;
            const QByteArray content = parts.body.left(kFrameReadLimit);
            if (!content.isEmpty() && Byte(content, 0) > 3)
                return;   // not a text encoding this format knows
            const int slot = SlotOf(frame.id, version);
            if (slot == SlotComment)
                comments.push_back(content);
            else if (slot == SlotLink)
                links.push_back(content);
            else
                found[size_t(slot)] = content;
        });

    const auto plain = [&found](int slot) {
        return found[size_t(slot)] ? PlainContent(*found[size_t(slot)]) : QString();
    };
    const auto either = [&plain](int slot, int fallback) {
        const QString text = plain(slot);
        return text.isEmpty() ? plain(fallback) : text;
    };
    FTitle = either(SlotTitle, SlotContentGroup);
    FArtist = either(SlotArtist, SlotOriginalArtist);
    FAlbum = either(SlotAlbum, SlotOriginalAlbum);
    FTrackString = plain(SlotTrack);
    FTrack = TrackNumber(FTrackString);
    FYear = plain(SlotYear);
    if (FYear.isEmpty())
        FYear = plain(SlotRecordingTime).left(4);
    FGenre = GenreContent(plain(SlotGenre));
    const std::vector<size_t> comment = UserDescribedFrames(comments, true);
    if (!comment.empty())
        FComment = ParseDescribed(comments[comment.back()], true, false).text;
    const std::vector<size_t> link = UserDescribedFrames(links, false);
    if (!link.empty())
        FLink = ParseDescribed(links[link.back()], false, true).text;
    FComposer = plain(SlotComposer);
    FEncoder = plain(SlotEncoder);
    FRights = plain(SlotRights);
    FLanguage = plain(SlotLanguage);
    return true;
}

bool TID3v2::SaveToFile(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return false;
    TagHeader header;
    QByteArray carried;
    {
        QFile song(fileName);
        if (!song.open(QIODevice::ReadOnly))
            return false;
        if (!ReadHeader(song, header))
            header = {};
        if (header.present && header.size > 0 && IsReadableVersion(header.version)) {
            // Frames that go over into the new tag are read whole, and only
            // now: loading stays quick however large the pictures are.
            if (!song.seek(0))
                return false;
            QByteArray oldTag = song.read(header.size);
            if (oldTag.size() != header.size)
                return false;
            QBuffer buffer(&oldTag);
            buffer.open(QIODevice::ReadOnly);
            carried = CarriedFrames(buffer, header);
        }
    }

    QByteArray frames;
    const auto text = [&frames](int slot, const QString &value) {
        if (!value.isEmpty())
            frames += Frame(SlotId(slot, 3), TextFrameData(value));
    };
    text(SlotTitle, FTitle);
    text(SlotArtist, FArtist);
    text(SlotAlbum, FAlbum);
    if (FTrack != 0)
        text(SlotTrack, QString::number(FTrack));
    text(SlotYear, FYear);
    text(SlotGenre, FGenre);
    if (!FComment.isEmpty())
        frames += Frame("COMM", CommentFrameData(FComment));
    text(SlotComposer, FComposer);
    text(SlotEncoder, FEncoder);
    text(SlotRights, FRights);
    text(SlotLanguage, FLanguage);
    if (!FLink.isEmpty())
        frames += Frame("WXXX", LinkFrameData(FLink));
    frames += carried;

    const qint64 newSize = kHeaderSize + frames.size();
    const qint64 oldSize = header.present ? header.size : 0;
    const bool rebuild = !header.present || oldSize < newSize || oldSize > kRebuildTagSize;
    const qint64 padding = rebuild ? kRebuildTagSize - newSize : oldSize - newSize;
    const qint64 bodySize = newSize - kHeaderSize + qMax<qint64>(0, padding);
    if (bodySize > kMaxTagBody)
        return false;

    QByteArray tag("ID3\x03\x00\x00", 6);
    tag += Synchsafe32(quint32(bodySize));
    tag += frames;
    if (padding > 0)
        tag += QByteArray(padding, '\0');

    if (!MakeOwnerWritable(fileName))
        return false;
    if (!rebuild)
        return OverwriteTag(fileName, tag);
    return RebuildFile(fileName, tag, oldSize);
}

namespace {
QString Trimmed(const QString &value)
{
    return TrimControls(value);
}
} // namespace

void TID3v2::SetTitle(const QString &value) { FTitle = Trimmed(value); }
void TID3v2::SetArtist(const QString &value) { FArtist = Trimmed(value); }
void TID3v2::SetAlbum(const QString &value) { FAlbum = Trimmed(value); }
void TID3v2::SetYear(const QString &value) { FYear = Trimmed(value); }
void TID3v2::SetGenre(const QString &value) { FGenre = Trimmed(value); }
void TID3v2::SetComment(const QString &value) { FComment = Trimmed(value); }
void TID3v2::SetEncoder(const QString &value) { FEncoder = Trimmed(value); }

void TID3v2::SetWriteFailureForTesting(qint64 afterBytes)
{
    gWriteFailureAfter = afterBytes;
}

} // namespace wc
