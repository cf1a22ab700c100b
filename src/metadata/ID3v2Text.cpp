/*
 * Decodes the text in ID3v2 frame data and builds the data of the frames that are written. Each
 * frame body starts with an encoding byte: 0 decodes as Windows-1252, 3 as UTF-8, and any other
 * value as UTF-16, ordered by a byte order mark or else by the encoding. Writers emit Latin-1 when
 * every text fits, otherwise UTF-16 little-endian with a mark. Reencode applies the same choice to
 * rewrite a body piece by piece.
 */
#include "metadata/ID3v2Text.h"

#include "metadata/ID3v2Bytes.h"

#include "platform/Windows1252.h"

#include <QtGlobal>

namespace wc::id3v2 {

namespace {

enum class ByteOrder { Little, Big };

bool IsLatin1(const QString &text)
{
    for (QChar ch : text) {
        if (ch.unicode() > 0xFF)
            return false;
    }
    return true;
}

bool IsWide(quint8 encoding) { return encoding == 1 || encoding == 2; }

int TerminatorLength(quint8 encoding) { return IsWide(encoding) ? 2 : 1; }

// The end of the string starting at `from`; UTF-16 terminators count only on
// unit boundaries, since "A" followed by its terminator holds three zeros.
qsizetype FindTerminator(const QByteArray &data, qsizetype from, quint8 encoding)
{
    if (!IsWide(encoding))
        return data.indexOf('\0', from);
    // For "A" in UTF-16LE, stored as 41 00 00 00, the scan checks the pairs at relative offsets 0
    // and 2 and returns 2, where indexOf would stop at 1.
    for (qsizetype i = from; i + 1 < data.size(); i += 2) {
        if (data[i] == '\0' && data[i + 1] == '\0')
            return i;
    }
    return -1;
}

// Decodes [from, to). A UTF-16 string follows its own byte order mark; one
// without a mark takes the order of the string before it in the same frame.
QString DecodeString(const QByteArray &data, qsizetype from, qsizetype to, quint8 encoding, ByteOrder &order)
{
    // Bounds are clamped, so passing the data size for a missing terminator, or a start past the
    // end, decodes what is there.
    from = qBound<qsizetype>(0, from, data.size());
    to = qBound<qsizetype>(from, to, data.size());
    if (encoding == 0)
        return Windows1252::decode(data.mid(from, to - from));
    if (encoding == 3) {
        if (to - from >= 3 && data.mid(from, 3) == "\xEF\xBB\xBF")
            from += 3;
        return QString::fromUtf8(data.constData() + from, to - from);
    }
    // The mark is skipped, and a trailing odd byte is dropped by the loop's i + 1 < to bound.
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
        const char16_t unit = order == ByteOrder::Little ? char16_t(Byte(data, i) | (Byte(data, i + 1) << 8))
                                                         : char16_t((Byte(data, i) << 8) | Byte(data, i + 1));
        text.append(QChar(unit));
    }
    return text;
}

ByteOrder DefaultOrder(quint8 encoding) { return encoding == 2 ? ByteOrder::Big : ByteOrder::Little; }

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

// Encoding 0 is only requested for Latin-1 text; any other value gives UTF-16LE with a mark, plus
// a two-byte terminator when `terminated`.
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

} // namespace

QString TrimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Characters up to 32 are spaces and control characters, so padding, NULs and line breaks are
    // cut from both ends but kept inside.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString PlainContent(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const quint8 encoding = Byte(data, 0);
    // Text stops at its first terminator, so only the first string of a frame holding several is
    // returned; without a terminator it runs to the end.
    const qsizetype end = FindTerminator(data, 1, encoding);
    ByteOrder order = DefaultOrder(encoding);
    return TrimControls(DecodeString(data, 1, end < 0 ? data.size() : end, encoding, order));
}

Described ParseDescribed(const QByteArray &data, bool withLanguage, bool latin1Text)
{
    Described result;
    if (data.isEmpty())
        return result;
    const quint8 encoding = Byte(data, 0);
    ByteOrder order = DefaultOrder(encoding);
    // With a language, the three language bytes follow the encoding, so the description starts at
    // 4; data that is too short clamps the start to its size.
    const qsizetype start = qMin<qsizetype>(withLanguage ? 4 : 1, data.size());
    const qsizetype separator = FindTerminator(data, start, encoding);
    qsizetype textFrom = start;
    // Without a terminator there is no description, and everything after the header is text.
    if (separator >= 0) {
        result.description = DecodeString(data, start, separator, encoding, order);
        textFrom = separator + TerminatorLength(encoding);
    }
    // The text is read as Latin-1 up to its first NUL, whatever the encoding byte says; the
    // description still follows the encoding.
    if (latin1Text) {
        qsizetype end = data.indexOf('\0', textFrom);
        if (end < 0)
            end = data.size();
        result.text = TrimControls(QString::fromLatin1(data.mid(textFrom, end - textFrom)));
    } else {
        const qsizetype end = FindTerminator(data, textFrom, encoding);
        result.text = TrimControls(DecodeString(data, textFrom, end < 0 ? data.size() : end, encoding, order));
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
    // Example: descriptions "iTunNORM", "x" and "" give {2}; without the empty one they give {1};
    // if every description begins with "iTun", the result is empty.
    if (plain.empty() && lastOther)
        plain.push_back(*lastOther);
    return plain;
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
    // The empty description is written as a mark and a two-byte terminator, so the description and
    // the text share one encoding byte.
    return "\1eng" + EncodeString(QString(), 1, true) + EncodeString(text, 1, true);
}

// URLs are Latin-1 by definition, and the link is only ever read as such.
QByteArray LinkFrameData(const QString &url) { return QByteArray("\0\0", 2) + url.toLatin1(); }

QByteArray SimpleTextData(const QString &text) { return '\0' + text.toLatin1(); }

QByteArray UserTextFrameData(const QString &description, const QString &text)
{
    // In the Latin-1 form only the description is terminated; the text runs to the end of the
    // frame.
    if (IsLatin1(description) && IsLatin1(text))
        return '\0' + description.toLatin1() + '\0' + text.toLatin1();
    return '\1' + EncodeString(description, 1, true) + EncodeString(text, 1, true);
}

// 2.3 does not know UTF-16BE and UTF-8, so their texts are decoded piece by
// piece and written again in one encoding both versions share.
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
    // A string that ran to the end without a terminator is written back without one, unless
    // `required`.
    const auto takeString = [&](bool required) {
        const qsizetype end = FindTerminator(body, pos, source);
        Piece piece;
        piece.isText = true;
        piece.terminated = required || end >= 0;
        piece.text = DecodeString(body, pos, end < 0 ? body.size() : end, source, order);
        pos = end < 0 ? body.size() : end + TerminatorLength(source);
        pieces.push_back(piece);
    };
    // The first character of `layout` is skipped, and each later one takes a piece. '1' and '3'
    // take that many raw bytes, 'L' takes raw bytes through a NUL, and 'S' takes a terminated
    // string. '*' takes strings to the end, and 'B' takes the raw rest. Unknown characters are
    // passed over.
    for (const char *token = layout + 1; *token; ++token) {
        switch (*token) {
        case '1':
        case '3': {
            const qsizetype count = *token - '0';
            // Too few bytes for a fixed field gives no result, as does an 'L' field without its
            // NUL below.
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
        case 'S': takeString(true); break;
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
    // A single non-Latin-1 text makes every text UTF-16, since a frame has one encoding byte.
    const quint8 target = latin1 ? 0 : 1;
    QByteArray out(1, char(target));
    for (const Piece &piece : pieces)
        out += piece.isText ? EncodeString(piece.text, target, piece.terminated) : piece.raw;
    return out;
}

} // namespace wc::id3v2
