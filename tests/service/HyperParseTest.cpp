/*
 * Tests the HTML tokenizer THyperParse. Execute reads the Lines list, or the file in FileName when
 * one is set, and cuts the text into tag and text elements that Count and Item read back. Tag
 * elements carry an upper-case name and parameters, each with its raw text, name and value. Text
 * elements have their character references decoded. Each Execute replaces the elements of the run
 * before, KeepAliveMs decides how often pending events get a turn, and the last test checks
 * DecodePageText and SplitPageLines, which turn fetched bytes into lines.
 */
#include "service/HyperParse.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TempDir;

namespace {

// One line per element: "T:NAME [raw|name|value]..." for a tag,
// "X:text" for a text.
QStringList describe(const THyperParse &parser)
{
    QStringList out;
    for (int i = 0; i < parser.Count(); ++i) {
        const THtmlInfo &e = parser.Item(i);
        if (!e.IsTag) {
            out << QStringLiteral("X:") + e.Text;
            continue;
        }
        QString line = QStringLiteral("T:") + e.TagName;
        for (const THtmlParameter &p : e.Params)
            line += QStringLiteral(" [%1|%2|%3]").arg(p.Raw, p.Name, p.Value);
        out << line;
    }
    return out;
}

// Lines holds only the address of the caller's list. That address stays valid because Execute runs
// and finishes inside this call.
QStringList tokenize(const QStringList &lines)
{
    THyperParse parser;
    parser.Lines = &lines;
    parser.Execute();
    return describe(parser);
}

struct TokenCase {
    const char *name;
    QStringList lines;
    QStringList elements;
};

} // namespace

TEST(HyperParse, CutsPagesIntoTagAndTextElements)
{
    // Points shown by the cases: a comment's inner text becomes a single parameter. A line break
    // inside a tag joins the tokens with no blank, so the next token sticks to the value. In src =
    // "p.gif" the '=' stands apart, so src, '=' and the quoted text become three separate
    // parameters with no value. TagName is upper-cased while parameter names keep their case.
    const std::vector<TokenCase> cases = {
        {"anchor with a quoted value holding a blank and a bare value",
            {QStringLiteral(R"(<a href="songs/my song.htm" class=big rel=x>Play</a>)")},
            {QStringLiteral(
                 R"(T:A [href="songs/my song.htm"|href|songs/my song.htm] [class=big|class|big] [rel=x|rel|x])"),
                QStringLiteral("X:Play"), QStringLiteral("T:/A")}},
        {"comment with blanks", {QStringLiteral("<!--  hidden  part -->")}, {QStringLiteral("T:!-- [hidden  part||]")}},
        {"comment without blanks", {QStringLiteral("<!--note-->")}, {QStringLiteral("T:!--NOTE-- [note||]")}},
        {"a line break inside a tag joins the tokens around it",
            {QStringLiteral("<a href=x"), QStringLiteral("class=y>")},
            {QStringLiteral("T:A [href=xclass=y|href|xclass=y]")}},
        {"text across lines is joined without the break", {QStringLiteral("<p>one"), QStringLiteral("two</p>")},
            {QStringLiteral("T:P"), QStringLiteral("X:onetwo"), QStringLiteral("T:/P")}},
        {"a blank or '!' opening a text is not stored", {QStringLiteral("<b>  two</b><i>!bang</i>")},
            {QStringLiteral("T:B"), QStringLiteral("X: two"), QStringLiteral("T:/B"), QStringLiteral("T:I"),
                QStringLiteral("X:bang"), QStringLiteral("T:/I")}},
        {"a lone blank between tags is an empty text element", {QStringLiteral("<b> </b>")},
            {QStringLiteral("T:B"), QStringLiteral("X:"), QStringLiteral("T:/B")}},
        {"line breaks and tabs between tags start nothing", {QStringLiteral("<p>"), QStringLiteral("\t</p>")},
            {QStringLiteral("T:P"), QStringLiteral("T:/P")}},
        {"control characters inside a text are dropped",
            {QStringLiteral("a\tb\x01"
                            "c")},
            {QStringLiteral("X:abc")}},
        {"a stray '>' ends a text", {QStringLiteral("a>b")}, {QStringLiteral("X:a"), QStringLiteral("X:b")}},
        {"a '<' inside a tag is dropped", {QStringLiteral("<a <b>")}, {QStringLiteral("T:A [b|b|]")}},
        {"an unclosed tag and quote run to the end", {QStringLiteral(R"(<a href="x y)")},
            {QStringLiteral(R"(T:A [href="x y|href|x y])")}},
        {"'=' and quotes outside a value", {QStringLiteral(R"(<img alt="a=b" src = "p.gif" checked>)")},
            {QStringLiteral(R"(T:IMG [alt="a=b"|alt|a=b] [src|src|] [=||] ["p.gif"|"p.gif"|] [checked|checked|])")}},
        {"references inside tags stay", {QStringLiteral(R"(<a title="&amp;">)")},
            {QStringLiteral(R"(T:A [title="&amp;"|title|&amp;])")}},
        {"an empty tag has no name", {QStringLiteral("<>x")}, {QStringLiteral("T:"), QStringLiteral("X:x")}},
        {"no lines, no elements", {}, {}},
    };
    // SCOPED_TRACE puts the case name on a failure, since every case shares the same EXPECT_EQ.
    for (const TokenCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokenize(c.lines), c.elements);
    }
}

TEST(HyperParse, TagTextIsWhatStoodBetweenTheBrackets)
{
    // Text keeps the letter case and quotes of what stood between the brackets, and the parameter
    // name keeps its case too, even though TagName is upper-cased.
    const QStringList lines {QStringLiteral(R"(<A HREF="x">)")};
    THyperParse parser;
    parser.Lines = &lines;
    parser.Execute();
    ASSERT_EQ(parser.Count(), 1);
    EXPECT_TRUE(parser.Item(0).IsTag);
    EXPECT_EQ(parser.Item(0).Text, QStringLiteral(R"(A HREF="x")"));
    EXPECT_EQ(parser.Item(0).Params.at(0).Name, QStringLiteral("HREF"));
}

TEST(HyperParse, DecodesCharacterReferencesOfTextsInOnePass)
{
    // References are decoded in a single pass, so '&amp;uuml;' yields '&uuml;', which is not read
    // again. Decimal references of up to three digits are decoded, four digits stay, and tab and
    // zero become a blank. Named references match only in the case shown and need a ';'. A blank
    // directly after a numeric reference is consumed with it.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("&uuml;"), QStringLiteral("ü")}, {QStringLiteral("&#252;"), QStringLiteral("ü")},
        {QStringLiteral("&#xFC;&#XfC;"), QStringLiteral("üü")},
        {QStringLiteral("&Uuml;&UUML;"), QStringLiteral("Ü&UUML;")},             // names are case-sensitive
        {QStringLiteral("&yuml;&iexcl;&AElig;&szlig;"), QStringLiteral("ÿ¡Æß")}, // ends and middle of the table
        {QStringLiteral("&lt;b&gt; &quot;q&quot;"), QStringLiteral("<b> \"q\"")},
        {QStringLiteral("&amp;uuml;"), QStringLiteral("&uuml;")}, // what a reference yields is not read again
        {QStringLiteral("&#1234;"), QStringLiteral("&#1234;")},   // four digits stay
        {QStringLiteral("&#x100;"), QStringLiteral("&#x100;")},
        {QStringLiteral("x&nbsp;y&#160;z"), QStringLiteral("x y z")},
        {QStringLiteral("&#9;x&#0;"), QStringLiteral(" x ")}, {QStringLiteral("&#128;"), QString(QChar(0x80))},
        {QStringLiteral("&#937;"), QStringLiteral("Ω")},        // three digits above 255: the Unicode character
        {QStringLiteral("&#252 x"), QStringLiteral("üx")},      // a blank ending a numeric reference goes with it
        {QStringLiteral("&uuml x"), QStringLiteral("&uuml x")}, // a named one ended by a blank is none
        {QStringLiteral("AT&T, a & b"), QStringLiteral("AT&T, a & b")},
        {QStringLiteral("&x&amp;"), QStringLiteral("&x&")},
        {QStringLiteral("&#;&#x;&#1a;"), QStringLiteral("&#;&#x;&#1a;")},
        {QStringLiteral("tail &amp"), QStringLiteral("tail &amp")}, // no terminator
    };
    // Each input is a single line of plain text, so the only expected element is one X: line.
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(tokenize({input}), QStringList {QStringLiteral("X:") + expected});
    }
}

TEST(HyperParse, ReadsFilesAsUtf8OrWindows1252)
{
    TempDir dir;
    const QStringList ignored {QStringLiteral("<ignored>")};
    // Both files hold the same page: one is UTF-8 with a byte order mark and CR LF endings, the
    // other Windows-1252 with LF. Each must give the same three elements, so the mark, the CR and
    // the line break inside the text all vanish.
    const std::vector<std::pair<QByteArray, const char *>> files = {
        {QByteArray("\xEF\xBB\xBF<p>Gr\xC3\xBC\xC3\x9F\r\ne</p>\r\n"), "UTF-8 with byte order mark and CR LF"},
        {QByteArray("<p>Gr\xFC\xDF\ne</p>"), "Windows-1252"},
    };
    for (const auto &[bytes, name] : files) {
        SCOPED_TRACE(name);
        THyperParse parser;
        parser.Lines = &ignored; // the file takes precedence
        parser.FileName = dir.write(QStringLiteral("page.htm"), bytes);
        parser.Execute();
        EXPECT_EQ(
            describe(parser), (QStringList {QStringLiteral("T:P"), QStringLiteral("X:Grüße"), QStringLiteral("T:/P")}));
    }

    THyperParse missing;
    // A file that does not exist gives no elements rather than an error.
    missing.FileName = dir.file(QStringLiteral("none.htm"));
    missing.Execute();
    EXPECT_EQ(missing.Count(), 0);
}

TEST(HyperParse, ExecuteReplacesThePreviousElements)
{
    // Running Execute twice on the same lines gives four elements, not eight: the A tag, the text
    // b, /A and BR.
    QStringList lines {QStringLiteral("<a href=x class=y>b</a><br>")};
    THyperParse parser;
    parser.Lines = &lines;
    parser.Execute();
    parser.Execute();
    EXPECT_EQ(parser.Count(), 4);

    // Fewer elements, tags where texts were and the other way round: nothing
    // of the earlier page may show through.
    lines = QStringList {QStringLiteral("<p>plain")};
    parser.Execute();
    EXPECT_EQ(describe(parser), (QStringList {QStringLiteral("T:P"), QStringLiteral("X:plain")}));
    EXPECT_TRUE(parser.Item(1).TagName.isEmpty());
    EXPECT_TRUE(parser.Item(1).Params.empty());

    // Out of range: an empty text element, not a crash.
    EXPECT_FALSE(parser.Item(2).IsTag);
    EXPECT_TRUE(parser.Item(-1).Text.isEmpty());
    EXPECT_TRUE(parser.Item(2).Params.empty());

    // Clearing the lines and running again leaves no elements at all.
    lines.clear();
    parser.Execute();
    EXPECT_EQ(parser.Count(), 0);
}

// The interface gets a turn while a long page is tokenized, but only at
// coarse intervals, not for every character.
TEST(HyperParse, ProcessesPendingEventsOnlyAtIntervals)
{
    // The page has 2000 lines of three elements each. With KeepAliveMs 0, the zero-delay call
    // queued before Execute must run during it. With 60000 it must still be waiting when Execute
    // returns.
    const QStringList lines(2000, QStringLiteral("<td class=x>cell &amp; more</td>"));
    for (const auto &[keepAliveMs, expectTurn] : {std::pair {0, true}, std::pair {60000, false}}) {
        SCOPED_TRACE(keepAliveMs);
        bool ran = false;
        // The call is queued before Execute and nothing else here processes events, so ran becomes
        // true only if Execute itself gives pending events a turn.
        QTimer::singleShot(0, qApp, [&ran] { ran = true; });
        THyperParse parser;
        parser.Lines = &lines;
        parser.KeepAliveMs = keepAliveMs;
        parser.Execute();
        EXPECT_EQ(ran, expectTurn);
        EXPECT_EQ(parser.Count(), 2000 * 3);
        QCoreApplication::processEvents(); // let a pending call run before the next round
    }
}

TEST(PageText, DecodesAndSplitsLines)
{
    // Valid UTF-8 decodes as UTF-8, bytes that are not valid UTF-8 decode as Windows-1252, and a
    // leading byte order mark is dropped.
    EXPECT_EQ(DecodePageText("Gr\xC3\xBC\xC3\x9F"), QStringLiteral("Grüß"));
    EXPECT_EQ(DecodePageText("\x80 Gr\xFC\xDF"), QStringLiteral("€ Grüß"));
    EXPECT_EQ(DecodePageText("\xEF\xBB\xBFx"), QStringLiteral("x"));

    // CR LF, LF and a lone CR each end a line. A final break adds no empty line, two breaks in a
    // row give an empty one, and an empty text gives no lines at all.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("a\r\nb\nc\rd"), {"a", "b", "c", "d"}},
        {QStringLiteral("a\n"), {"a"}},
        {QStringLiteral("a\r\n\r\nb\r"), {"a", "", "b"}},
        {QStringLiteral("\n\n"), {"", ""}},
        {QString(), {}},
    };
    for (const auto &[text, lines] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(SplitPageLines(text), lines);
    }
}
