/*
 * Tests TQSHttpParser against a local test server. Each Get…inList call loads a page through
 * InitParser, which skips the fetch while the same address stays loaded, and then fills the
 * caller's list from the page's tags or texts. Include and exclude lists filter the links
 * GetAllHREFinList returns, and ResetParser clears the page and both lists. A page that cannot be
 * fetched makes each call tried return false, with one OnError report, a cleared address and, for
 * the Get calls, an emptied list. ChangeIntoHex and HostOfLink are checked as plain functions at
 * the end.
 */
#include "service/QSHttpParser.h"

#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TestHttpServer;

namespace {

// The links cover host letter case, a repeated host, relative and local addresses, an anchor with
// no href, an empty href, a tag with href twice, and a repeated local link.
const QByteArray kLinksPage = R"(<html><body>
<a href="http://a.example.com/one.htm">One</a>
<a href="http://A.example.com/two.htm">Two</a>
<a href="http://b.example.com/mp3/song.mp3" class=song>Song</a>
<a href="/local/page.htm">Local</a>
<a HREF="mp3/file.mp3">File</a>
<a name="anchor">no link</a>
<a href="">empty</a>
<a href="first.htm" href="second.htm">Twice</a>
<a href="http://b.example.com/one.htm">Again</a>
<a href="/local/page.htm">Local again</a>
</body></html>
)";

// The markers 'Start' and 'End' sit in texts with leading blanks, there is one blank-only item,
// and a text follows the end marker.
const QByteArray kTextPage = "<html><body>\n"
                             "<h1>Charts</h1>\n"
                             "<p>  Start of list</p>\n"
                             "<li>First song</li>\n"
                             "<li>  Second song</li>\n"
                             "<li>   </li>\n"
                             "<p>End of list</p>\n"
                             "<li>After end</li>\n"
                             "</body></html>\n";

class QSHttpParserTest : public ::testing::Test {
protected:
    // Each error report is recorded as 'code:text' so a test can compare the exact sequence of
    // reports.
    QSHttpParserTest()
    {
        server.SetPage("/links", kLinksPage);
        server.SetPage("/text", kTextPage);
        server.SetPage("/tags", R"(<a href="x.htm" class=big>Go</a>)");
        parser.OnError
            = [this](int code, const QString &text) { errors << QStringLiteral("%1:%2").arg(code).arg(text); };
    }
    QString links() const { return server.Url(QStringLiteral("/links")); }

    TestHttpServer server;
    TQSHttpParser parser;
    QStringList errors;
    QStringList list;
};

} // namespace

TEST_F(QSHttpParserTest, TheSamePageIsFetchedOnce)
{
    // The link and text calls on the address already loaded reuse the page in memory, so the
    // server counts one request.
    ASSERT_TRUE(parser.InitParser(links()));
    EXPECT_TRUE(parser.Parsed());
    EXPECT_EQ(parser.LastURL(), links());
    EXPECT_TRUE(parser.GetAllHREFinList(links(), list, true));
    EXPECT_TRUE(parser.GetTEXTinList(links(), list, QString(), QString()));
    EXPECT_EQ(server.RequestCount("/links"), 1);

    // Another page replaces it; coming back fetches again.
    EXPECT_TRUE(parser.InitParser(server.Url(QStringLiteral("/text"))));
    EXPECT_TRUE(parser.InitParser(links()));
    EXPECT_EQ(server.RequestCount("/links"), 2);

    // After a reset the page is fetched again, and the lists are gone.
    parser.AddToInclude(QStringLiteral("x"));
    parser.AddToExclude(QStringLiteral("y"));
    parser.ResetParser();
    EXPECT_FALSE(parser.Parsed());
    EXPECT_TRUE(parser.LastURL().isEmpty());
    EXPECT_TRUE(parser.IncludeList().isEmpty());
    EXPECT_TRUE(parser.ExcludeList().isEmpty());
    EXPECT_TRUE(parser.InitParser(links()));
    EXPECT_EQ(server.RequestCount("/links"), 3);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(QSHttpParserTest, AnUnreachablePageGivesFalseEmptyListsAndNoConnect)
{
    const QString missing = server.Url(QStringLiteral("/missing"));
    using Operation = std::function<bool()>;
    const std::vector<std::pair<const char *, Operation>> operations = {
        {"InitParser", [&] { return parser.InitParser(missing); }},
        {"InitParser with no address", [&] { return parser.InitParser(QString()); }},
        {"GetVALUESinList", [&] { return parser.GetVALUESinList(missing, list, QStringLiteral("href")); }},
        {"GetAllHREFinList", [&] { return parser.GetAllHREFinList(missing, list, false); }},
        {"GetFullHREFinList", [&] { return parser.GetFullHREFinList(missing, list, true); }},
        {"GetHostsHREFinList", [&] { return parser.GetHostsHREFinList(missing, list, true); }},
        {"GetInternHREFinList", [&] { return parser.GetInternHREFinList(missing, list); }},
        {"GetTEXTinList", [&] { return parser.GetTEXTinList(missing, list, QString(), QString()); }},
        {"GetTAGSinList", [&] { return parser.GetTAGSinList(missing, list, QString()); }},
    };
    for (const auto &[name, operation] : operations) {
        SCOPED_TRACE(name);
        // Each operation starts with a good page loaded and a stale line in the list. The checks
        // below then show that a failure drops the old page and empties the list.
        ASSERT_TRUE(parser.InitParser(links())); // a page is there before
        list = QStringList {QStringLiteral("stale")};
        errors.clear();
        EXPECT_FALSE(operation());
        // Only the Get calls take a list, so only for them must the stale line be gone.
        if (QByteArray(name).startsWith("Get")) {
            EXPECT_TRUE(list.isEmpty());
        }
        // Each failing call gives exactly one report, code 1 with 'no connect', and State goes
        // back to 0.
        EXPECT_EQ(errors, QStringList {QStringLiteral("1:no connect")});
        EXPECT_TRUE(parser.LastURL().isEmpty());
        EXPECT_EQ(parser.State(), 0);
    }
    EXPECT_TRUE(parser.IncludeList().isEmpty()); // the temporary "http" went again
    EXPECT_TRUE(parser.ExcludeList().isEmpty());
}

TEST_F(QSHttpParserTest, PicksLinksByHostAndKind)
{
    const QString one = QStringLiteral("http://a.example.com/one.htm");
    const QString two = QStringLiteral("http://A.example.com/two.htm");
    const QString song = QStringLiteral("http://b.example.com/mp3/song.mp3");
    const QString local = QStringLiteral("/local/page.htm");
    const QString file = QStringLiteral("mp3/file.mp3");
    const QString first = QStringLiteral("first.htm");
    const QString again = QStringLiteral("http://b.example.com/one.htm");

    ASSERT_TRUE(parser.GetAllHREFinList(links(), list, true));
    // With repeats allowed, every href comes back in page order, including the second local link.
    // The anchor without href, the empty href and the second href of 'Twice' are left out.
    EXPECT_EQ(list, (QStringList {one, two, song, local, file, first, again, local}));

    // Hosts: a.example.com (either case), b.example.com, "local", "p3", "irst.htm".
    ASSERT_TRUE(parser.GetAllHREFinList(links(), list, false));
    // Without repeats, a link goes when its host, compared ignoring case, was seen before. That
    // removes two, again and the second local link.
    EXPECT_EQ(list, (QStringList {one, song, local, file, first}));

    ASSERT_TRUE(parser.GetFullHREFinList(links(), list, true));
    // Only absolute http links count as full. Whatever the call put into the include list for this
    // is gone again once it returns.
    EXPECT_EQ(list, (QStringList {one, two, song, again}));
    EXPECT_TRUE(parser.IncludeList().isEmpty());

    ASSERT_TRUE(parser.GetHostsHREFinList(links(), list, true));
    // Hosts keep their letter case in the list. Without repeats, A.example.com goes because
    // a.example.com came before it.
    EXPECT_EQ(list, (QStringList {"a.example.com", "A.example.com", "b.example.com", "b.example.com"}));
    ASSERT_TRUE(parser.GetHostsHREFinList(links(), list, false));
    EXPECT_EQ(list, (QStringList {"a.example.com", "b.example.com"}));

    ASSERT_TRUE(parser.GetInternHREFinList(links(), list));
    // The internal links are the ones without http, with repeats kept, and the exclude list is
    // left as it was.
    EXPECT_EQ(list, (QStringList {local, file, first, local}));
    EXPECT_TRUE(parser.ExcludeList().isEmpty());

    // A text that was in a list before stays there.
    parser.AddToInclude(QStringLiteral("http"));
    parser.AddToExclude(QStringLiteral("http"));
    parser.GetFullHREFinList(links(), list, true);
    parser.GetInternHREFinList(links(), list);
    // Because the caller added 'http' first, the calls' own temporary use of the same text does
    // not remove it.
    EXPECT_EQ(parser.IncludeList(), QStringList {QStringLiteral("http")});
    EXPECT_EQ(parser.ExcludeList(), QStringList {QStringLiteral("http")});
}

TEST_F(QSHttpParserTest, IncludeAndExcludeListsFilterValues)
{
    // AddToInclude returns false for a text already listed or an empty one. A link is kept only if
    // it contains every include text and no exclude text. That is why 'example' plus 'one' leaves
    // just the two one.htm links.
    EXPECT_TRUE(parser.AddToInclude(QStringLiteral("example")));
    EXPECT_TRUE(parser.AddToInclude(QStringLiteral("one")));
    EXPECT_FALSE(parser.AddToInclude(QStringLiteral("one")));
    EXPECT_FALSE(parser.AddToInclude(QString()));
    ASSERT_TRUE(parser.GetAllHREFinList(links(), list, true));
    EXPECT_EQ(list, (QStringList {"http://a.example.com/one.htm", "http://b.example.com/one.htm"}));

    EXPECT_TRUE(parser.AddToExclude(QStringLiteral("b.")));
    EXPECT_FALSE(parser.AddToExclude(QStringLiteral("b.")));
    ASSERT_TRUE(parser.GetAllHREFinList(links(), list, true));
    EXPECT_EQ(list, QStringList {"http://a.example.com/one.htm"});

    parser.DelFromInclude(QStringLiteral("one"));
    parser.DelFromInclude(QStringLiteral("not there"));
    ASSERT_TRUE(parser.GetAllHREFinList(links(), list, true));
    EXPECT_EQ(list, (QStringList {"http://a.example.com/one.htm", "http://A.example.com/two.htm"}));

    parser.DelFromExclude(QStringLiteral("b."));
    parser.ClearInclude();
    ASSERT_TRUE(parser.GetAllHREFinList(links(), list, true));
    // With both lists empty again, all eight links come back, since repeats are allowed.
    EXPECT_EQ(list.size(), 8);

    parser.AddToInclude(QStringLiteral("a"));
    parser.AddToExclude(QStringLiteral("b"));
    parser.ClearLists();
    EXPECT_TRUE(parser.IncludeList().isEmpty());
    EXPECT_TRUE(parser.ExcludeList().isEmpty());
}

TEST_F(QSHttpParserTest, ValuesComeFromTheFirstParameterOfTheName)
{
    // Parameter names match ignoring case. Only the first parameter of that name in a tag counts
    // and empty values are left out, while repeated values stay.
    ASSERT_TRUE(parser.GetVALUESinList(links(), list, QStringLiteral("NAME")));
    EXPECT_EQ(list, QStringList {QStringLiteral("anchor")});
    ASSERT_TRUE(parser.GetVALUESinList(links(), list, QStringLiteral("class")));
    EXPECT_EQ(list, QStringList {QStringLiteral("song")});
    ASSERT_TRUE(parser.GetVALUESinList(links(), list, QStringLiteral("hReF")));
    EXPECT_EQ(list.count(QStringLiteral("/local/page.htm")), 2); // duplicates stay
    EXPECT_FALSE(list.contains(QStringLiteral("second.htm")));
    EXPECT_FALSE(list.contains(QString()));
}

TEST_F(QSHttpParserTest, TextRunsBetweenMarkers)
{
    struct Case {
        QString start;
        QString end;
        QStringList texts;
    };
    const QString url = server.Url(QStringLiteral("/text"));
    // Texts are collected from the one after the element containing the start marker up to, not
    // including, the one containing the end marker. An empty start means from the first text, an
    // empty end or an end never found means to the last. A start never found gives nothing, and
    // blank-only texts are left out.
    const std::vector<Case> cases = {
        {QStringLiteral("Start"), QStringLiteral("End"), {"First song", " Second song"}},
        {QString(), QString(), {"Charts", " Start of list", "First song", " Second song", "End of list", "After end"}},
        {QString(), QStringLiteral("Start"), {"Charts"}},
        {QStringLiteral("Second"), QString(), {"End of list", "After end"}}, // leading blanks do not hide a marker
        {QStringLiteral("Start"), QStringLiteral("Nowhere"),
            {"First song", " Second song", "End of list", "After end"}},
        {QStringLiteral("Nowhere"), QString(), {}}, {QStringLiteral("start"), QString(), {}}, // letter case matters
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.start + QStringLiteral("…") + c.end).toStdString());
        EXPECT_TRUE(parser.GetTEXTinList(url, list, c.start, c.end));
        EXPECT_EQ(list, c.texts);
    }
}

TEST_F(QSHttpParserTest, TagDumpIsNumberedByPlaceInThePage)
{
    const QString url = server.Url(QStringLiteral("/tags"));
    ASSERT_TRUE(parser.GetTAGSinList(url, list, QString()));
    // Each element gets a block. A tag prints its name and raw text, then each parameter after
    // '->'. A text prints '-- is not a Tag --' as its name. Every block ends with '--'. Element
    // numbers count from 1 and are right-aligned in three places, while parameter numbers are not
    // padded.
    const QStringList all {
        R"(Tag  (  1) : "A")",
        R"(Text (  1) : "a href="x.htm" class=big")",
        "->",
        R"(Param (1) : "href="x.htm"")",
        R"(Name  : "href")",
        R"(Value : "x.htm")",
        "->",
        R"(Param (2) : "class=big")",
        R"(Name  : "class")",
        R"(Value : "big")",
        "--",
        R"(Tag  (  2) : "-- is not a Tag --")",
        R"(Text (  2) : "Go")",
        "--",
        R"(Tag  (  3) : "/A")",
        R"(Text (  3) : "/a")",
        "--",
    };
    EXPECT_EQ(list, all);

    // With a filter, only the element whose text matches '/a' is dumped, and it keeps its place
    // number 3.
    ASSERT_TRUE(parser.GetTAGSinList(url, list, QStringLiteral("/a")));
    EXPECT_EQ(list, (QStringList {R"(Tag  (  3) : "/A")", R"(Text (  3) : "/a")", "--"}));
}

TEST_F(QSHttpParserTest, ParsesATextOfTheCallersOwn)
{
    // DoParseHttpList tokenizes HttpList without fetching anything. The break between the two
    // lines joins 'y' into the text, which gives three elements: A, y and /A.
    parser.HttpList = QStringList {QStringLiteral("<a href=x>"), QStringLiteral("y</a>")};
    parser.DoParseHttpList();
    EXPECT_TRUE(parser.Parsed());
    ASSERT_EQ(parser.Tokenizer().Count(), 3);
    EXPECT_EQ(parser.Tokenizer().Item(1).Text, QStringLiteral("y"));
}

TEST(QSHttpParserText, ChangeIntoHex)
{
    // Blanks always become '+'. With the second argument true nothing else changes. With false,
    // the non-ASCII letters in these cases become percent-encoded UTF-8 bytes, while '%' and '+'
    // are left as they are.
    const std::vector<std::tuple<QString, bool, QString>> cases = {
        {QStringLiteral("a b  c"), true, QStringLiteral("a+b++c")},
        {QStringLiteral("a b  c"), false, QStringLiteral("a+b++c")},
        {QStringLiteral("Größe Maß"), true, QStringLiteral("Größe+Maß")},
        {QStringLiteral("Größe Maß"), false, QStringLiteral("Gr%C3%B6%C3%9Fe+Ma%C3%9F")},
        {QStringLiteral("ÄäÖöÜüß"), false, QStringLiteral("%C3%84%C3%A4%C3%96%C3%B6%C3%9C%C3%BC%C3%9F")},
        {QStringLiteral("é%+"), false, QStringLiteral("é%+")},
    };
    for (const auto &[text, onlySpaces, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TQSHttpParser::ChangeIntoHex(text, onlySpaces), expected);
    }
}

TEST(QSHttpParserText, HostOfLink)
{
    // For an address with '//', the host is what follows up to the next '/', with the port
    // included. The other cases give the values shown, the same ones the link tests treat as
    // hosts: '/dir/page.htm' gives 'dir', 'page.htm' gives 'age.htm', and one character or an
    // empty text gives nothing.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("http://Host.example/a/b"), QStringLiteral("Host.example")},
        {QStringLiteral("https://host.example:8080"), QStringLiteral("host.example:8080")},
        {QStringLiteral("//cdn.example/x"), QStringLiteral("cdn.example")},
        {QStringLiteral("/dir/page.htm"), QStringLiteral("dir")},
        {QStringLiteral("page.htm"), QStringLiteral("age.htm")},
        {QStringLiteral("x"), QString()},
        {QString(), QString()},
    };
    for (const auto &[link, host] : cases) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_EQ(TQSHttpParser::HostOfLink(link), host);
    }
}
