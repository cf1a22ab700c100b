#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

// The layout of an ID3v2 tag: its header, the frames of major versions 2, 3
// and 4 with what their flags put before the data, and the 2.3 frame form
// that is written. Reading goes through the caller's device (seeks, reads,
// never writes) and stops quietly where the tag is malformed.
namespace wc::id3v2 {

class FrameArea;

inline constexpr int kHeaderSize = 10;
// Only the start of a frame is read when loading; the managed texts are short
// and a picture must not be read just to show a title.
inline constexpr qint64 kFrameReadLimit = 500;

// Frame flags, 2.3 layout: status (first byte), format (second byte).
inline constexpr quint8 kV3DiscardOnTagAlter = 0x80;
inline constexpr quint8 kV3DiscardOnFileAlter = 0x40;
inline constexpr quint8 kV3ReadOnly = 0x20;
inline constexpr quint8 kV3Compressed = 0x80;
inline constexpr quint8 kV3Encrypted = 0x40;
inline constexpr quint8 kV3Grouped = 0x20;
// Frame status flags, 2.4 layout.
inline constexpr quint8 kV4DiscardOnTagAlter = 0x40;
inline constexpr quint8 kV4DiscardOnFileAlter = 0x20;
inline constexpr quint8 kV4ReadOnly = 0x10;

// The frames whose texts become fields of a TID3v2; those up to Link are
// also written from the fields, the others only stand in for empty ones.
enum class Slot {
    Title,
    Artist,
    Album,
    Track,
    Year,
    Genre,
    Comment,
    Composer,
    Encoder,
    Rights,
    Language,
    Link,
    RecordingTime,
    OriginalArtist,
    ContentGroup,
    OriginalAlbum,
    Count
};
inline constexpr size_t kSlotCount = size_t(Slot::Count);

inline bool IsWrittenSlot(Slot slot) { return slot <= Slot::Link; }
QByteArray SlotId(Slot slot, quint8 version);
std::optional<Slot> SlotOf(const QByteArray &id, quint8 version);

struct TagHeader {
    bool present = false;
    quint8 version = 0;
    quint8 revision = 0;
    quint8 flags = 0;
    qint64 size = 0; // whole tag with header and footer; 0 when the file is shorter
    qint64 fileSize = 0;

    // Bytes between the header and the footer, 0 when they cannot be read.
    qint64 FrameAreaLength() const;
    bool Unsynchronised() const;
};

// False only when the first 10 bytes cannot be read.
bool ReadHeader(QIODevice &device, TagHeader &header);

// Opens a device for reading when it is not open yet, and closes it again
// when the scope ends only then: a caller's open device stays open.
class ReadScope {
public:
    explicit ReadScope(QIODevice &device);
    ~ReadScope();
    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;
    // False when the device was closed and could not be opened.
    bool Ok() const { return m_ok; }

private:
    QIODevice &m_device;
    bool m_openedHere = false;
    bool m_ok = true;
};
bool IsReadableVersion(quint8 version);

struct RawFrame {
    QByteArray id;
    quint8 status = 0;           // first flag byte
    quint8 format = 0;           // second flag byte
    QByteArray data;             // as stored, possibly only its start
    bool complete = true;        // the whole frame lies within the tag
    qint64 dataPos = 0;          // where the data starts in the frame area
    qint64 dataSize = 0;         // bytes of data within the tag
    bool resynchronised = false; // 2.4 only: `data` has had it undone already
};

// The frames of the tag `header` describes at the start of `device`, with a
// whole-tag unsynchronisation undone; null when there are none to read.
std::shared_ptr<const FrameArea> OpenFrameArea(QIODevice &device, const TagHeader &header);

// Walks the frames of `area`. `limit` caps the bytes read per frame
// (negative: all of them); only frames `wanted` accepts are read at all, and
// `visit` gets them in tag order.
void WalkFrames(const FrameArea &area, const TagHeader &header, qint64 limit,
    const std::function<bool(const QByteArray &)> &wanted, const std::function<void(RawFrame &&)> &visit);
void WalkFrames(QIODevice &device, const TagHeader &header, qint64 limit,
    const std::function<bool(const QByteArray &)> &wanted, const std::function<void(RawFrame &&)> &visit);

// 2.4 frames carry their unsynchronisation each, by a frame flag or the tag's.
bool NeedsResynchronising(const RawFrame &frame, const TagHeader &header);

// What the flags of a frame put before its data, and the data itself.
struct DissectedFrame {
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

DissectedFrame Dissect(const RawFrame &frame, const TagHeader &header);

// The header of a 2.3 frame whose data is `dataSize` bytes.
QByteArray FrameHeaderBytes(const QByteArray &id, qint64 dataSize, quint8 status = 0, quint8 format = 0);
// A whole 2.3 frame: header with the size of `data`, then `data`.
QByteArray FrameBytes(const QByteArray &id, const QByteArray &data, quint8 status = 0, quint8 format = 0);

} // namespace wc::id3v2
