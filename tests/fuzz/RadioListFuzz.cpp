// The service's answers are read as text lines and, when they are a radio
// list, as XML. Whatever comes back, the reading must not fail, and the
// stations it gives, written out again as a radio list, must read back as
// exactly the same stations.
#include "library/QSRadioList.h"
#include "service/ServiceExchange.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace wc;

struct Station {
    QString title;
    QString author;
    QString url;
    bool operator==(const Station &) const = default;
};

QList<Station> Stations(TQSRadioList &list)
{
    QList<Station> stations;
    for (int i = 0; i < list.Count(); ++i) {
        list.Select(i);
        stations.append({list.StationTitle(), list.StationAuthor(), list.StationURL()});
    }
    return stations;
}

// Every character an XML reader might change (line ends and white space in
// attributes, markup) as a character reference, so the text reads back as
// it is.
QString Escaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'')
            out += QStringLiteral("&#%1;").arg(c.unicode());
        else
            out += c;
    }
    return out;
}

QByteArray RadioList(const QList<Station> &stations)
{
    QString out = QStringLiteral("<ASX VERSION=\"3.0\">\r\n");
    for (const Station &station : stations) {
        out += QStringLiteral("<ENTRY><REF HREF=\"%1\"/><AUTHOR>%2</AUTHOR><TITLE>%3</TITLE></ENTRY>\r\n")
                   .arg(Escaped(station.url), Escaped(station.author), Escaped(station.title));
    }
    return (out + QStringLiteral("</ASX>\r\n")).toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = ServiceExchange::AnswerLines(input);
    const ServiceExchange::Answer answer = ServiceExchange::Classify(lines);
    if ((answer == ServiceExchange::Answer::Empty) != lines.isEmpty())
        std::abort();
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('\n')))
            std::abort();
    }

    // Whatever the answer was classified as: the list reader is fed every
    // answer's lines, so it sees far more than the lists that pass.
    TQSRadioList list;
    list.Add(QStringLiteral("left over"), QStringLiteral("from"), QStringLiteral("before"));
    const int count = ServiceExchange::LoadStationList(lines, list);
    if (count != list.Count())
        std::abort();
    const QList<Station> stations = Stations(list);

    TQSRadioList again;
    const QStringList written = ServiceExchange::AnswerLines(RadioList(stations));
    if (ServiceExchange::Classify(written) != ServiceExchange::Answer::RadioList)
        std::abort();
    if (ServiceExchange::LoadStationList(written, again) != count || Stations(again) != stations)
        std::abort();
    return 0;
}
