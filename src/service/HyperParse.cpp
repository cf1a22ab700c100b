#include "service/HyperParse.h"

#include "platform/Windows1252.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLatin1StringView>
#include <QThread>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace wc {

namespace {

// Characters walked between two looks at the clock; small enough that the
// interface never waits much longer than KeepAliveMs, large enough that the
// clock costs nothing measurable.
constexpr qsizetype kCharsPerClockCheck = 4096;

constexpr char16_t kBlank = u' ';

// The Latin-1 entities of HTML 4, in code order from 160 (nbsp) to 255 (yuml).
using namespace Qt::Literals::StringLiterals;
constexpr std::array<QLatin1StringView, 96> kLatin1Entities = {"nbsp"_L1, "iexcl"_L1, "cent"_L1, "pound"_L1,
    "curren"_L1, "yen"_L1, "brvbar"_L1, "sect"_L1, "uml"_L1, "copy"_L1, "ordf"_L1, "laquo"_L1, "not"_L1, "shy"_L1,
    "reg"_L1, "macr"_L1, "deg"_L1, "plusmn"_L1, "sup2"_L1, "sup3"_L1, "acute"_L1, "micro"_L1, "para"_L1, "middot"_L1,
    "cedil"_L1, "sup1"_L1, "ordm"_L1, "raquo"_L1, "frac14"_L1, "frac12"_L1, "frac34"_L1, "iquest"_L1, "Agrave"_L1,
    "Aacute"_L1, "Acirc"_L1, "Atilde"_L1, "Auml"_L1, "Aring"_L1, "AElig"_L1, "Ccedil"_L1, "Egrave"_L1, "Eacute"_L1,
    "Ecirc"_L1, "Euml"_L1, "Igrave"_L1, "Iacute"_L1, "Icirc"_L1, "Iuml"_L1, "ETH"_L1, "Ntilde"_L1, "Ograve"_L1,
    "Oacute"_L1, "Ocirc"_L1, "Otilde"_L1, "Ouml"_L1, "times"_L1, "Oslash"_L1, "Ugrave"_L1, "Uacute"_L1, "Ucirc"_L1,
    "Uuml"_L1, "Yacute"_L1, "THORN"_L1, "szlig"_L1, "agrave"_L1, "aacute"_L1, "acirc"_L1, "atilde"_L1, "auml"_L1,
    "aring"_L1, "aelig"_L1, "ccedil"_L1, "egrave"_L1, "eacute"_L1, "ecirc"_L1, "euml"_L1, "igrave"_L1, "iacute"_L1,
    "icirc"_L1, "iuml"_L1, "eth"_L1, "ntilde"_L1, "ograve"_L1, "oacute"_L1, "ocirc"_L1, "otilde"_L1, "ouml"_L1,
    "divide"_L1, "oslash"_L1, "ugrave"_L1, "uacute"_L1, "ucirc"_L1, "uuml"_L1, "yacute"_L1, "thorn"_L1, "yuml"_L1};

// Entity names are at most six ASCII characters: packed into one number
// (a byte per character) they are found by a binary search.
constexpr qsizetype kLongestEntityName = 6;

template<typename Text> quint64 packedName(Text name)
{
    quint64 key = 0;
    for (qsizetype i = 0; i < name.size(); ++i)
        key = (key << 8) | quint64(name[i].unicode() & 0xFF);
    return key;
}

struct EntityKey {
    quint64 key;
    int code;
    bool operator<(const EntityKey &other) const { return key < other.key; }
};

std::vector<EntityKey> entityKeys()
{
    std::vector<EntityKey> keys = {
        {packedName("quot"_L1), 34}, {packedName("amp"_L1), 38}, {packedName("lt"_L1), 60}, {packedName("gt"_L1), 62}};
    for (std::size_t i = 0; i < kLatin1Entities.size(); ++i)
        keys.push_back({packedName(kLatin1Entities[i]), 160 + int(i)});
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The code a named reference stands for (letter case matters), or -1.
int namedReferenceCode(QStringView name)
{
    if (name.isEmpty() || name.size() > kLongestEntityName)
        return -1;
    for (const QChar c : name) {
        if (c.unicode() >= 128)
            return -1;
    }
    static const std::vector<EntityKey> keys = entityKeys();
    const quint64 key = packedName(name);
    const auto found = std::lower_bound(keys.begin(), keys.end(), EntityKey {key, 0});
    return found != keys.end() && found->key == key ? found->code : -1;
}

// The code of the digits between "&#" and the terminator: decimal, or 'x'/'X'
// and hexadecimal; at most three characters. -1 when they are no such number.
int numericReferenceCode(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 3)
        return -1;
    int base = 10;
    if (digits.front() == u'x' || digits.front() == u'X') {
        base = 16;
        digits = digits.sliced(1);
        if (digits.isEmpty())
            return -1;
    }
    int code = 0;
    for (const QChar c : digits) {
        const int digit = c.isDigit() && c.unicode() < 128             ? c.unicode() - u'0'
            : base == 16 && c.unicode() >= u'a' && c.unicode() <= u'f' ? c.unicode() - u'a' + 10
            : base == 16 && c.unicode() >= u'A' && c.unicode() <= u'F' ? c.unicode() - u'A' + 10
                                                                       : -1;
        if (digit < 0)
            return -1;
        code = code * base + digit;
    }
    return code;
}

// Control codes and the non-breaking space read as a plain blank, so texts
// compare and trim the way they look. Our decision for three-digit codes
// above 255: they stand for the Unicode character of that code, like every
// code below.
QChar referenceCharacter(int code)
{
    if (code <= 31 || code == 160)
        return QChar(kBlank);
    return QChar(char16_t(code));
}

// Decodes the character references of a text element in one left-to-right
// pass: what a reference produces is never read again, so "&amp;uuml;" gives
// "&uuml;". A reference runs from '&' to the next ';' or blank; a numeric one
// ended by a blank takes the blank with it, a named one ended by a blank is
// not a reference. Anything unknown stays as it is, and the scan goes on
// right after its '&', so "&x&amp;" still decodes its second reference.
QString decodeReferences(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype amp = text.indexOf(u'&', from);
        if (amp < 0)
            break;
        out.append(text.sliced(from, amp - from));
        qsizetype end = amp + 1;
        while (end < text.size() && text[end] != u';' && text[end] != kBlank)
            ++end;
        if (end == text.size()) {
            from = amp; // no terminator anywhere further on: the rest stays
            break;
        }
        const QStringView body = text.sliced(amp + 1, end - amp - 1);
        int code = -1;
        if (body.startsWith(u'#'))
            code = numericReferenceCode(body.sliced(1));
        else if (text[end] == u';')
            code = namedReferenceCode(body);
        if (code < 0) {
            out.append(u'&');
            from = amp + 1;
        } else {
            out.append(referenceCharacter(code));
            from = end + 1;
        }
    }
    out.append(text.sliced(from));
    return out;
}

// Pages repeat the same short strings over and over: tag names, attribute
// names, closing tags, class names, blanks between tags. A small
// direct-mapped cache hands out shared copies of them, so most elements
// cost one allocation or none; allocating and later freeing every one of
// them separately would take most of the tokenizer's time. The first string
// of a slot keeps it for the whole run: the repeated ones come early on a
// page, and replacing would mean touching long-unused strings.
class StringPool {
public:
    QString text(QStringView s)
    {
        if (s.isEmpty())
            return QString();
        if (s.size() > kLongest)
            return s.toString();
        QString &slot = m_texts[slotOf(s)];
        if (slot.isNull()) {
            slot = s.toString();
            return slot;
        }
        return QStringView(slot) == s ? slot : s.toString();
    }

    // The name in capitals, as tag names are kept.
    QString upperName(QStringView s)
    {
        if (s.isEmpty() || s.size() > kLongest)
            return s.toString().toUpper();
        Upper &slot = m_upper[slotOf(s)];
        if (slot.key.isNull()) {
            slot.key = s.toString();
            slot.upper = slot.key.toUpper();
            return slot.upper;
        }
        return QStringView(slot.key) == s ? slot.upper : s.toString().toUpper();
    }

private:
    static constexpr std::size_t kSlots = 1024;
    static constexpr qsizetype kLongest = 32;
    struct Upper {
        QString key;
        QString upper;
    };
    // Hashes four characters at a step (the last step overlapping the one
    // before): pooled strings are short, and the general string hash costs
    // more than the lookup saves.
    static std::size_t slotOf(QStringView s)
    {
        const char16_t *p = s.utf16();
        const qsizetype n = s.size();
        quint64 h = quint64(n) * 0x9E3779B97F4A7C15ull;
        quint64 word = 0;
        if (n < 4) {
            for (qsizetype i = 0; i < n; ++i)
                word |= quint64(p[i]) << (16 * i);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        } else {
            for (qsizetype i = 0; i + 4 <= n; i += 4) {
                std::memcpy(&word, p + i, sizeof word);
                h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            }
            std::memcpy(&word, p + n - 4, sizeof word);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        }
        return std::size_t(h >> 40) & (kSlots - 1);
    }

    std::array<QString, kSlots> m_texts;
    std::array<Upper, kSlots> m_upper;
};

// Reads one token of a tag's text from pos: blanks skipped, then characters
// up to a blank or '='; "=" with a double-quoted value runs to the closing
// quote (or the end), "=" with a bare value to the next blank. False when
// only blanks are left.
bool nextToken(QStringView tag, qsizetype &pos, QStringView &token)
{
    const qsizetype n = tag.size();
    while (pos < n && tag[pos] == kBlank)
        ++pos;
    if (pos >= n)
        return false;
    const qsizetype start = pos;
    while (pos < n && tag[pos] != kBlank && tag[pos] != u'=')
        ++pos;
    if (pos < n && tag[pos] == u'=') {
        ++pos;
        if (pos < n && tag[pos] == u'"') {
            ++pos;
            while (pos < n && tag[pos] != u'"')
                ++pos;
            if (pos < n)
                ++pos;
        } else {
            while (pos < n && tag[pos] != kBlank)
                ++pos;
        }
    }
    token = tag.sliced(start, pos - start);
    return true;
}

QString withoutDoubleQuotes(QStringView value, StringPool &pool)
{
    // Mostly the quotes enclose the value and nothing else.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.sliced(1, value.size() - 2);
    if (!value.contains(u'"'))
        return pool.text(value);
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c != u'"')
            out.append(c);
    }
    return out;
}

// Fills in a tag element from its text: the name, then either the comment
// text or one parameter per token.
void parseTag(QStringView tag, THtmlInfo &info, StringPool &pool)
{
    qsizetype pos = 0;
    QStringView token;
    if (!nextToken(tag, pos, token))
        return;
    info.TagName = pool.upperName(token);
    if (info.TagName.startsWith(u"!--")) {
        // The comment text: after "!--" and its blanks, without the last
        // character and the dashes and blanks that close the comment.
        qsizetype from = (pos - token.size()) + 3;
        while (from < tag.size() && tag[from] == kBlank)
            ++from;
        QStringView comment = tag.sliced(from);
        if (!comment.isEmpty())
            comment.chop(1);
        while (!comment.isEmpty() && (comment.back() == kBlank || comment.back() == u'-'))
            comment.chop(1);
        info.Params.push_back(THtmlParameter {comment.toString(), QString(), QString()});
        return;
    }
    QVarLengthArray<QStringView, 16> tokens;
    while (nextToken(tag, pos, token))
        tokens.append(token);
    info.Params.reserve(std::size_t(tokens.size()));
    for (const QStringView t : tokens) {
        THtmlParameter &param = info.Params.emplace_back();
        param.Raw = pool.text(t);
        const qsizetype equals = t.indexOf(u'=');
        if (equals < 0) {
            param.Name = param.Raw;
        } else {
            param.Name = pool.text(t.first(equals));
            param.Value = withoutDoubleQuotes(t.sliced(equals + 1), pool);
        }
    }
}

} // namespace

// The character walk of one Execute(): the current element is collected in
// the tokenizer's buffer and copied out once when it is finished. The buffer
// keeps its capacity from run to run, so a run starts without a large
// allocation (which would make the allocator sort through all the small
// blocks the previous run freed).
class THyperParse::Walker {
public:
    Walker(std::vector<THtmlInfo> &items, std::vector<char16_t> &buffer, int keepAliveMs)
        : m_items(items)
        , m_keepAliveMs(keepAliveMs)
        , m_buffer(buffer)
    {
        const QCoreApplication *app = QCoreApplication::instance();
        m_onUiThread = app && app->thread() == QThread::currentThread();
        m_clock.start();
        if (m_buffer.size() < 1024)
            m_buffer.resize(1024);
    }

    void walk(QStringView text)
    {
        const char16_t *p = text.utf16();
        const char16_t *const end = p + text.size();
        while (p < end) {
            const char16_t *const chunkEnd = end - p > kCharsPerClockCheck ? p + kCharsPerClockCheck : end;
            m_sinceClockCheck += chunkEnd - p;
            p = walkChunk(p, chunkEnd);
            if (m_sinceClockCheck >= kCharsPerClockCheck) {
                m_sinceClockCheck = 0;
                keepInterfaceAlive();
            }
        }
    }

    void finishElement()
    {
        if (m_kind == Kind::None)
            return;
        THtmlInfo &info = nextElement();
        const QStringView text(m_buffer.data(), m_length);
        if (m_kind == Kind::Tag) {
            info.IsTag = true;
            info.Text = m_pool.text(text);
            parseTag(text, info, m_pool);
        } else if (text.contains(u'&')) {
            info.Text = decodeReferences(text);
        } else {
            info.Text = m_pool.text(text);
        }
        m_length = 0;
        m_kind = Kind::None;
    }

    // Drops the elements of the previous run that were not reused.
    void finish()
    {
        finishElement();
        m_items.erase(m_items.begin() + std::ptrdiff_t(m_used), m_items.end());
    }

private:
    enum class Kind { None, Text, Tag };

    // The elements of the previous run are overwritten in place: their
    // parameter lists keep their capacity, and the old strings are let go
    // of while the element is in the cache anyway.
    THtmlInfo &nextElement()
    {
        if (m_used == m_items.size()) {
            ++m_used;
            return m_items.emplace_back();
        }
        THtmlInfo &info = m_items[m_used++];
        info.IsTag = false;
        info.TagName = QString();
        info.Params.clear();
        return info;
    }

    void append(const char16_t *from, qsizetype count)
    {
        const std::size_t needed = std::size_t(m_length + count);
        if (needed > m_buffer.size())
            m_buffer.resize(std::max(needed, 2 * m_buffer.size()));
        std::memcpy(m_buffer.data() + m_length, from, std::size_t(count) * sizeof(char16_t));
        m_length += count;
    }

    const char16_t *walkChunk(const char16_t *p, const char16_t *const end)
    {
        while (p < end) {
            const char16_t c = *p;
            if (c == u'<') {
                if (!m_insideTag) {
                    finishElement();
                    m_kind = Kind::Tag;
                    m_insideTag = true;
                }
                ++p;
            } else if (c == u'>') {
                finishElement();
                m_insideTag = false;
                ++p;
            } else if (m_kind == Kind::None) {
                // Outside any element (hence outside a tag): this character
                // opens a text element; blanks and '!' are not stored.
                if (c >= 21) {
                    m_kind = Kind::Text;
                    if (c > 33)
                        append(p, 1);
                }
                ++p;
            } else if (c < 32) {
                ++p;
            } else {
                const char16_t *const run = p++;
                while (p < end && *p >= 32 && *p != u'<' && *p != u'>')
                    ++p;
                append(run, p - run);
            }
        }
        return p;
    }

    void keepInterfaceAlive()
    {
        if (!m_onUiThread || m_clock.elapsed() < m_keepAliveMs)
            return;
        QCoreApplication::processEvents();
        m_clock.restart();
    }

    std::vector<THtmlInfo> &m_items;
    std::size_t m_used = 0; // elements of this run so far
    const int m_keepAliveMs;
    std::vector<char16_t> &m_buffer; // its size is the capacity in use
    qsizetype m_length = 0;          // characters of the current element
    // A new pool for every run: one kept from an earlier page was measured
    // slower, its strings being long out of the processor's cache.
    StringPool m_pool;
    bool m_onUiThread = false;
    QElapsedTimer m_clock;
    qsizetype m_sinceClockCheck = 0;
    Kind m_kind = Kind::None;
    bool m_insideTag = false;
};

namespace {

// Every element ends at a '<', a '>' or the end of the input, so their count
// (plus one) bounds the number of elements. Reserving that much at once
// spares the element list its repeated growing and copying on a first run.
std::size_t elementBound(QStringView text)
{
    const char16_t *const p = text.utf16();
    std::size_t marks = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        marks += std::size_t(p[i] == u'<') + std::size_t(p[i] == u'>');
    return marks;
}

} // namespace

void THyperParse::Execute()
{
    // Line breaks never start, end or join anything but tokens inside a tag,
    // which the walk does by dropping them; so a loaded file is walked as one
    // text and the given lines one after the other. The lines are held by
    // value: a handler run during the walk may change the caller's list.
    QString fileText;
    QStringList lines;
    if (!FileName.isEmpty()) {
        QFile file(FileName);
        if (file.open(QIODevice::ReadOnly))
            fileText = DecodePageText(file.readAll());
    } else if (Lines) {
        lines = *Lines;
    }

    std::size_t bound = elementBound(fileText) + 1;
    for (const QString &line : std::as_const(lines))
        bound += elementBound(line);
    if (m_items.capacity() < bound)
        m_items.reserve(bound);

    Walker walker(m_items, m_buffer, KeepAliveMs);
    walker.walk(fileText);
    for (const QString &line : std::as_const(lines))
        walker.walk(line);
    walker.finish();
}

const THtmlInfo &THyperParse::Item(int index) const
{
    static const THtmlInfo none;
    if (index < 0 || std::size_t(index) >= m_items.size())
        return none;
    return m_items[std::size_t(index)];
}

QString DecodePageText(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    if (view.isValidUtf8())
        return QString::fromUtf8(view);
    return Windows1252::decode(bytes);
}

QStringList SplitPageLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start).toString());
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start).toString());
    return lines;
}

} // namespace wc
