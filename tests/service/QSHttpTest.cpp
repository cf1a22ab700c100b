/*
 * Exercises the blocking HTTP client TQSHttp against a local TestHttpServer. The fixture registers
 * a text page, an empty page, a non-UTF-8 page, a redirect, a silent path and a stalling path on
 * that server. Each test calls a GetUrl variant, which returns only when the fetch has ended, and
 * then checks the output: the decoded lines in HttpList or a list, or the raw bytes in a stream or
 * file. Tests also check State, ResponseCode and the request the server recorded. Callbacks such
 * as OnWorkBegin run inside the fetch, so tests use them to record states, abort, nest a fetch or
 * delete the network manager mid-transfer.
 */
#include "service/QSHttp.h"

#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TempDir;
using wc::test::TestHttpServer;

namespace {

// The body mixes a CRLF with two LF line ends, and kPageLines is the required result: both break
// styles are stripped, and the final newline adds no empty fourth line.
const QByteArray kPage = "<html>\r\n<b>Gr\xC3\xBC\xC3\x9F"
                         "e</b>\nend\n";
const QStringList kPageLines {QStringLiteral("<html>"), QStringLiteral("<b>Grüße</b>"), QStringLiteral("end")};

class QSHttpTest : public ::testing::Test {
protected:
    // Each test gets a fresh fixture, so these answers exist in every test, while answers set
    // inside a test stay local to it.
    QSHttpTest()
    {
        server.SetPage("/page", kPage);
        server.SetPage("/empty", QByteArray());
        // Its CRLF ending must yield exactly one line, not a trailing empty one.
        server.SetPage("/latin",
            "Gr\xFC\xDF"
            "e\r\n");
        // A 302 pointing to /page lets a test check that the Location header is followed and that
        // the final 200 is reported instead of the redirect status.
        TestHttpServer::Answer moved;
        moved.status = 302;
        moved.reason = "Found";
        moved.headers = {{"Location", "/page"}};
        server.Set("/old", moved);
        // Silent takes the request but never answers, so only a read timeout or Abort ends the
        // fetch. HeadThenStall sends the status and headers and then stalls, so the 1000-byte body
        // never completes.
        TestHttpServer::Answer silent;
        silent.mode = TestHttpServer::Mode::Silent;
        server.Set("/silent", silent);
        TestHttpServer::Answer stall;
        stall.mode = TestHttpServer::Mode::HeadThenStall;
        stall.body = QByteArray(1000, 'x');
        server.Set("/stall", stall);
    }

    // server is declared before http, so it is built first and destroyed after the client.
    TestHttpServer server;
    TQSHttp http;
};

} // namespace

TEST_F(QSHttpTest, FetchesATextPageAsLines)
{
    // HttpList is preset so the check proves that a fetch replaces the earlier lines rather than
    // appending to them.
    http.HttpList = QStringList {QStringLiteral("old")};
    ASSERT_TRUE(http.GetUrl(server.Url(QStringLiteral("/page"))));
    EXPECT_EQ(http.HttpList, kPageLines);
    EXPECT_EQ(http.State(), 0);
    EXPECT_EQ(http.ResponseCode(), 200);
    EXPECT_EQ(http.ResponseText(), QStringLiteral("OK"));
    QStringList headers;
    http.GetResponseHeaderAsList(headers);
    EXPECT_TRUE(headers.contains(QStringLiteral("Content-Type: text/html; charset=utf-8")))
        << headers.join('\n').toStdString();
    // Without SetUserAgent, the client sends a fixed default agent string exactly as written here,
    // plus signs included.
    EXPECT_TRUE(server.LastRequest().contains("\r\nUser-Agent: Mozilla/4.0+(compatible;+MSIE+6.0;+Windows+NT+5.1)"))
        << server.LastRequest().toStdString();

    http.SetUserAgent(QStringLiteral("Probe/1.0"));
    // The list starts with a stale entry, which shows that GetUrlAsList overwrites the list.
    QStringList list {QStringLiteral("stale")};
    ASSERT_TRUE(http.GetUrlAsList(server.Url(QStringLiteral("/latin")), list));
    EXPECT_EQ(list, QStringList {QStringLiteral("Grüße")}); // not UTF-8: read as Windows-1252
    EXPECT_TRUE(server.LastRequest().contains("\r\nUser-Agent: Probe/1.0"));
}

TEST_F(QSHttpTest, TakesAnAddressWithoutSchemeAsHttpAndFollowsRedirects)
{
    EXPECT_TRUE(http.GetUrl(QStringLiteral("127.0.0.1:%1/page").arg(server.Port())));
    EXPECT_EQ(http.HttpList, kPageLines);

    // The redirect is followed within the single GetUrl call.
    EXPECT_TRUE(http.GetUrl(server.Url(QStringLiteral("/old"))));
    EXPECT_EQ(http.HttpList, kPageLines);
    EXPECT_EQ(http.ResponseCode(), 200);
}

TEST_F(QSHttpTest, AnEmptyAnswerIsNoSuccess)
{
    // A 200 with a zero-length body counts as failure, yet ResponseCode still keeps the status
    // that arrived.
    EXPECT_FALSE(http.GetUrl(server.Url(QStringLiteral("/empty"))));
    EXPECT_EQ(http.ResponseCode(), 200);
    EXPECT_TRUE(http.HttpList.isEmpty());
    QBuffer stream;
    // The stream variant applies the same empty-body rule, and the client ends idle.
    EXPECT_FALSE(http.GetUrlAsStream(server.Url(QStringLiteral("/empty")), stream));
    EXPECT_EQ(http.State(), 0);
}

TEST_F(QSHttpTest, FailuresGiveFalseAndIdleState)
{
    // responseCode is 0 where no status line arrived and the server's status otherwise.
    // readTimeoutMs is nonzero only for the paths that never finish on their own.
    struct Case {
        const char *name;
        QString url;
        int readTimeoutMs;
        int responseCode;
    };
    const std::vector<Case> cases = {
        {"connection refused", QStringLiteral("http://127.0.0.1:%1/page").arg(TestHttpServer::ClosedPort()), 0, 0},
        {"not found", server.Url(QStringLiteral("/nothing-here")), 0, 404},
        {"no answer within the read timeout", server.Url(QStringLiteral("/silent")), 300, 0},
        {"body stops within the read timeout", server.Url(QStringLiteral("/stall")), 300, 200},
        {"empty address", QString(), 0, 0},
        {"unknown scheme", QStringLiteral("gopher://127.0.0.1/"), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        http.SetReadTimeout(c.readTimeoutMs);
        QElapsedTimer clock;
        clock.start();
        // The preset HttpList, the stale list and the fresh buffer show that every variant clears
        // its output on failure.
        http.HttpList = QStringList {QStringLiteral("old")};
        EXPECT_FALSE(http.GetUrl(c.url));
        EXPECT_TRUE(http.HttpList.isEmpty());
        EXPECT_EQ(http.State(), 0);
        EXPECT_EQ(http.ResponseCode(), c.responseCode);
        QStringList list {QStringLiteral("stale")};
        EXPECT_FALSE(http.GetUrlAsList(c.url, list));
        EXPECT_TRUE(list.isEmpty());
        QBuffer stream;
        EXPECT_FALSE(http.GetUrlAsStream(c.url, stream));
        EXPECT_TRUE(stream.data().isEmpty());
        // Each case runs three fetches, so a timed case lasts at least three timeouts (3 × 300 =
        // 900 ms), while the 5000 ms ceiling catches a hang.
        EXPECT_LT(clock.elapsed(), 5000);
        if (c.readTimeoutMs > 0) {
            EXPECT_GE(clock.elapsed(), 3 * c.readTimeoutMs);
        }
    }
}

TEST_F(QSHttpTest, ReportsProgressWithMatchingStates)
{
    QStringList events;
    qint64 lastCount = -1;
    // Each handler logs the State seen at that moment, so the expected list is also the state
    // sequence: 2 once connected, 3 while reading, 2 after reading, 0 after disconnecting.
    http.OnConnected = [&] { events << QStringLiteral("connected %1").arg(http.State()); };
    http.OnStatus
        = [&](int code, const QString &text) { events << QStringLiteral("status %1 %2").arg(code).arg(text); };
    http.OnWorkBegin = [&](TQSHttp::TWorkMode mode, qint64 expected) {
        events << QStringLiteral("begin %1 %2 %3").arg(mode).arg(expected).arg(http.State());
    };
    // Only the latest count is kept, and it must reach the full kPage.size() bytes.
    http.OnWork = [&](TQSHttp::TWorkMode, qint64 count) { lastCount = count; };
    http.OnWorkEnd
        = [&](TQSHttp::TWorkMode mode) { events << QStringLiteral("end %1 %2").arg(mode).arg(http.State()); };
    http.OnDisconnected = [&] { events << QStringLiteral("disconnected %1").arg(http.State()); };

    ASSERT_TRUE(http.GetUrl(server.Url(QStringLiteral("/page"))));
    const QStringList expected {
        QStringLiteral("connected 2"),
        QStringLiteral("status 200 OK"),
        QStringLiteral("begin %1 %2 3").arg(TQSHttp::wmRead).arg(kPage.size()),
        QStringLiteral("end %1 2").arg(TQSHttp::wmRead),
        QStringLiteral("disconnected 0"),
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(lastCount, kPage.size());

    events.clear();
    // A refused connection fires none of the handlers, not even OnDisconnected.
    EXPECT_FALSE(http.GetUrl(QStringLiteral("http://127.0.0.1:%1/").arg(TestHttpServer::ClosedPort())));
    EXPECT_TRUE(events.isEmpty()) << events.join(';').toStdString(); // never connected
}

TEST_F(QSHttpTest, AbortFromAHandlerEndsTheFetchAndASecondFetchIsRefused)
{
    bool nested = true;
    // This runs inside the outer fetch. The nested GetUrl must be refused, and Abort then ends the
    // stalled outer fetch.
    http.OnWorkBegin = [&](TQSHttp::TWorkMode, qint64) {
        nested = http.GetUrl(server.Url(QStringLiteral("/page")));
        http.Abort();
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(http.GetUrl(server.Url(QStringLiteral("/stall")))); // no read timeout: only Abort ends it
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(nested);
    EXPECT_EQ(http.State(), 0);
    // No request for /page shows that the nested call was turned away before reaching the network.
    EXPECT_EQ(server.RequestCount("/page"), 0);

    http.OnWorkBegin = nullptr;
    http.Abort(); // idle: nothing happens
    EXPECT_TRUE(http.GetUrl(server.Url(QStringLiteral("/page"))));
}

TEST_F(QSHttpTest, StreamsAndFilesGetTheUndecodedBytes)
{
    // The body holds a NUL, high bytes and a CRLF, which line decoding would alter, so stream and
    // file must match it byte for byte.
    const QByteArray binary("\x00\xFF\xFE\r\nID3\x01", 9);
    server.Set(
        "/song.mp3", TestHttpServer::Answer {200, "OK", binary, {}, TestHttpServer::Mode::Complete, "audio/mpeg"});

    QBuffer stream; // closed: opened for the fetch
    ASSERT_TRUE(http.GetUrlAsStream(server.Url(QStringLiteral("/song.mp3")), stream));
    // The stream is left rewound to position 0, so the caller can read it without seeking.
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_EQ(stream.readAll(), binary);

    TempDir dir;
    const QString file = dir.file(QStringLiteral("song.mp3"));
    ASSERT_TRUE(http.GetUrlAsFile(server.Url(QStringLiteral("/song.mp3")), file));
    EXPECT_EQ(TempDir::read(file), binary);

    // A failed fetch leaves an existing file alone; an unwritable target fails.
    EXPECT_FALSE(http.GetUrlAsFile(server.Url(QStringLiteral("/nothing-here")), file));
    EXPECT_EQ(TempDir::read(file), binary);
    // A target inside a missing directory cannot be created, so the fetch fails even though the
    // download itself would succeed.
    EXPECT_FALSE(
        http.GetUrlAsFile(server.Url(QStringLiteral("/song.mp3")), dir.file(QStringLiteral("no/such/dir/x.mp3"))));
}

TEST_F(QSHttpTest, ASharedNetworkManagerSharesItsCookies)
{
    TestHttpServer::Answer login;
    login.body = "welcome";
    login.headers = {{"Set-Cookie", "session=42; Path=/"}};
    server.Set("/login", login);

    QNetworkAccessManager network;
    {
        // Network() returns the injected manager, whose cookie jar keeps the /login cookie after
        // this client is destroyed.
        TQSHttp first(&network);
        EXPECT_EQ(first.Network(), &network);
        ASSERT_TRUE(first.GetUrl(server.Url(QStringLiteral("/login"))));
    }
    TQSHttp second(&network); // the manager outlived the first client
    ASSERT_TRUE(second.GetUrl(server.Url(QStringLiteral("/page"))));
    EXPECT_TRUE(server.LastRequest().contains("\r\nCookie: session=42")) << server.LastRequest().toStdString();

    ASSERT_TRUE(http.GetUrl(server.Url(QStringLiteral("/page"))));
    EXPECT_FALSE(server.LastRequest().contains("Cookie:")); // own manager, own cookies
}

TEST_F(QSHttpTest, AManagerDeletedDuringAFetchEndsItWithoutHarm)
{
    // Deleting the manager from OnWorkBegin during the stalled body must end the fetch instead of
    // leaving it waiting.
    auto *network = new QNetworkAccessManager;
    TQSHttp client(network);
    client.OnWorkBegin = [&](TQSHttp::TWorkMode, qint64) { delete network; };
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(client.GetUrl(server.Url(QStringLiteral("/stall"))));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(client.State(), 0);
    EXPECT_FALSE(client.GetUrl(server.Url(QStringLiteral("/page")))); // no manager any more
}

TEST_F(QSHttpTest, SetProxyConfiguresAnHttpProxyOrNone)
{
    // The port text is trimmed before parsing, so " 3128 " gives 3128, while a non-numeric port
    // gives 0.
    http.SetProxy(
        QStringLiteral("proxy.example"), QStringLiteral(" 3128 "), QStringLiteral("user"), QStringLiteral("pw"));
    QNetworkProxy proxy = http.Network()->proxy();
    EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxy.hostName(), QStringLiteral("proxy.example"));
    EXPECT_EQ(proxy.port(), 3128);
    EXPECT_EQ(proxy.user(), QStringLiteral("user"));
    EXPECT_EQ(proxy.password(), QStringLiteral("pw"));

    http.SetProxy(QStringLiteral("proxy.example"), QStringLiteral("port"), {}, {});
    EXPECT_EQ(http.Network()->proxy().port(), 0);

    // An empty host switches to no proxy whatever the port, and direct fetching works again.
    http.SetProxy(QString(), QStringLiteral("3128"), {}, {});
    EXPECT_EQ(http.Network()->proxy().type(), QNetworkProxy::NoProxy);
    EXPECT_TRUE(http.GetUrl(server.Url(QStringLiteral("/page"))));
}
