/*
 * Reads message tables from XML files and formats message texts. loadFile streams the file and
 * passes each entry to setValue. setValue keeps names in the order they first appear and stores
 * values under a lower-case key, which is also how contains and value look them up. FormatMessage
 * reads a format string once and replaces each placeholder with the next argument, formatted by
 * formatOne.
 */
#include "config/MessageTable.h"

#include <QFile>
#include <QXmlStreamReader>

namespace wc {

namespace {

QString decodeLineBreaks(QString text)
{
    text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    return text;
}

QString formatOne(QChar type, const QVariant &argument, int precision)
{
    // Default precisions are 2 decimals for 'f' and 6 for 'e' and 'g'. For 's', a precision cuts
    // the text, so "%.3s" of "abcdef" gives "abc".
    switch (type.toLatin1()) {
    case 'd':
    case 'u': return QString::number(argument.toLongLong());
    case 'x': return QString::number(argument.toLongLong(), 16);
    case 'X': return QString::number(argument.toLongLong(), 16).toUpper();
    case 'f': return QString::number(argument.toDouble(), 'f', precision < 0 ? 2 : precision);
    case 'e': return QString::number(argument.toDouble(), 'e', precision < 0 ? 6 : precision);
    case 'g': return QString::number(argument.toDouble(), 'g', precision < 0 ? 6 : precision);
    default: {
        const QString text = argument.toString();
        return precision >= 0 ? text.left(precision) : text;
    }
    }
}

} // namespace

bool MessageTable::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    // depth counts the open elements: 1 is the root and 2 its children. Only those children are
    // entries, so a Name on the root or on a deeper element is ignored.
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto attributes = xml.attributes();
            if (depth == 2 && attributes.hasAttribute(QLatin1String("Name"))) {
                const QString name = attributes.value(QLatin1String("Name")).toString().trimmed();
                // A missing Value attribute reads as empty, so the name is still stored, with an
                // empty text.
                const QString value = decodeLineBreaks(attributes.value(QLatin1String("Value")).toString().trimmed());
                if (!name.isEmpty())
                    setValue(name, value);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Entries read before a parse error stay in the table; the result only tells whether the whole
    // document parsed.
    return !xml.hasError();
}

bool MessageTable::contains(const QString &name) const { return m_values.contains(name.toLower()); }

QString MessageTable::value(const QString &name, const QString &fallback) const
{
    const auto it = m_values.constFind(name.toLower());
    return it == m_values.cend() ? fallback : *it;
}

void MessageTable::setValue(const QString &name, const QString &value)
{
    const QString key = name.toLower();
    // The first spelling of a name stays in m_names. After "Hello" and then "HELLO", names() still
    // holds "Hello", but the value is the later one.
    if (!m_values.contains(key))
        m_names.append(name);
    m_values.insert(key, value);
}

QString FormatMessage(const QString &format, const QVariantList &arguments)
{
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0;
    for (qsizetype pos = 0; pos < format.size(); ++pos) {
        const QChar ch = format.at(pos);
        // A '%' that is the last character is copied as it stands.
        if (ch != QLatin1Char('%') || pos + 1 >= format.size()) {
            out += ch;
            continue;
        }
        if (format.at(pos + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++pos;
            continue;
        }
        qsizetype end = pos + 1;
        const bool leftAlign = format.at(end) == QLatin1Char('-');
        if (leftAlign)
            ++end;
        int width = 0;
        while (end < format.size() && format.at(end).isDigit())
            width = width * 10 + format.at(end++).digitValue();
        int precision = -1;
        if (end < format.size() && format.at(end) == QLatin1Char('.')) {
            precision = 0;
            ++end;
            while (end < format.size() && format.at(end).isDigit())
                precision = precision * 10 + format.at(end++).digitValue();
        }
        // On an unknown type letter, or when the arguments have run out, only the '%' is copied
        // and pos is not advanced. The rest of the placeholder then follows as plain text, so "%d"
        // with no arguments stays "%d".
        if (end >= format.size() || !QStringLiteral("sduxXfeg").contains(format.at(end)) || next >= arguments.size()) {
            out += ch;
            continue;
        }
        QString piece = formatOne(format.at(end), arguments.at(next++), precision);
        // Width only pads and never cuts: "%-5.2f" of 3.14159 gives "3.14 ", and "%5s" of "ab"
        // gives "   ab".
        if (piece.size() < width)
            piece = leftAlign ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        pos = end;
    }
    return out;
}

} // namespace wc
