/*
 * Adjusts path endings and scrambles stored secrets reversibly. Scramble and Unscramble both seed
 * a 64-bit state from the key's bytes and advance it with each scrambled byte. Both must apply the
 * same update in the same order for a text to round-trip.
 */
#include "config/PathHelpers.h"

#include "platform/Windows1252.h"

#include <QDir>
#include <QFileInfo>

#include <cstdint>

namespace wc {

namespace {

bool endsWithSeparator(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

bool hasExtension(const QString &path)
{
    const int separator = int(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
    const int dot = int(path.lastIndexOf(QLatin1Char('.')));
    // The dot must come after the name's first character and before its last. So "/a/b.txt" has an
    // extension, while "/a/.hidden" and "dir." do not; with no separator, separator is -1.
    return dot > separator + 1 && dot < path.size() - 1;
}

std::uint64_t keySeed(const QString &key)
{
    std::uint64_t k = 0;
    // The seed is the plain sum of the key's UTF-8 bytes, so "ab" and "ba" both seed 195.
    for (char c : key.toUtf8())
        k += static_cast<unsigned char>(c);
    return k;
}

int hexValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

QString WithBackslash(const QString &path)
{
    if (hasExtension(path) || endsWithSeparator(path))
        return path;
    return path + QLatin1Char('/');
}

QString WithSeparator(const QString &folder) { return endsWithSeparator(folder) ? folder : folder + QLatin1Char('/'); }

QString WithoutBackslash(const QString &path) { return endsWithSeparator(path) ? path.left(path.size() - 1) : path; }

bool EnsureFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    // mkpath also returns true when the folder already exists.
    return QDir().mkpath(path);
}

bool IsWindowsStylePath(const QString &path)
{
    return path.contains(QLatin1Char(':')) || path.startsWith(QLatin1String("\\\\"));
}

QString Scramble(const QString &plain, const QString &key)
{
    std::uint64_t k = keySeed(key);
    QString out;
    const QByteArray bytes = plain.toUtf8();
    out.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        const auto p = static_cast<unsigned char>(byte);
        // Each output byte depends on all earlier ones through k. Take key "ab": k starts at 195
        // and k>>8 is 0, so 'A' (0x41) gives "41". Then k becomes (195+65)*1234+2343 = 323183, and
        // the low byte of k>>8 is 238.
        const unsigned c = (p ^ (k >> 8)) & 0xFF;
        k = (k + c) * 1234u + 2343u;
        out += QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString Unscramble(const QString &text, const QString &key)
{
    std::uint64_t k = keySeed(key);
    QByteArray bytes;
    for (int i = 0; i + 1 < text.size(); i += 2) {
        const int high = hexValue(text.at(i));
        const int low = hexValue(text.at(i + 1));
        // A non-hex pair counts as 0 both for the output byte and for the next state.
        const unsigned c = (high < 0 || low < 0) ? 0u : unsigned(high * 16 + low);
        bytes.append(char((c ^ (k >> 8)) & 0xFF));
        k = (k + c) * 1234u + 2343u;
    }
    // Checked, not decoded: a decoder takes a sequence cut off at the end for
    // the start of more input, and a password ending in "ß" or "é" from the
    // old code page would lose its last letter.
    return QByteArrayView(bytes).isValidUtf8() ? QString::fromUtf8(bytes) : Windows1252::decode(bytes);
}

} // namespace wc
