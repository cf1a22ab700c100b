#pragma once

// Numbers as ID3 tags store them, for tests that build tags byte by byte.

#include <QByteArray>
#include <QtGlobal>

namespace wc::test {

// value in count bytes, most significant first.
inline QByteArray BigEndian(quint32 value, int count = 4)
{
    QByteArray bytes(count, '\0');
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[i] = char(value & 0xFF);
    return bytes;
}

// value in four bytes of seven bits each (ID3v2 tag and 2.4 frame sizes).
inline QByteArray Synchsafe(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 7)
        bytes[i] = char(value & 0x7F);
    return bytes;
}

} // namespace wc::test
