#pragma once

#include <QByteArray>
#include <QtGlobal>

// The byte-level forms of ID3v2: big-endian and synchsafe (7 bits a byte)
// integers, unsynchronisation and frame identifiers. Pure functions; the
// readers take positions the caller has checked to lie within the bytes.
namespace wc::id3v2 {

inline quint8 Byte(const QByteArray &bytes, qsizetype i) { return static_cast<quint8>(bytes[i]); }

// `count` bytes (at most 4) from `at`, most significant first.
quint32 BigEndian(const QByteArray &bytes, qsizetype at, int count);
// Four bytes from `at`, seven bits of each.
quint32 Synchsafe(const QByteArray &bytes, qsizetype at);
QByteArray BigEndian32(quint32 value);
// Only the low 28 bits of value fit.
QByteArray Synchsafe32(quint32 value);

// Takes out the zero byte unsynchronisation put after every 0xFF.
QByteArray Resynchronise(const QByteArray &bytes);

// Frame identifiers are upper-case letters and digits, beginning with a letter.
bool IsIdChar(char c, bool first);
bool IsValidId(const QByteArray &id);

} // namespace wc::id3v2
