/*
 * Reads the tag header at the start of a song and walks its frames through a FrameArea. ReadHeader
 * fills a TagHeader, OpenFrameArea picks a stored or resynchronised view from it, and WalkFrames
 * steps from one frame header to the next, passing each wanted frame with at most a limited start
 * of its data to the visitor. Dissect then takes the per-frame prefix bytes (data length,
 * encryption method, group) off that data in the order its version lays them out. SlotId and
 * SlotOf map field slots to identifiers of either generation, and FrameHeaderBytes and FrameBytes
 * build 2.3 frames with plain big-endian sizes.
 */
#include "metadata/ID3v2Frames.h"

#include "metadata/ID3v2Bytes.h"
#include "metadata/ID3v2FrameArea.h"

#include <QIODevice>

#include <array>
#include <cstring>

namespace wc::id3v2 {

namespace {

// Added to the tag size only when the header's footer flag is set.
constexpr int kFooterSize = 10;
// Room for the bytes a 2.4 frame may carry before its data.
constexpr qint64 kFramePrefixAllowance = 16;

constexpr quint8 kTagUnsynchronised = 0x80;
constexpr quint8 kTagExtendedHeader = 0x40;
constexpr quint8 kTagFooter = 0x10;
constexpr quint8 kV22Compressed = 0x40;

// Frame format flags, 2.4 layout.
constexpr quint8 kV4Grouped = 0x40;
constexpr quint8 kV4Compressed = 0x08;
constexpr quint8 kV4Encrypted = 0x04;
constexpr quint8 kV4Unsynchronised = 0x02;
constexpr quint8 kV4DataLength = 0x01;

// One field slot under both identifier generations; SlotId and SlotOf choose the column by major
// version.
struct SlotIds {
    const char *current; // major versions 3 and 4
    const char *old;     // major version 2
};
// Indexed by the Slot value, so the rows must keep the Slot enumeration's order.
constexpr std::array<SlotIds, kSlotCount> kSlotIds = {{
    {"TIT2", "TT2"},
    {"TPE1", "TP1"},
    {"TALB", "TAL"},
    {"TRCK", "TRK"},
    {"TYER", "TYE"},
    {"TCON", "TCO"},
    {"COMM", "COM"},
    {"TCOM", "TCM"},
    {"TENC", "TEN"},
    {"TCOP", "TCR"},
    {"TLAN", "TLA"},
    {"WXXX", "WXX"},
    {"TDRC", "TOR"},
    {"TOPE", "TOA"},
    {"TIT1", "TT1"},
    {"TOAL", "TOT"},
}};

// True at the exact end of the area, on zero padding (even fewer than four bytes before the end)
// or on a valid four-character identifier; anything else means the size guessed was wrong.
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
        return true; // padding
    return next.size() == 4 && IsValidId(next);
}

// 2.4 sizes are synchsafe, but some writers put plain numbers there; the
// plain reading wins only when it lands on a frame and the synchsafe one
// does not.
qint64 V4FrameSize(const FrameArea &area, const QByteArray &header, qint64 dataStart)
{
    // A size byte with its top bit set cannot be synchsafe, so only the plain reading is possible.
    const qint64 plain = BigEndian(header, 4, 4);
    for (int i = 4; i < 8; ++i) {
        if (Byte(header, i) & 0x80)
            return plain;
    }
    // For size bytes 00 00 01 00 the plain reading is 256 and the synchsafe one 128; when all
    // bytes are below 0x80 the two agree only if each is below 0x80 in a single low byte.
    const qint64 safe = Synchsafe(header, 4);
    if (safe == plain || LandsOnFrame(area, dataStart + safe))
        return safe;
    if (LandsOnFrame(area, dataStart + plain))
        return plain;
    return safe;
}

} // namespace

QByteArray SlotId(Slot slot, quint8 version)
{
    // The slot is used as an index unchecked; it must be one of the table's rows.
    return version == 2 ? kSlotIds[size_t(slot)].old : kSlotIds[size_t(slot)].current;
}

std::optional<Slot> SlotOf(const QByteArray &id, quint8 version)
{
    // A 2.2 identifier has three characters, later ones four; a length mismatch never matches a
    // slot.
    const size_t length = version == 2 ? 3 : 4;
    if (size_t(id.size()) != length)
        return std::nullopt;
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        const char *slotId = version == 2 ? kSlotIds[slot].old : kSlotIds[slot].current;
        if (std::memcmp(id.constData(), slotId, length) == 0)
            return Slot(slot);
    }
    return std::nullopt;
}

// Opens the device read-only only when it was closed, so a caller's open device keeps its mode.
ReadScope::ReadScope(QIODevice &device)
    : m_device(device)
    , m_openedHere(!device.isOpen())
{
    if (m_openedHere)
        m_ok = device.open(QIODevice::ReadOnly);
}

// Closes only a device this scope opened, and only when that open succeeded.
ReadScope::~ReadScope()
{
    if (m_openedHere && m_ok)
        m_device.close();
}

bool ReadHeader(QIODevice &device, TagHeader &header)
{
    // Reset first, so a failed read leaves a header with nothing present.
    header = {};
    if (!device.seek(0))
        return false;
    const QByteArray bytes = device.read(kHeaderSize);
    if (bytes.size() != kHeaderSize)
        return false;
    header.fileSize = device.size();
    // A file without a tag still returns true, with `present` false.
    header.present = bytes.startsWith("ID3");
    if (!header.present)
        return true;
    header.version = Byte(bytes, 3);
    header.revision = Byte(bytes, 4);
    header.flags = Byte(bytes, 5);
    // Synchsafe body bytes 00 00 02 01 give 257, plus the 10-byte header gives 267 (277 with a
    // footer).
    header.size = qint64(Synchsafe(bytes, 6)) + kHeaderSize + ((header.flags & kTagFooter) ? kFooterSize : 0);
    // A tag claiming more than the file holds gets size 0, which FrameAreaLength turns into no
    // frames at all.
    if (header.fileSize < header.size)
        header.size = 0;
    return true;
}

bool IsReadableVersion(quint8 version) { return version >= 2 && version <= 4; }

qint64 TagHeader::FrameAreaLength() const
{
    if (!IsReadableVersion(version) || size == 0)
        return 0;
    if (version == 2 && (flags & kV22Compressed))
        return 0; // a compressed 2.2 tag has no defined layout
    // The frame area is the tag without its header and footer; an extended header lies inside it
    // and is skipped by WalkFrames.
    return qMax<qint64>(0, size - kHeaderSize - ((flags & kTagFooter) ? kFooterSize : 0));
}

bool TagHeader::Unsynchronised() const { return flags & kTagUnsynchronised; }

std::shared_ptr<const FrameArea> OpenFrameArea(QIODevice &device, const TagHeader &header)
{
    const qint64 length = header.FrameAreaLength();
    if (length <= 0)
        return nullptr;
    // Up to 2.3 unsynchronisation covers the whole tag, frame headers
    // included, so the frames are found only after undoing it.
    if (header.version < 4 && header.Unsynchronised())
        return FrameArea::Resynchronised(device, kHeaderSize, length);
    // 2.4 unsynchronisation is per frame and leaves frame headers as stored, so it is undone later
    // per frame in Dissect or DataOf.
    return FrameArea::OnDevice(device, kHeaderSize, length);
}

void WalkFrames(const FrameArea &area, const TagHeader &header, qint64 limit,
    const std::function<bool(const QByteArray &)> &wanted, const std::function<void(RawFrame &&)> &visit)
{
    qint64 pos = 0;
    // With a 2.3 size field of 6 the frames start at 10; a 2.4 size below 4 is raised to 4.
    if (header.version >= 3 && (header.flags & kTagExtendedHeader)) {
        const QByteArray sizeBytes = area.Read(0, 4);
        if (sizeBytes.size() < 4)
            return;
        // 2.3 counts the size field out, 2.4 counts it in.
        pos = header.version == 3 ? 4 + qint64(BigEndian(sizeBytes, 0, 4)) : qMax<qint64>(4, Synchsafe(sizeBytes, 0));
    }

    const int idLength = header.version == 2 ? 3 : 4;
    const int headerLength = header.version == 2 ? 6 : 10;
    // Ends at the first header that does not fit or does not start with a letter, which is where
    // zero padding begins.
    while (pos + headerLength <= area.Length()) {
        const QByteArray frameHeader = area.Read(pos, headerLength);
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
            size = V4FrameSize(area, frameHeader, dataStart);
        }
        if (header.version > 2) {
            frame.status = Byte(frameHeader, 8);
            frame.format = Byte(frameHeader, 9);
        }
        // A frame declaring 100 bytes with 40 left in the area gets dataSize 40 and complete
        // false.
        const qint64 available = qBound<qint64>(0, area.Length() - dataStart, size);
        frame.complete = available == size;
        frame.dataPos = dataStart;
        frame.dataSize = available;
        if (wanted(frame.id)) {
            // A negative limit reads the whole data; a limit of 0 still reads up to the prefix
            // allowance.
            const qint64 count = limit < 0 ? available : qMin(available, limit + kFramePrefixAllowance);
            frame.data = area.Read(dataStart, count);
            visit(std::move(frame));
        }
        // Advances by the declared size, so a truncated frame ends the walk on the next loop test.
        pos = dataStart + size;
    }
}

void WalkFrames(QIODevice &device, const TagHeader &header, qint64 limit,
    const std::function<bool(const QByteArray &)> &wanted, const std::function<void(RawFrame &&)> &visit)
{
    // Nothing is visited when the header yields no frame area.
    if (const auto area = OpenFrameArea(device, header))
        WalkFrames(*area, header, limit, wanted, visit);
}

bool NeedsResynchronising(const RawFrame &frame, const TagHeader &header)
{
    // Only 2.4 unsynchronises per frame; its tag-level flag there marks every frame as
    // unsynchronised.
    return header.version == 4 && ((frame.format & kV4Unsynchronised) || header.Unsynchronised());
}

DissectedFrame Dissect(const RawFrame &frame, const TagHeader &header)
{
    DissectedFrame dissected;
    QByteArray data = frame.data;
    qsizetype pos = 0;
    // Returns the offset of `count` bytes and moves past them, or -1 with the frame marked
    // invalid; later steps check `valid` so nothing more is taken.
    const auto take = [&](qsizetype count) {
        if (pos + count > data.size()) {
            dissected.valid = false;
            return qsizetype(-1);
        }
        const qsizetype at = pos;
        pos += count;
        return at;
    };
    // 2.3 order is data length, encryption method, group; 2.4 below uses group, encryption method,
    // data length.
    if (header.version == 3) {
        dissected.compressed = frame.format & kV3Compressed;
        dissected.encrypted = frame.format & kV3Encrypted;
        dissected.grouped = frame.format & kV3Grouped;
        if (dissected.compressed) {
            const qsizetype at = take(4);
            if (at >= 0) {
                dissected.hasDataLength = true;
                dissected.dataLength = BigEndian(data, at, 4);
            }
        }
        if (dissected.encrypted && dissected.valid) {
            const qsizetype at = take(1);
            if (at >= 0)
                dissected.method = Byte(data, at);
        }
        if (dissected.grouped && dissected.valid) {
            const qsizetype at = take(1);
            if (at >= 0)
                dissected.group = Byte(data, at);
        }
    } else if (header.version == 4) {
        // Skipped when the data already came from a resynchronised view, which would otherwise
        // lose a zero byte twice.
        if (!frame.resynchronised && NeedsResynchronising(frame, header))
            data = Resynchronise(data);
        dissected.grouped = frame.format & kV4Grouped;
        dissected.compressed = frame.format & kV4Compressed;
        dissected.encrypted = frame.format & kV4Encrypted;
        if (dissected.grouped) {
            const qsizetype at = take(1);
            if (at >= 0)
                dissected.group = Byte(data, at);
        }
        if (dissected.encrypted && dissected.valid) {
            const qsizetype at = take(1);
            if (at >= 0)
                dissected.method = Byte(data, at);
        }
        if ((frame.format & kV4DataLength) && dissected.valid) {
            const qsizetype at = take(4);
            if (at >= 0) {
                dissected.hasDataLength = true;
                dissected.dataLength = Synchsafe(data, at);
            }
        }
    }
    // Version 2 frames have no prefix, so their body is the whole data.
    if (dissected.valid)
        dissected.body = data.mid(pos);
    return dissected;
}

// Only the header: the size is given separately, for data appended afterwards from the frame area.
QByteArray FrameHeaderBytes(const QByteArray &id, qint64 dataSize, quint8 status, quint8 format)
{
    QByteArray bytes = id;
    bytes += BigEndian32(quint32(dataSize));
    bytes.append(char(status));
    bytes.append(char(format));
    return bytes;
}

QByteArray FrameBytes(const QByteArray &id, const QByteArray &data, quint8 status, quint8 format)
{
    QByteArray bytes = id;
    bytes += BigEndian32(quint32(data.size()));
    bytes.append(char(status));
    bytes.append(char(format));
    bytes += data;
    return bytes;
}

} // namespace wc::id3v2
