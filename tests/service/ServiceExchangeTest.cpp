/*
 * Tests the service layer in two parts. Pure helpers come first: ServiceExchange splits answers
 * into lines, classifies them, reads ASX station lists and checks wish-list pages, and
 * ServiceSession builds password digests, encoded login names and request URLs. Then come the
 * network parts: TServiceDownload fetches asynchronously, with callbacks, a header pause, a time
 * limit and Cancel, and the shared cookie jar passes cookies between service answers and browsers.
 * The helper tests need no network, while the download tests use a local TestHttpServer and pump
 * the Qt event loop, directly or through WaitUntil, until OnComplete fires.
 */
#include "service/ServiceExchange.h"
#include "library/QSRadioList.h"
#include "service/ServiceDownload.h"
#include "service/ServiceNetwork.h"
#include "service/ServiceSession.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QThread>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TestHttpServer;
using wc::test::WaitUntil;
using Answer = ServiceExchange::Answer;

namespace {

// Routes the test text through AnswerLines, so the same splitting and decoding is applied as for
// real answers.
QStringList lines(const char *text) { return ServiceExchange::AnswerLines(QByteArray(text)); }

} // namespace

TEST(ServiceAnswers, Classification)
{
    // An ASX tag counts only at the very start, and even a leading blank makes the answer Other.
    // "Name : " marks a signed-in page wherever it appears, even after a not-authenticated line.
    // The not-authenticated phrase matches only in lower case. Bytes that are not valid UTF-8 turn
    // the whole answer into Empty, like an empty body.
    const struct {
        const char *text;
        Answer answer;
    } cases[] = {
        {"<ASX VERSION=\"3.0\">\r\n</ASX>", Answer::RadioList},
        {"\xEF\xBB\xBF<ASX VERSION=\"3.0\">\n</ASX>", Answer::Other}, // a byte order mark first
        {" <ASX VERSION=\"3.0\">\n</ASX>", Answer::Other},
        {"<html><b>Name : demo</b></html>", Answer::SignedIn},
        {"not authenticated\r\nbut Name : appears later", Answer::SignedIn},
        {"not authenticated, please sign in\r\n", Answer::NotAuthenticated},
        {"Not Authenticated", Answer::Other},
        {"<html>maintenance</html>", Answer::Other},
        {"", Answer::Empty},
        {"Name : J\xFCrgen", Answer::Empty}, // Latin-1, not UTF-8: ignored
        {"Name : Jos\xE9", Answer::Empty},   // cut off like a UTF-8 sequence at the end: still no UTF-8
        {"<html>Name : x</html>\xE2\x82", Answer::Empty},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServiceExchange::Classify(lines(c.text)), c.answer) << c.text;
}

TEST(ServiceAnswers, RadioListWalk)
{
    // Fields are taken by name inside each entry in any order, and entities such as &amp; are
    // decoded. The walk stops at the first entry lacking AUTHOR, and a parse error keeps the
    // entries read before it.
    const struct {
        const char *name;
        const char *asx;
        QStringList stations; // "author|title|url"
    } cases[] = {
        {"three entries in document order",
            "<ASX VERSION=\"3.0\">\n"
            "<ENTRY><REF HREF=\"http://a/1.mp3\"/><AUTHOR>A</AUTHOR><TITLE>One</TITLE></ENTRY>\n"
            "<ENTRY><TITLE>Two</TITLE><AUTHOR>B &amp; C</AUTHOR><REF HREF=\"http://b/2.mp3\"/></ENTRY>\n"
            "<ENTRY><REF HREF=\"http://c/3.mp3\"/><AUTHOR>Ö</AUTHOR><TITLE>Drei</TITLE></ENTRY>\n"
            "</ASX>",
            {"A|One|http://a/1.mp3", "B & C|Two|http://b/2.mp3", "Ö|Drei|http://c/3.mp3"}},
        {"no entry", "<ASX VERSION=\"3.0\">\n<TITLE>x</TITLE>\n</ASX>", {}},
        {"an entry without AUTHOR ends the walk",
            "<ASX VERSION=\"3.0\">\n"
            "<ENTRY><REF HREF=\"http://a/1.mp3\"/><AUTHOR>A</AUTHOR><TITLE>One</TITLE></ENTRY>\n"
            "<ENTRY><REF HREF=\"http://b/2.mp3\"/><TITLE>Two</TITLE></ENTRY>\n"
            "<ENTRY><REF HREF=\"http://c/3.mp3\"/><AUTHOR>C</AUTHOR><TITLE>Three</TITLE></ENTRY>\n"
            "</ASX>",
            {"A|One|http://a/1.mp3"}},
        {"the walk starts at the first ENTRY and takes its siblings whatever their names",
            "<ASX VERSION=\"3.0\"><TITLE>List</TITLE>"
            "<ENTRY><REF HREF=\"u1\"/><AUTHOR>A</AUTHOR><TITLE>1</TITLE></ENTRY>"
            "<OTHER><REF HREF=\"u2\"/><AUTHOR>B</AUTHOR><TITLE>2</TITLE></OTHER></ASX>",
            {"A|1|u1", "B|2|u2"}},
        {"broken XML keeps what was read",
            "<ASX VERSION=\"3.0\">\n"
            "<ENTRY><REF HREF=\"u1\"/><AUTHOR>A</AUTHOR><TITLE>1</TITLE></ENTRY>\n"
            "<ENTRY><REF HREF=\"u2\"><AUTHOR>B</AUTHOR>\n",
            {"A|1|u1"}},
        {"garbage", "<ASX VERSION=\"3.0\">&&<<", {}},
    };
    for (const auto &c : cases) {
        // The "old" station must be gone in every case, which shows that LoadStationList clears
        // the list before filling it.
        TQSRadioList stations;
        stations.Add("old", "old", "old");
        // The returned count must equal the stations now listed, for example 1 when the second
        // entry lacks AUTHOR.
        const int count = ServiceExchange::LoadStationList(lines(c.asx), stations);
        QStringList read;
        // Select makes entry i current, and the Station getters then read that entry.
        for (int i = 0; i < stations.Count(); ++i) {
            stations.Select(i);
            read << stations.StationAuthor() + "|" + stations.StationTitle() + "|" + stations.StationURL();
        }
        EXPECT_EQ(read, c.stations) << c.name;
        EXPECT_EQ(count, c.stations.size()) << c.name;
    }
}

TEST(ServiceAnswers, WishListEmptiness)
{
    // An empty page counts as an empty list, and so does the bare table id; only a row id marks a
    // list with entries.
    EXPECT_TRUE(ServiceExchange::WishListEmpty(QString()));
    EXPECT_TRUE(ServiceExchange::WishListEmpty("<table id=\"GridViewWishlist\"></table>"));
    EXPECT_FALSE(ServiceExchange::WishListEmpty("<tr id=\"GridViewWishlist_row1\">"));
}

TEST(ServiceSession, DigestAndNames)
{
    // MD5 of the trimmed password's Windows-1252 bytes.
    EXPECT_EQ(ServiceSession::PasswordDigest("  catcher "), "cf55319ea53cd3b604be3a2266a1b99f");
    EXPECT_EQ(ServiceSession::PasswordDigest(QString::fromUtf8("pässwort")), "d2f1f1c5215b9c2a3420e175b20776da");
    EXPECT_EQ(ServiceSession::PasswordDigest(QString::fromUtf8("€uro")), "20f98a179626ce3d81c30046777031e2");
    // A password of only blanks trims to nothing and gives an empty result rather than a digest.
    EXPECT_TRUE(ServiceSession::PasswordDigest("   ").isEmpty());

    // EncodeLoginName escapes blanks, '&', '=' and non-ASCII characters as %XX of their single
    // byte and keeps '-', '.' and '_'. FilterLoginName drops the non-ASCII characters and keeps
    // the blank.
    const QString name = QString::fromUtf8("Jürgen Müller-Ö.x_y");
    EXPECT_EQ(ServiceSession::EncodeLoginName(name), "J%FCrgen%20M%FCller-%D6.x_y");
    EXPECT_EQ(ServiceSession::FilterLoginName(name), "Jrgen Mller-.x_y");
    EXPECT_EQ(ServiceSession::EncodeLoginName("a&b=c"), "a%26b%3Dc");

    // The blank of the filtered name stays a blank in the text and goes on
    // the wire as %20; other bytes are the service's single bytes.
    const QUrl login = ServiceSession::LoginRequest("http://host/client/", QString::fromUtf8("Jö Doe"), "abc");
    // The name is filtered before use, so "Jö Doe" loses its ö, while the digest goes into P2
    // unchanged.
    EXPECT_EQ(login.toString(QUrl::FullyEncoded), "http://host/client/CatcheryStart.aspx?P1=J%20Doe&P2=abc");
    // The digest goes over HTTPS whenever the service is addressed so.
    EXPECT_EQ(ServiceSession::LoginRequest("https://host/client/", "bob", "abc").scheme(), "https");
    // ServiceAddress fills the %s and %d placeholders in order from the list, and the already
    // encoded name goes in as it is, without a second encoding.
    const QUrl banner = ServiceSession::ServiceAddress("http://h/top.cfm?u=%s&p=%s&l=%d&f=%s",
        {ServiceSession::EncodeLoginName(QString::fromUtf8("Jö D")), "d1", 1, QString("t")});
    EXPECT_EQ(banner.toString(QUrl::FullyEncoded), "http://h/top.cfm?u=J%F6%20D&p=d1&l=1&f=t");
}

TEST(ServiceDownload, EventOrderAndHeaderPause)
{
    TestHttpServer web;
    web.SetPage("/radiolist.asx", "<ASX VERSION=\"3.0\">\r\n</ASX>\r\n");
    QNetworkAccessManager network;
    TServiceDownload download(&network);
    QStringList events;
    QByteArray body;
    bool done = false, result = false;
    QElapsedTimer clock;
    qint64 headersAt = -1, dataAt = -1;
    // OnData may deliver the body in several blocks, so only the first block logs "data", and all
    // blocks are joined into body.
    download.OnBegin = [&] { events << "begin"; };
    download.OnHeaders = [&] {
        events << "headers";
        headersAt = clock.elapsed();
    };
    download.OnData = [&](const QByteArray &block) {
        if (!events.endsWith("data"))
            events << "data";
        if (dataAt < 0)
            dataAt = clock.elapsed();
        body += block;
    };
    download.OnComplete = [&](bool ok) {
        events << "complete";
        done = true;
        result = ok;
    };
    clock.start();
    download.Download(web.Url("/radiolist.asx"));
    EXPECT_EQ(events, QStringList {"begin"}) << "the download runs asynchronously";
    // The loop pumps events in short steps and counts them, so ticks shows that events kept
    // flowing during the header pause, and the 10 s ceiling stops a hung download.
    int ticks = 0;
    while (!done && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ++ticks;
        QThread::msleep(5);
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(result);
    EXPECT_EQ(events, (QStringList {"begin", "headers", "data", "complete"}));
    EXPECT_EQ(body, "<ASX VERSION=\"3.0\">\r\n</ASX>\r\n");
    // Data must arrive at least HeaderPauseMs after the headers, less 30 ms of timer slack.
    EXPECT_GE(dataAt - headersAt, TServiceDownload::HeaderPauseMs - 30);
    EXPECT_GT(ticks, 20) << "the event loop kept running during the pause";

    const QByteArray request = web.LastRequest();
    EXPECT_TRUE(request.contains("User-Agent: brimwave Client 1.1")) << request.constData();
    EXPECT_TRUE(request.contains("Pragma: no-cache"));
    EXPECT_TRUE(request.contains("Content-Type: text/plain"));
}

TEST(ServiceDownload, FailuresCompleteOnceWithFalse)
{
    QNetworkAccessManager network;
    TServiceDownload download(&network);
    // With no header pause, the failures are reached without delay.
    download.HeaderPause = 0;
    QList<bool> completions;
    download.OnComplete = [&](bool ok) { completions << ok; };

    // Each failure kind must call OnComplete exactly once with false: a refused connection, a 404,
    // a time limit and a cancel.
    download.Download(QStringLiteral("http://127.0.0.1:%1/").arg(TestHttpServer::ClosedPort()));
    ASSERT_TRUE(WaitUntil([&] { return !completions.isEmpty(); }));
    EXPECT_EQ(completions, QList<bool> {false});

    TestHttpServer web;
    completions.clear();
    download.Download(web.Url("/missing"));
    ASSERT_TRUE(WaitUntil([&] { return !completions.isEmpty(); }));
    EXPECT_EQ(completions, QList<bool> {false}) << "an error status is a failure";

    TestHttpServer::Answer silent;
    silent.mode = TestHttpServer::Mode::Silent;
    web.Set("/silent", silent);
    // A service that never answers: the time limit gives the request up.
    completions.clear();
    download.TimeLimitMs = 300;
    download.Download(web.Url("/silent"));
    ASSERT_TRUE(WaitUntil([&] { return !completions.isEmpty(); }, 5000));
    EXPECT_EQ(completions, QList<bool> {false});
    // The limit is reset, so the next silent request ends only through Cancel.
    download.TimeLimitMs = 0;

    completions.clear();
    download.Download(web.Url("/silent"));
    EXPECT_TRUE(download.Busy());
    // Cancel completes synchronously: the false is already recorded when it returns, and Busy
    // clears at once.
    download.Cancel();
    EXPECT_EQ(completions, QList<bool> {false});
    EXPECT_FALSE(download.Busy());
    EXPECT_EQ(TServiceDownload::RequestUrl("host/a.asx").toString(), "http://host/a.asx");
}

TEST(ServiceNetwork, CookiesOfAnswersAreToldToTheBrowsers)
{
    TestHttpServer web;
    TestHttpServer::Answer login;
    login.body = "Name : demo";
    login.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("WCSESSION=abc; Path=/"));
    web.Set("/login", login);
    QList<QNetworkCookie> added;
    // Every cookie taken from a service answer into the shared jar from ServiceCookies() is
    // announced through CookieAdded.
    QObject::connect(
        &ServiceCookies(), &TSharedCookieJar::CookieAdded, [&](const QNetworkCookie &cookie) { added << cookie; });
    // Built without a manager, the download still stores its cookies in the shared jar, as the
    // signal shows.
    TServiceDownload download;
    download.HeaderPause = 0;
    bool done = false;
    download.OnComplete = [&](bool) { done = true; };
    download.Download(web.Url("/login"));
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    ASSERT_FALSE(added.isEmpty());
    EXPECT_EQ(added.last().name(), "WCSESSION");
    EXPECT_EQ(added.last().value(), "abc");

    // A cookie the browser got is sent by the program's requests, silently.
    added.clear();
    // Domain and path match the test server's host and root, which the jar needs in order to
    // attach the cookie to the next request.
    QNetworkCookie browserCookie("FROMBROWSER", "1");
    browserCookie.setDomain("127.0.0.1");
    browserCookie.setPath("/");
    ServiceCookies().TakeFromBrowser(browserCookie);
    EXPECT_TRUE(added.isEmpty());
    web.SetPage("/next", "x");
    done = false;
    download.Download(web.Url("/next"));
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    // The next request carries both the cookie from the service answer and the one taken from the
    // browser.
    const QByteArray request = web.LastRequest();
    EXPECT_TRUE(request.contains("WCSESSION=abc")) << request.constData();
    EXPECT_TRUE(request.contains("FROMBROWSER=1")) << request.constData();
}
