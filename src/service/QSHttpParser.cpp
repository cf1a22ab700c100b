/*
 * Answers the page queries of a fetch-once parser. InitParser fetches the page into HttpList
 * through the inherited GetUrl and tokenizes it once into m_tokenizer. Every Get…inList method
 * then reads the tokenizer's items. Attribute values go through the include and exclude lists in
 * passesLists. The HREF variants are layered: Full, Hosts and Intern add a temporary list entry or
 * a host mapping around GetAllHREFinList, which itself builds on GetVALUESinList.
 */
#include "service/QSHttpParser.h"

#include <QSet>

namespace wc {

namespace {

const QString kHttp = QStringLiteral("http");
const QString kHref = QStringLiteral("HREF");

// Shared by both Add methods, so neither list ever holds an empty text or the same text twice.
bool addOnce(QStringList &list, const QString &text)
{
    if (text.isEmpty() || list.contains(text))
        return false;
    list.append(text);
    return true;
}

QStringView withoutLeadingBlanks(QStringView text)
{
    qsizetype i = 0;
    // Only plain spaces are skipped; a tab or line break before the text still counts when the
    // marker is matched.
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.sliced(i);
}

QString quoted(const QString &value) { return QLatin1Char('"') + value + QLatin1Char('"'); }

} // namespace

TQSHttpParser::TQSHttpParser(QNetworkAccessManager *network, QObject *parent)
    : TQSHttp(network, parent)
{
}

TQSHttpParser::~TQSHttpParser() = default;

bool TQSHttpParser::AddToExclude(const QString &text) { return addOnce(m_exclude, text); }
bool TQSHttpParser::AddToInclude(const QString &text) { return addOnce(m_include, text); }
void TQSHttpParser::DelFromExclude(const QString &text) { m_exclude.removeAll(text); }
void TQSHttpParser::DelFromInclude(const QString &text) { m_include.removeAll(text); }
void TQSHttpParser::ClearExclude() { m_exclude.clear(); }
void TQSHttpParser::ClearInclude() { m_include.clear(); }

void TQSHttpParser::ClearLists()
{
    ClearExclude();
    ClearInclude();
}

bool TQSHttpParser::InitParser(const QString &url)
{
    bool ok = false;
    if (!url.isEmpty()) {
        // A new address drops the parsed state before fetching. A failed fetch therefore leaves
        // m_parsed false, and the next call parses again.
        if (url != m_lastUrl) {
            m_parsed = false;
            ok = GetUrl(url);
        } else {
            // The same address is not fetched again, so HttpList lines the caller filled in count
            // as the page.
            ok = !HttpList.isEmpty();
        }
    }
    if (!ok) {
        // Clearing the address on failure makes the next call with the same url fetch again
        // instead of trusting HttpList.
        m_lastUrl.clear();
        if (OnError)
            OnError(1, QStringLiteral("no connect"));
        return false;
    }
    m_lastUrl = url;
    // Tokenizing happens once per page, so repeated queries on the same address reuse
    // m_tokenizer's items.
    if (!m_parsed)
        DoParseHttpList();
    return true;
}

void TQSHttpParser::ResetParser()
{
    m_parsed = false;
    m_lastUrl.clear();
    ClearLists();
}

void TQSHttpParser::DoParseHttpList()
{
    m_tokenizer.FileName.clear();
    m_tokenizer.Lines = &HttpList;
    m_tokenizer.Execute();
    m_parsed = true;
}

bool TQSHttpParser::passesLists(const QString &value) const
{
    if (value.isEmpty())
        return false;
    for (const QString &text : m_include) {
        if (!value.contains(text))
            return false;
    }
    for (const QString &text : m_exclude) {
        if (value.contains(text))
            return false;
    }
    return true;
}

void TQSHttpParser::collectValues(QStringList &list, const QString &filter) const
{
    for (const THtmlInfo &element : m_tokenizer.Items()) {
        for (const THtmlParameter &param : element.Params) {
            if (param.Name.compare(filter, Qt::CaseInsensitive) != 0)
                continue;
            if (passesLists(param.Value))
                list.append(param.Value);
            // Only the element's first parameter with that name is looked at; if it fails the
            // lists, later ones of the same name are not tried.
            break;
        }
    }
}

bool TQSHttpParser::GetVALUESinList(const QString &url, QStringList &list, const QString &filter)
{
    list.clear();
    if (!InitParser(url))
        return false;
    collectValues(list, filter);
    return true;
}

bool TQSHttpParser::GetAllHREFinList(const QString &url, QStringList &list, bool sameHosts)
{
    list.clear();
    QStringList links;
    // When the page is missing, links stays empty, so list stays empty and false is returned.
    const bool ok = GetVALUESinList(url, links, kHref);
    QSet<QString> hostsTaken;
    for (const QString &link : links) {
        if (!sameHosts) {
            const QString host = HostOfLink(link).toCaseFolded();
            if (hostsTaken.contains(host))
                continue;
            hostsTaken.insert(host);
        }
        list.append(link);
    }
    return ok;
}

bool TQSHttpParser::GetFullHREFinList(const QString &url, QStringList &list, bool sameHosts)
{
    // The temporary entry is removed only when this call added it, so an "http" the caller put in
    // the include list stays.
    const bool added = AddToInclude(kHttp);
    const bool ok = GetAllHREFinList(url, list, sameHosts);
    if (added)
        DelFromInclude(kHttp);
    return ok;
}

bool TQSHttpParser::GetHostsHREFinList(const QString &url, QStringList &list, bool sameHosts)
{
    const bool ok = GetFullHREFinList(url, list, sameHosts);
    for (QString &link : list)
        link = HostOfLink(link);
    return ok;
}

bool TQSHttpParser::GetInternHREFinList(const QString &url, QStringList &list)
{
    const bool added = AddToExclude(kHttp);
    const bool ok = GetAllHREFinList(url, list, true);
    if (added)
        DelFromExclude(kHttp);
    return ok;
}

bool TQSHttpParser::GetTEXTinList(
    const QString &url, QStringList &list, const QString &startText, const QString &endText)
{
    list.clear();
    if (!InitParser(url))
        return false;
    // With an empty startText collecting starts at once; otherwise the element that holds the
    // start marker is consumed by the continue and not listed.
    bool collecting = startText.isEmpty();
    for (const THtmlInfo &element : m_tokenizer.Items()) {
        // Blank text elements are skipped before the marker tests, so they can neither start nor
        // end the run.
        if (element.IsTag || QStringView(element.Text).trimmed().isEmpty())
            continue;
        const QStringView text = withoutLeadingBlanks(element.Text);
        if (!collecting) {
            collecting = text.startsWith(startText);
            continue;
        }
        if (!endText.isEmpty() && text.startsWith(endText))
            break;
        list.append(element.Text);
    }
    return true;
}

bool TQSHttpParser::GetTAGSinList(const QString &url, QStringList &list, const QString &filter)
{
    list.clear();
    if (!InitParser(url))
        return false; // InitParser has already forgotten the address
    const std::vector<THtmlInfo> &items = m_tokenizer.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const THtmlInfo &element = items[i];
        if (!filter.isEmpty() && element.TagName.compare(filter, Qt::CaseInsensitive) != 0)
            continue;
        // The number is the element's position among all items, not among those listed, so a
        // filtered dump shows gaps such as 3, 7, 12.
        const int number = int(i) + 1;
        // %3d pads to width three: element 7 prints as "Tag  (  7) : ".
        list.append(QString::asprintf("Tag  (%3d) : ", number)
            + quoted(element.IsTag ? element.TagName : QStringLiteral("-- is not a Tag --")));
        list.append(QString::asprintf("Text (%3d) : ", number) + quoted(element.Text));
        for (std::size_t p = 0; p < element.Params.size(); ++p) {
            const THtmlParameter &param = element.Params[p];
            list.append(QStringLiteral("->"));
            list.append(QString::asprintf("Param (%d) : ", int(p) + 1) + quoted(param.Raw));
            list.append(QStringLiteral("Name  : ") + quoted(param.Name));
            list.append(QStringLiteral("Value : ") + quoted(param.Value));
        }
        list.append(QStringLiteral("--"));
    }
    return true;
}

QString TQSHttpParser::ChangeIntoHex(const QString &text, bool onlySpaces)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (const QChar c : text) {
        // Spaces become '+' before onlySpaces is checked, so this happens in both modes.
        if (c == u' ') {
            out.append(u'+');
            continue;
        }
        if (!onlySpaces) {
            switch (c.unicode()) {
            case u'Ä': out.append(u"%C3%84"); continue;
            case u'ä': out.append(u"%C3%A4"); continue;
            case u'Ö': out.append(u"%C3%96"); continue;
            case u'ö': out.append(u"%C3%B6"); continue;
            case u'Ü': out.append(u"%C3%9C"); continue;
            case u'ü': out.append(u"%C3%BC"); continue;
            case u'ß': out.append(u"%C3%9F"); continue;
            default: break;
            }
        }
        out.append(c);
    }
    return out;
}

QString TQSHttpParser::HostOfLink(const QString &link)
{
    const qsizetype slashes = link.indexOf(QStringLiteral("//"));
    const qsizetype from = slashes >= 0 ? slashes + 2 : 1;
    // An empty or one-character link, or one ending right after "//", has no host and gives an
    // empty string.
    if (from >= link.size())
        return {};
    const qsizetype end = link.indexOf(u'/', from);
    return link.mid(from, end < 0 ? -1 : end - from);
}

} // namespace wc
