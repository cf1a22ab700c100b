// Web pages are whatever a server sends. The tokenizer never fails, and:
// walking the page as one text, as a loaded file is walked, gives the same
// elements as walking its lines (line breaks only ever join tokens inside a
// tag, which the walk does by dropping them); a run that reuses the elements
// of an earlier one gives what a fresh run gives; and the page parser's lists
// hold only what their filters let through. The page parser's own run is the
// walk of the lines the others are compared with.
#include "service/HyperParse.h"
#include "service/QSHttpParser.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSet>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace wc;

// The page is given, never fetched.
class PageParser : public TQSHttpParser {
public:
    bool InitParser(const QString &) override { return true; }
};

bool Same(const std::vector<THtmlInfo> &a, const std::vector<THtmlInfo> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].IsTag != b[i].IsTag || a[i].TagName != b[i].TagName || a[i].Text != b[i].Text
            || a[i].Params.size() != b[i].Params.size())
            return false;
        for (std::size_t p = 0; p < a[i].Params.size(); ++p) {
            const THtmlParameter &x = a[i].Params[p];
            const THtmlParameter &y = b[i].Params[p];
            if (x.Raw != y.Raw || x.Name != y.Name || x.Value != y.Value)
                return false;
        }
    }
    return true;
}

void CheckElements(const std::vector<THtmlInfo> &items)
{
    for (const THtmlInfo &item : items) {
        for (const QChar c : item.Text) {
            // Control characters are dropped, character references to
            // them read as blanks.
            if (c.unicode() < 32)
                std::abort();
            if (item.IsTag && (c == u'<' || c == u'>'))
                std::abort();
        }
        if (!item.IsTag && (!item.TagName.isEmpty() || !item.Params.empty()))
            std::abort();
        if (item.IsTag && item.TagName != item.TagName.toUpper())
            std::abort();
    }
}

void CheckLinks(PageParser &parser)
{
    const QString url = QStringLiteral("http://page.example/");
    QStringList list;
    parser.GetAllHREFinList(url, list, true);
    QStringList all = list;
    for (const QString &link : all) {
        if (link.isEmpty() || TQSHttpParser::HostOfLink(link).contains(QLatin1Char('/')))
            std::abort();
    }
    parser.GetAllHREFinList(url, list, false);
    QSet<QString> hosts;
    for (const QString &link : list) {
        const QString host = TQSHttpParser::HostOfLink(link).toCaseFolded();
        if (hosts.contains(host) || !all.contains(link))
            std::abort();
        hosts.insert(host);
    }
    parser.GetFullHREFinList(url, list, true);
    for (const QString &link : list) {
        if (!link.contains(QLatin1String("http")))
            std::abort();
    }
    parser.GetInternHREFinList(url, list);
    for (const QString &link : list) {
        if (link.contains(QLatin1String("http")))
            std::abort();
    }
    if (!parser.IncludeList().isEmpty() || !parser.ExcludeList().isEmpty())
        std::abort(); // the calls take their own filters away again
    parser.GetHostsHREFinList(url, list, false);

    parser.AddToExclude(QStringLiteral("javascript:"));
    parser.AddToInclude(QStringLiteral("."));
    parser.GetVALUESinList(url, list, QStringLiteral("src"));
    for (const QString &value : list) {
        if (value.contains(QLatin1String("javascript:")) || !value.contains(QLatin1Char('.')))
            std::abort();
    }
    parser.ClearLists();

    parser.GetTEXTinList(url, list, QString(), QString());
    parser.GetTEXTinList(url, list, QStringLiteral("Title"), QStringLiteral("End"));
    for (const QString &text : list) {
        if (QStringView(text).trimmed().isEmpty())
            std::abort();
        const QString blanks = TQSHttpParser::ChangeIntoHex(text, true);
        if (blanks.size() != text.size() || blanks.contains(QLatin1Char(' ')))
            std::abort();
        if (TQSHttpParser::ChangeIntoHex(text, false).size() < text.size())
            std::abort();
    }
    parser.GetTAGSinList(url, list, QString());
    parser.GetTAGSinList(url, list, QStringLiteral("a"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static PageParser *parser = new PageParser;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString text = DecodePageText(input);
    const QStringList lines = SplitPageLines(text);
    QString unbroken = text;
    unbroken.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (lines.join(QString()) != unbroken)
        std::abort();

    parser->ResetParser();
    parser->HttpList = lines;
    parser->DoParseHttpList();
    const std::vector<THtmlInfo> &byLines = parser->Tokenizer().Items();
    CheckElements(byLines);

    // A file is walked as one text; reading it is no part of the walk.
    // The tokenizers live from input to input, as the program's do: each run
    // replaces what the one before left.
    static THyperParse asFile;
    static THyperParse reused;
    const QStringList whole {text};
    asFile.Lines = &whole;
    asFile.Execute();
    if (!Same(asFile.Items(), byLines))
        std::abort();

    const QStringList tail = lines.mid(lines.size() / 2);
    reused.Lines = &tail;
    reused.Execute();
    reused.Lines = &lines;
    reused.Execute();
    if (!Same(reused.Items(), byLines))
        std::abort();

    CheckLinks(*parser);
    return 0;
}
