/*
 * Byte helpers for ID3v2 tags: big-endian and synchsafe integers in both directions, undoing
 * unsynchronisation, and checking frame ids.
 */
#include "metadata/ID3v2Bytes.h"

namespace wc::id3v2 {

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
    // Each byte gets 7 bits with its top bit clear, so only the low 28 bits of value survive.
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
        // FF 00 becomes FF; an FF at the end, or one before a nonzero byte, stays as it is.
        if (Byte(bytes, i) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return out;
}

bool IsIdChar(char c, bool first) { return (c >= 'A' && c <= 'Z') || (!first && c >= '0' && c <= '9'); }

// An id needs an uppercase letter first, then uppercase letters or digits; its length is not
// checked here.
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

} // namespace wc::id3v2
