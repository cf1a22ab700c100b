#include "service/ServiceExchange.h"

#include "library/QSRadioList.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <optional>

namespace wc::ServiceExchange {

namespace {

// One ENTRY's station fields as read from its child elements.
struct EntryFields {
    std::optional<QString> href;
    std::optional<QString> author;
    std::optional<QString> title;
    bool Complete() const { return href && author && title; }
};

// Reads the children of the current element (the reader stands on its start)
// and fills what an ENTRY carries; false on a parse failure.
bool readEntry(QXmlStreamReader &xml, EntryFields &fields)
{
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("REF")) {
            if (xml.attributes().hasAttribute(QStringLiteral("HREF")))
                fields.href = xml.attributes().value(QStringLiteral("HREF")).toString();
            xml.skipCurrentElement();
        } else if (name == QLatin1String("AUTHOR")) {
            fields.author = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("TITLE")) {
            fields.title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else {
            xml.skipCurrentElement();
        }
    }
    return !xml.hasError();
}

} // namespace

QStringList AnswerLines(const QByteArray &bytes)
{
    // Checked whole first, as every byte decoder here does: a decoder keeping
    // state takes a sequence cut off at the end for the start of more input
    // and reports no error for it.
    if (bytes.isEmpty() || !QByteArrayView(bytes).isValidUtf8())
        return {};
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

Answer Classify(const QStringList &lines)
{
    if (lines.isEmpty())
        return Answer::Empty;
    const QString &first = lines.first();
    if (first.startsWith(QLatin1String("<ASX VERSION=\"3.0\">")))
        return Answer::RadioList;
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("Name : ")))
            return Answer::SignedIn;
    }
    if (first.startsWith(QLatin1String("not authenticated")))
        return Answer::NotAuthenticated;
    return Answer::Other;
}

int LoadStationList(const QStringList &lines, TQSRadioList &stations)
{
    stations.Clear();
    QXmlStreamReader xml(lines.join(QLatin1Char('\n')));
    if (!xml.readNextStartElement())
        return 0;
    // The walk begins at the root's first ENTRY; whatever follows it is taken
    // as an entry too, whatever its name, until one lacks a field.
    bool walking = false;
    while (xml.readNextStartElement()) {
        if (!walking && xml.name() != QLatin1String("ENTRY")) {
            xml.skipCurrentElement();
            continue;
        }
        walking = true;
        EntryFields fields;
        if (!readEntry(xml, fields) || !fields.Complete())
            break;
        stations.Add(*fields.title, *fields.author, *fields.href);
    }
    return stations.Count();
}

bool WishListEmpty(const QString &pageSource) { return !pageSource.contains(QLatin1String("GridViewWishlist_")); }

} // namespace wc::ServiceExchange
