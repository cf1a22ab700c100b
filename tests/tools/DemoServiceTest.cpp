/*
 * Tests the demo service, a local HTTP server that serves member web pages, a sign-in by name and
 * password digest, a wish list, an ASX radio list of the open wishes, a station stream per wish,
 * and the generated songs those stations play. Browser-like requests go through Client, which
 * keeps the session cookie between calls. RawGet and StationListener use blocking sockets, which
 * shows the service answers while the test thread blocks. IcyReader splits a station body into
 * audio and titles, and the station tests compare that audio byte for byte with SongMp3, which
 * synthesizes and encodes the same songs. The fixture starts a fresh service for each test.
 */
#include "demo-service/DemoService.h"
#include "demo-service/DemoPages.h"
#include "demo-service/HttpMessage.h"
#include "demo-service/Mp3Encoder.h"
#include "demo-service/SongSynth.h"
#include "support/Signals.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawn takes the environment to hand to ffmpeg, and this is the process's own environment.
extern char **environ;

namespace {

using namespace wc::demo;

// Short songs, so that a station reaches its filler within seconds.
DemoServiceConfig QuickConfig()
{
    // These lengths must agree with what the station tests pass to SongMp3 (1 s lead, 1.5 s wish),
    // because those tests compare the stream with locally encoded songs byte for byte.
    DemoServiceConfig config;
    config.leadSeconds = 1;
    config.songSeconds = 1.5;
    config.fillerSeconds = 1.5;
    return config;
}

// status stays 0 when no HTTP answer arrived, as with a refused connection; error then holds the
// network failure.
struct Reply {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Returns the first header whose name matches case-insensitively, or empty when there is none.
    QByteArray Header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// A browser-like client: QNetworkAccessManager with a cookie jar, waiting in
// a local event loop; redirects are not followed, so they can be checked.
class Client {
public:
    // Runs a local event loop until the reply finishes or timeoutMs passes, then aborts an
    // unfinished reply so its error is set. Redirects are left to the caller, so a 302 and its
    // Location reach the test. Cookies from earlier calls go along through the manager's jar,
    // which is how a session from SignIn carries over to later calls.
    Reply Get(const QString &url, int timeoutMs = 5000)
    {
        QNetworkRequest request {QUrl(url, QUrl::StrictMode)};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = m_nam.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (!reply->isFinished())
            reply->abort();
        Reply out;
        out.error = reply->error();
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        out.headers = reply->rawHeaderPairs();
        // deleteLater, not delete: the reply is freed on a later event-loop pass, after its data
        // has been copied out.
        reply->deleteLater();
        return out;
    }

    // Looks the name up among the cookies the jar would send to url. Returns empty when the
    // service set none.
    QByteArray Cookie(const QString &url, const QByteArray &name) const
    {
        for (const QNetworkCookie &cookie : m_nam.cookieJar()->cookiesForUrl(QUrl(url))) {
            if (cookie.name() == name)
                return cookie.value();
        }
        return {};
    }

private:
    QNetworkAccessManager m_nam;
};

// Percent-encodes the UTF-8 bytes of text, so an umlaut becomes two escapes such as %C3%BC, and a
// space becomes %20.
QString Encoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// A raw exchange on a blocking socket, without any event loop: what a client
// that blocks its own thread sees.
QByteArray RawGet(quint16 port, const QByteArray &target, int timeoutMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // An empty result means either that there was no connection or that the connection closed
    // without any answer. A refused request and a stopped service both show up this way.
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    socket.waitForBytesWritten(timeoutMs);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    // Reads until the service closes, which HTTP/1.0 without keep-alive makes it do after its
    // answer. The final readAll picks up bytes that came with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

// Takes a station's body apart: the audio, and each non-empty metadata
// block with the audio offset at which it came.
class IcyReader {
public:
    // metaint 0 means no metadata: every byte is audio.
    explicit IcyReader(int metaint)
        : m_metaint(metaint)
    {
    }

    // A byte-by-byte state machine, so chunks may split a block anywhere. m_inAudio counts the
    // audio since the last block, and once it reaches metaint the next byte is the length in
    // 16-byte units. With metaint 8192 and a length byte of 2, the following 32 bytes are text and
    // audio resumes after them. A length byte of 0 finishes the block at once.
    void Feed(const QByteArray &data)
    {
        for (const char c : data) {
            if (m_metaint == 0 || m_inAudio < m_metaint) {
                audio.append(c);
                ++m_inAudio;
            } else if (m_blockLeft < 0) {
                m_blockLeft = quint8(c) * 16;
                m_block.clear();
                FinishBlock();
            } else {
                m_block.append(c);
                --m_blockLeft;
                FinishBlock();
            }
        }
    }

    // Every audio byte in order, across all Feed calls.
    QByteArray audio;
    QList<QPair<qint64, QString>> titles; // audio offset -> StreamTitle

private:
    // Called after the length byte and after each text byte, and acts only once the block is
    // complete. An empty block records no title. The text ends at its first NUL and is checked
    // against the StreamTitle/StreamUrl form before the title between those parts is kept at the
    // current audio offset.
    void FinishBlock()
    {
        if (m_blockLeft != 0)
            return;
        if (!m_block.isEmpty()) {
            const QByteArray text = m_block.left(m_block.indexOf('\0') < 0 ? m_block.size() : m_block.indexOf('\0'));
            const QByteArray prefix = "StreamTitle='";
            const QByteArray suffix = "';StreamUrl='';";
            EXPECT_TRUE(text.startsWith(prefix) && text.endsWith(suffix)) << text.constData();
            titles.append({audio.size(),
                QString::fromUtf8(text.mid(prefix.size(), text.size() - prefix.size() - suffix.size()))});
        }
        // Resetting both returns the reader to audio for the next metaint bytes.
        m_blockLeft = -1;
        m_inAudio = 0;
    }

    int m_metaint;
    qint64 m_inAudio = 0;
    int m_blockLeft = -1; // -1: the length byte comes next
    QByteArray m_block;
};

// A station connection on a blocking socket; the clock starts before the
// request goes out, so it never runs behind the server's.
class StationListener {
public:
    // Sends a GET for the wish's station, asking for metadata with a lowercase header name when
    // metadata is set. It then reads up to the blank line for at most 5 s from the start of the
    // clock. Returns false when there is no connection or no complete head.
    bool Open(quint16 port, int wishId, bool metadata)
    {
        m_clock.start();
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!m_socket.waitForConnected(3000))
            return false;
        m_socket.write("GET /station/" + QByteArray::number(wishId)
            + "/stream.mp3 HTTP/1.0\r\n"
              "Host: 127.0.0.1\r\nUser-Agent: test\r\n"
            + (metadata ? QByteArray("icy-metadata: 1\r\n") : QByteArray()) + "\r\n");
        m_socket.waitForBytesWritten(3000);
        while (head.indexOf("\r\n\r\n") < 0 && m_clock.elapsed() < 5000) {
            m_socket.waitForReadyRead(100);
            head += m_socket.readAll();
        }
        const auto end = head.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        // Audio that arrived in the same reads as the head is kept for the first ReadUntil, so the
        // reader still sees the stream from its first byte.
        m_pending = head.mid(end + 4);
        head.truncate(end);
        return true;
    }

    // Reads until `done` holds, the connection ends or the time is up.
    template<typename Done> void ReadUntil(IcyReader &reader, Done done, int timeoutMs)
    {
        // The bytes left over from Open go first, ahead of anything read now.
        reader.Feed(m_pending);
        m_pending.clear();
        // timeoutMs counts from Open, not from this call, so a later call with 8000 ends 8 s after
        // the connection was opened.
        while (!done() && m_clock.elapsed() < timeoutMs) {
            // open is sampled before waiting, so once the close is seen, one more read drains what
            // came with it before the loop breaks.
            const bool open = m_socket.state() == QAbstractSocket::ConnectedState;
            m_socket.waitForReadyRead(20);
            reader.Feed(m_socket.readAll());
            // elapsed is read after the data, so the bound can only err on the generous side. 16
            // bytes per ms is 128 kbit/s: at 500 ms at most 16000 + 8000 + 500 = 24500 audio bytes
            // may have arrived, the 500 absorbing chunking.
            const qint64 elapsed = m_clock.elapsed();
            // Never ahead of real time after the one-second burst.
            EXPECT_LE(reader.audio.size(), 16000 + 16 * elapsed + 500) << "after " << elapsed << " ms";
            if (!open && m_socket.bytesAvailable() == 0)
                break;
        }
    }

    qint64 Elapsed() const { return m_clock.elapsed(); }
    bool Connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // The status line and header lines without the blank line, filled by Open.
    QByteArray head;

private:
    QElapsedTimer m_clock;
    QTcpSocket m_socket;
    // Bytes past the head that Open read, waiting for the first ReadUntil.
    QByteArray m_pending;
};

// MP3 of a station song exactly as the service makes it.
// The authors and titles of a radio list's entries in order, read as XML;
// the reader's complaint and where, or empty when the list is well-formed.
struct RadioListTexts {
    // authors and titles are each collected in document order. Index i is the i-th AUTHOR and the
    // i-th TITLE element, which belong to different entries once an entry lacks one of them.
    QStringList authors;
    QStringList titles;
    // The XML reader's message and the character offset where it stopped; empty when the whole
    // body parsed.
    QString error;
};

// Only start elements are examined, and names match case-sensitively. readElementText consumes
// each element up to its end tag, so the walk resumes after it.
RadioListTexts ReadRadioList(const QByteArray &body)
{
    RadioListTexts read;
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"AUTHOR")
            read.authors.append(xml.readElementText());
        else if (xml.name() == u"TITLE")
            read.titles.append(xml.readElementText());
    }
    // hasError covers both malformed markup and a body that ends early.
    if (xml.hasError())
        read.error = QStringLiteral("%1 at %2").arg(xml.errorString()).arg(xml.characterOffset());
    return read;
}

// Encodes with the encoder program named lame, found on the path. The station tests rely on this
// giving the same bytes the service streams, which needs both synthesis and encoding to be
// repeatable.
QByteArray SongMp3(const QString &artist, const QString &title, double seconds)
{
    return EncodeMp3(SynthesizeSong(artist, title, seconds), QStringLiteral("lame"));
}

// Each test gets a freshly started service built from QuickConfig and a client without a session.
// SetUp stops the test, printing the service's reason, when Start fails.
class DemoServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.Start()) << qPrintable(service.ErrorString()); }

    // BaseUrl carries no path, so pathAndQuery must begin with a slash.
    QString Url(const QString &pathAndQuery) const { return service.BaseUrl() + pathAndQuery; }

    // Signs in as the built-in demo member with the digest of its password. The session cookie
    // stays in the client's jar, so every later call of that client is signed in.
    void SignIn(Client &client)
    {
        const Reply reply = client.Get(Url(QStringLiteral("/client/CatcheryStart.aspx?P1=demo&P2=")
            + DemoService::PasswordDigest(QStringLiteral("catcher"))));
        ASSERT_TRUE(reply.body.contains("Name : demo")) << reply.body.constData();
    }

    DemoService service {QuickConfig()};
    Client client;
};

TEST_F(DemoServiceTest, WebPagesAnswerAnyQueryAndOtherPathsAre404)
{
    struct Case {
        const char *target;
        int status;
        const char *contains;
    };
    // The same page answers in English for l=1 and in German for l=0. The %25s queries arrive as
    // literal %s placeholders.
    const Case cases[] = {
        // The connection probe asks for the templates unformatted.
        {"/com/wcf/_public/client/topbanner.cfm?u=%25s&p=%25s&l=%25d&f=%25s", 200, "Wavecatchery.FM"},
        {"/com/wcf/_public/client/topbanner.cfm?u=Anna%20B&p=x&l=1&f=0", 200, "signed in as Anna B"},
        {"/com/wcf/_public/client/topbanner.cfm?u=Anna&p=x&l=0&f=0", 200, "angemeldet als Anna"},
        {"/com/wcf/_public/client/signin.cfm?l=1", 200, "Demo member: demo / catcher"},
        {"/com/wcf/_public/client/signinTop.cfm?l=%25d", 200, "Sign in"},
        {"/com/wcf/_public/client/signinfailure.cfm?l=1", 200, "href=\"#close\""},
        {"/com/wcf/_public/client/login.cfm?u=demo&p=x&t=wish&l=1", 200, "<h1>Wish list</h1>"},
        {"/com/wcf/_public/client/login.cfm?u=demo&p=x&t=albumTop&l=0", 200, "<h1>Top-Alben</h1>"},
        {"/com/wcf/_public/client/login.cfm?u=%25s&p=%25s&t=%25s&l=%25d", 200, "Member area"},
        {"/com/wcf/_public/misc/miscFAQ.cfm?l=0", 200, "Häufige Fragen"},
        {"/com/wcf/_public/client/unknown.cfm?l=1", 404, ""},
        {"/client/", 404, ""},
        {"/client/catcherystart.aspx?P1=demo", 404, ""}, // names are case-sensitive
        {"/favicon.ico", 404, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        const Reply reply = client.Get(Url(QString::fromUtf8(c.target)));
        EXPECT_EQ(reply.status, c.status);
        // Even a 404 carries a body.
        EXPECT_FALSE(reply.body.isEmpty());
        EXPECT_TRUE(reply.body.contains(c.contains)) << reply.body.left(400).constData();
        // Every answer states its exact length and closes the connection.
        EXPECT_EQ(reply.Header("Content-Length").toLongLong(), reply.body.size());
        EXPECT_EQ(reply.Header("Connection"), "close");
    }
    // Ten of the fourteen targets lie under that path, the unknown.cfm 404 among them, and three
    // are topbanner.cfm.
    EXPECT_EQ(service.RequestCount(QStringLiteral("/com/wcf/_public/client/")), 10);
    EXPECT_EQ(service.RequestCount(QStringLiteral("/com/wcf/_public/client/topbanner.cfm")), 3);
}

TEST_F(DemoServiceTest, SignInComparesTheNameWithoutUmlautsAndAWindows1252Digest)
{
    // ä and € each have a one-byte code in Windows-1252, so the expected digest differs from the
    // MD5 of the UTF-8 bytes.
    const QString password = QStringLiteral("Kätzchen€");
    service.SetCredentials(QStringLiteral("Jürgen Öhler"), password);
    const QString digest = DemoService::PasswordDigest(password);
    const QString utf8Digest
        = QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
    struct Case {
        QString name;
        QString digest;
        bool accepted;
    };
    // The name is compared case-insensitively with its umlauts left out, so the two umlaut-free
    // spellings pass and the full name fails. The digest must be the lowercase hex MD5 of the
    // Windows-1252 password, and an empty name or digest fails.
    const Case cases[] = {
        {QStringLiteral("Jrgen hler"), digest, true},
        {QStringLiteral("jRGEN HLER"), digest, true},
        {QStringLiteral("Jürgen Öhler"), digest, false}, // the client must leave the umlauts out
        {QStringLiteral("Jrgen hler"), utf8Digest, false},
        {QStringLiteral("Jrgen hler"), digest.toUpper(), false},
        {QStringLiteral("Jrgen hler"), DemoService::PasswordDigest(QStringLiteral("catcher")), false},
        {QStringLiteral("Jrgen hler"), QString(), false},
        {QString(), digest, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.name + u' ' + c.digest));
        // A fresh client per case, so no session cookie from an accepted case carries into the
        // next one.
        Client fresh;
        const QString target = QStringLiteral("/client/CatcheryStart.aspx?P1=%1&P2=%2").arg(Encoded(c.name), c.digest);
        const Reply reply = fresh.Get(Url(target));
        EXPECT_EQ(reply.status, 200);
        const QByteArray cookie = fresh.Cookie(service.ServiceUrl(), "WCSESSION");
        if (c.accepted) {
            EXPECT_TRUE(reply.Header("Content-Type").startsWith("text/html"));
            EXPECT_TRUE(reply.body.contains("Name : Jürgen Öhler")) << reply.body.constData();
            EXPECT_TRUE(reply.Header("Set-Cookie").contains("; Path=/; HttpOnly"))
                << reply.Header("Set-Cookie").constData();
            // The session id is at least 16 hex characters that decode to bytes.
            EXPECT_GE(cookie.size(), 16);
            EXPECT_FALSE(QByteArray::fromHex(cookie).isEmpty());
        } else {
            const QList<QByteArray> lines = reply.body.split('\n');
            // A refusal is still status 200, with "not authenticated" first and a non-empty reason
            // on the next line, and it sets no cookie.
            EXPECT_EQ(lines.value(0).trimmed(), "not authenticated") << reply.body.constData();
            EXPECT_FALSE(lines.value(1).trimmed().isEmpty());
            EXPECT_TRUE(cookie.isEmpty());
        }
    }
    EXPECT_TRUE(service.LastRequestHead().startsWith("GET /client/CatcheryStart.aspx?P1="));
}

TEST(DemoServiceDigest, IsTheMd5OfWindows1252Bytes)
{
    auto md5 = [](const QByteArray &bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    };
    // For ASCII the Windows-1252 bytes are the ASCII bytes. ä is 0xE4 and € is 0x80 there.
    EXPECT_EQ(DemoService::PasswordDigest(QStringLiteral("catcher")), md5("catcher"));
    EXPECT_EQ(DemoService::PasswordDigest(QStringLiteral("ä€")), md5("\xE4\x80"));
    // An empty password still gets a digest: the MD5 of no bytes.
    EXPECT_EQ(DemoService::PasswordDigest(QString()), QStringLiteral("d47674ac2c7e54972b55dccb0338e717"));
}

TEST(DemoServiceQuery, ValuesArePercentDecodedUtf8OrWindows1252)
{
    // A value is read as UTF-8 only when all of its decoded bytes are valid UTF-8; otherwise every
    // byte is read as Windows-1252. In %C3%A9t%E9 the trailing E9 breaks UTF-8, so the leading
    // pair becomes Ã© rather than é. Malformed escapes, such as a bare % or %zz, stay as written.
    const QPair<QByteArray, QString> cases[] = {
        {"a+b%20c", QStringLiteral("a b c")},
        {"%C3%84rger", QStringLiteral("Ärger")},
        {"%C4rger", QStringLiteral("Ärger")}, // no UTF-8: read as Windows-1252
        {"Caf%E9", QStringLiteral("Café")},   // cut off like a UTF-8 sequence at the end
        {"Stra%DF", QStringLiteral("Straß")},
        {"%C3%A9t%E9", QStringLiteral("Ã©té")}, // a whole pair first, then a cut one
        {"%80", QStringLiteral("€")},
        {"%25s", QStringLiteral("%s")},
        {"100%", QStringLiteral("100%")},
        {"%zz%4", QStringLiteral("%zz%4")},
    };
    for (const auto &[encoded, expected] : cases)
        EXPECT_EQ(DecodeQueryComponent(encoded), expected) << encoded.constData();
}

TEST_F(DemoServiceTest, RadioListNeedsASessionAndListsTheOpenWishes)
{
    const QString radioList = Url(QStringLiteral("/client/radiolist.asx"));
    // Without a session the list is this exact two-line text, not XML.
    EXPECT_EQ(client.Get(radioList).body, "not authenticated\r\nplease sign in\r\n");

    SignIn(client);
    // AddWish returns the new wish's id. Removing ids 1 through it later clears the list, built-in
    // wishes included.
    const int odd = service.AddWish(QStringLiteral("Tom & Jerry"), QStringLiteral("50% <Off> %1 'n' \"more\""));
    const Reply reply = client.Get(radioList);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Header("Content-Type"), "video/x-ms-asf");
    EXPECT_TRUE(reply.body.startsWith("<ASX VERSION=\"3.0\">")) << reply.body.left(40).constData();
    EXPECT_TRUE(reply.body.trimmed().endsWith("</ASX>"));
    EXPECT_EQ(reply.body.count("<ENTRY>"), 4);
    const QString base = service.BaseUrl();
    // Each entry links /station/<id>/stream.mp3 on the base URL, with the artist as AUTHOR and the
    // title as TITLE, all on one line.
    EXPECT_TRUE(reply.body.contains(QStringLiteral("<ENTRY><REF HREF=\"%1/station/1/stream.mp3\"/><AUTHOR>"
                                                   "Wavecatchery Demo Band</AUTHOR><TITLE>First Light</TITLE></ENTRY>")
                                        .arg(base)
                                        .toUtf8()))
        << reply.body.constData();

    // Well-formed, and the texts come back as they were.
    const RadioListTexts read = ReadRadioList(reply.body);
    // The title's &, <, > and quotes must be escaped in the XML and read back unchanged.
    EXPECT_TRUE(read.error.isEmpty()) << qPrintable(read.error);
    EXPECT_EQ(read.authors.value(3), QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(read.titles.value(3), QStringLiteral("50% <Off> %1 'n' \"more\""));

    for (int id = 1; id <= odd; ++id)
        service.RemoveWish(id);
    EXPECT_EQ(client.Get(radioList).body, "<ASX VERSION=\"3.0\">\r\n</ASX>");
}

TEST(DemoServiceRadioList, StaysWellFormedXmlWhateverCharactersAWishHolds)
{
    // Characters XML 1.0 forbids are dropped: controls other than tab, NUL, lone surrogates,
    // U+FFFE and U+FFFF. Tab, DEL, U+0085 and a proper surrogate pair are kept.
    const QString nul(QChar(0));
    const QString lone = QString(QChar(0xD800)) + "x" + QChar(0xDC00);
    const QString pair = QString::fromUcs4(U"\U0001F3B5");
    const struct {
        QString text;
        QString read; // what the radio list gives back
    } cases[] = {
        {"Bell\x07 Song", "Bell Song"},
        {"A" + nul + "B", "AB"},
        {"\x01\x02\x1f<&>\x0b\x0c", "<&>"},
        {"tab\tkept", "tab\tkept"},
        {"Esc\x1b[31m", "Esc[31m"},
        {"\x7f and \u0085 are allowed", "\x7f and \u0085 are allowed"},
        {lone, "x"},
        {pair + " note", pair + " note"},
        {QString(QChar(0xFFFE)) + "nc" + QChar(0xFFFF), "nc"},
    };
    QList<wc::demo::DemoWish> wishes;
    int id = 0;
    // Each wish gets the text as artist and "by " plus the text as title, so both fields go
    // through the filter.
    for (const auto &c : cases)
        wishes.append({++id, {c.text, "by " + c.text}, false});

    // Builds the page directly, without a service; the base URL only appears in the links and is
    // never fetched.
    const QByteArray body = wc::demo::pages::RadioList("http://127.0.0.1:1", wishes, wc::demo::RadioListMode::Normal);
    const RadioListTexts read = ReadRadioList(body);
    // On failure the body is dumped as hex, because the offending characters may not print.
    ASSERT_TRUE(read.error.isEmpty()) << qPrintable(read.error) << "\n" << body.toHex(' ').constData();
    ASSERT_EQ(read.authors.size(), qsizetype(std::size(cases)));
    ASSERT_EQ(read.titles.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(read.authors[qsizetype(i)], cases[i].read) << cases[i].text.toUtf8().toHex(' ').constData();
        EXPECT_EQ(read.titles[qsizetype(i)], "by " + cases[i].read) << cases[i].text.toUtf8().toHex(' ').constData();
    }
}

TEST_F(DemoServiceTest, WishListPageShowsRowsOnlyForOpenWishesOfASignedInMember)
{
    // P1 picks the language: 1 is English, 0 is German.
    auto page = [this](Client &who, int language) {
        return who.Get(Url(QStringLiteral("/client/CatcheryWishlistClient.aspx?P1=%1").arg(language))).body;
    };
    const QByteArray anonymous = page(client, 1);
    EXPECT_FALSE(anonymous.contains("GridViewWishlist_"));
    EXPECT_TRUE(anonymous.contains("Please sign in"));
    EXPECT_TRUE(page(client, 0).contains("Bitte melde dich an"));
    // Changes need a session; they are sent back to the list all the same.
    EXPECT_EQ(client.Get(Url(QStringLiteral("/client/wish/add?artist=A&title=B"))).status, 302);
    EXPECT_EQ(client.Get(Url(QStringLiteral("/client/wish/remove?id=1"))).status, 302);
    // Neither change took effect: the three built-in wishes remain.
    EXPECT_EQ(service.OpenWishes().size(), 3);

    SignIn(client);
    const QByteArray english = page(client, 1);
    // The three built-in wishes give rows 0 to 2, each with a remove link by id.
    for (const char *text : {"id=\"GridViewWishlist_row0\"", "id=\"GridViewWishlist_row2\"", "First Light", "Nora Null",
             "/client/wish/remove?id=1", "action=\"/client/wish/add\""})
        EXPECT_TRUE(english.contains(text)) << text;
    EXPECT_TRUE(page(client, 0).contains("Meine Wunschliste"));

    // l=0 sends the redirect to the German list. Artist and title are decoded as UTF-8 with '+' as
    // a space, and open wishes read "artist - title".
    const Reply added
        = client.Get(Url(QStringLiteral("/client/wish/add?l=0&artist=Die+%C3%84rzte&title=Zu%20sp%C3%A4t")));
    EXPECT_EQ(added.status, 302);
    EXPECT_TRUE(added.Header("Location").endsWith("/client/CatcheryWishlistClient.aspx?P1=0"))
        << added.Header("Location").constData();
    EXPECT_TRUE(service.OpenWishes().contains(QStringLiteral("Die Ärzte - Zu spät")));
    EXPECT_TRUE(page(client, 0).contains("Die Ärzte"));

    // Without l the redirect goes to the English list.
    const Reply removed = client.Get(Url(QStringLiteral("/client/wish/remove?id=1")));
    EXPECT_TRUE(removed.Header("Location").endsWith("/client/CatcheryWishlistClient.aspx?P1=1"));
    EXPECT_FALSE(service.OpenWishes().contains(QStringLiteral("Wavecatchery Demo Band - First Light")));
    // One removed and one added, so there are still three.
    EXPECT_EQ(service.OpenWishes().size(), 3);

    for (int id = 2; id <= 4; ++id)
        client.Get(Url(QStringLiteral("/client/wish/remove?id=%1").arg(id)));
    EXPECT_TRUE(service.OpenWishes().isEmpty());
    const QByteArray empty = page(client, 1);
    EXPECT_FALSE(empty.contains("GridViewWishlist_"));
    EXPECT_TRUE(empty.contains("Your wish list is empty"));
}

TEST_F(DemoServiceTest, StationAnnouncesItsSongsAtFrameAlignedStartsInRealTimeAndDeliversTheWish)
{
    SignIn(client);
    // The lead and the wish are encoded here the same way the service makes them for station 2, so
    // the stream can be compared byte for byte.
    const QByteArray lead = SongMp3(QStringLiteral("Demo Radio"), QStringLiteral("Coming Up Next"), 1);
    const QByteArray wish = SongMp3(QStringLiteral("The Loopback Singers"), QStringLiteral("Localhost Blues"), 1.5);
    ASSERT_FALSE(lead.isEmpty());
    ASSERT_FALSE(wish.isEmpty());

    StationListener station;
    ASSERT_TRUE(station.Open(service.Port(), 2, true));
    EXPECT_TRUE(station.head.startsWith("HTTP/1.0 200 OK\r\n")) << station.head.constData();
    for (const QByteArray &line : {QByteArray("Content-Type: audio/mpeg"),
             QByteArray("icy-name: Wavecatchery Demo Radio 2"), QByteArray("icy-genre: Demo"),
             QByteArray("icy-br: 128"), "icy-url: " + service.BaseUrl().toUtf8(), QByteArray("icy-metaint: 8192")})
        EXPECT_TRUE((station.head + "\r\n").contains("\r\n" + line + "\r\n")) << line.constData();

    // The burst: about a second of audio at once.
    IcyReader reader(8192);
    // 12000 audio bytes within 700 ms of opening exceed the 11200 that 128 kbit/s alone would
    // deliver in that time, so a burst was sent.
    station.ReadUntil(
        reader, [&] { return reader.audio.size() >= 12000; }, 700);
    EXPECT_GE(reader.audio.size(), 12000);

    // In the stream, the filler starts right after the lead and the wish.
    const qint64 fillerStart = lead.size() + wish.size();
    station.ReadUntil(
        reader, [&] { return reader.titles.size() >= 3; }, 8000);
    // Three titles mean the filler has begun. After the 16000-byte burst, audio comes at 16 bytes
    // per ms, so for example 56000 bytes may take at most 2500 + 1500 ms since Open.
    ASSERT_EQ(reader.titles.size(), 3);
    // Slower than real time only by what a busy machine may add.
    EXPECT_LE(station.Elapsed(), (reader.audio.size() - 16000) / 16 + 1500);

    // The first block follows 8192 audio bytes, so a song at 0 is announced at 8192. A song
    // starting at 16300 would be announced at 16384, the next multiple.
    auto boundary = [](qint64 start) { return std::max<qint64>(8192, (start + 8191) / 8192 * 8192); };
    const QList<QPair<qint64, QString>> expected = {
        {boundary(0), QStringLiteral("Demo Radio - Coming Up Next")},
        {boundary(lead.size()), QStringLiteral("The Loopback Singers - Localhost Blues")},
        {boundary(fillerStart), QStringLiteral("Demo Radio - Filler 1")},
    };
    EXPECT_EQ(reader.titles, expected);
    // The stream's audio is exactly the lead followed by the wish, with the MP3 bytes unchanged.
    EXPECT_EQ(reader.audio.left(lead.size()), lead);
    EXPECT_EQ(reader.audio.mid(lead.size(), wish.size()), wish);
    // After the wish the station goes on with filler instead of closing.
    EXPECT_TRUE(station.Connected());

    // Sent to its end: delivered, and gone from the radio list and the open rows.
    EXPECT_EQ(service.DeliveredWishes(), QStringList {QStringLiteral("The Loopback Singers - Localhost Blues")});
    EXPECT_EQ(service.OpenWishes().size(), 2);
    const QByteArray radioList = client.Get(Url(QStringLiteral("/client/radiolist.asx"))).body;
    EXPECT_EQ(radioList.count("<ENTRY>"), 2);
    EXPECT_FALSE(radioList.contains("/station/2/"));
    const QByteArray page = client.Get(Url(QStringLiteral("/client/CatcheryWishlistClient.aspx?P1=1"))).body;
    EXPECT_TRUE(page.contains("Localhost Blues")); // among the recorded ones
    EXPECT_FALSE(page.contains("remove?id=2"));
    EXPECT_FALSE(page.contains("GridViewWishlist_row2"));
}

TEST_F(DemoServiceTest, StationWithoutMetadataHangsUpWhenToldAndDeliversNothingUnfinished)
{
    const QByteArray lead = SongMp3(QStringLiteral("Demo Radio"), QStringLiteral("Coming Up Next"), 1);
    const QByteArray wish = SongMp3(QStringLiteral("Nora Null"), QStringLiteral("Silence Is Golden"), 1.5);
    // 1.5 s at 16000 bytes per second is 24000 bytes, the audio the listener gets before the
    // hang-up.
    service.SetStationDropAfterSeconds(1.5);

    StationListener station;
    // Station 3, asked for no metadata: the head has no icy-metaint and the body is plain audio.
    ASSERT_TRUE(station.Open(service.Port(), 3, false));
    EXPECT_FALSE(station.head.toLower().contains("icy-metaint"));
    IcyReader reader(0);
    // A condition that never holds, so reading goes on until the service hangs up, or 5 s after
    // Open.
    station.ReadUntil(
        reader, [] { return false; }, 5000);
    EXPECT_FALSE(station.Connected());
    EXPECT_EQ(reader.audio, (lead + wish).left(24000));
    // The wish was cut off mid-song, so it stays open and undelivered.
    EXPECT_TRUE(service.DeliveredWishes().isEmpty());
    EXPECT_EQ(service.OpenWishes().size(), 3);

    // An unknown id and a non-numeric one both give 404.
    EXPECT_EQ(client.Get(Url(QStringLiteral("/station/99/stream.mp3"))).status, 404);
    EXPECT_EQ(client.Get(Url(QStringLiteral("/station/x/stream.mp3"))).status, 404);
}

TEST_F(DemoServiceTest, AnswersWhileTheClientThreadBlocksAndDelaysAllButStations)
{
    // Every non-station answer waits 800 ms. RawGet blocks this thread without an event loop, so
    // getting an answer shows the service serves from its own thread.
    service.SetResponseDelayMs(800);
    QElapsedTimer clock;
    clock.start();
    const QByteArray answer = RawGet(service.Port(), "/com/wcf/_public/misc/miscFAQ.cfm?l=1");
    EXPECT_GE(clock.elapsed(), 800);
    EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK\r\n")) << answer.left(200).constData();
    EXPECT_TRUE(answer.contains("\r\nConnection: close\r\n"));
    const auto bodyStart = answer.indexOf("\r\n\r\n") + 4;
    // Content-Length must equal the number of bytes after the blank line.
    EXPECT_TRUE(answer.contains("\r\nContent-Length: " + QByteArray::number(answer.size() - bodyStart) + "\r\n"));

    clock.restart();
    StationListener station;
    ASSERT_TRUE(station.Open(service.Port(), 1, false));
    // Stations are exempt from the delay, so their head arrives well under 800 ms.
    EXPECT_LT(clock.elapsed(), 600);
}

TEST_F(DemoServiceTest, RefuseAllClosesConnectionsUnanswered)
{
    const QString faq = Url(QStringLiteral("/com/wcf/_public/misc/miscFAQ.cfm?l=1"));
    // Connections are closed without an answer, and such requests are not counted.
    service.SetRefuseAll(true);
    const Reply refused = client.Get(faq);
    EXPECT_NE(refused.error, QNetworkReply::NoError);
    // status 0 means no HTTP status line arrived.
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(refused.body.isEmpty());
    EXPECT_TRUE(RawGet(service.Port(), "/com/wcf/_public/misc/miscFAQ.cfm?l=1").isEmpty());
    EXPECT_EQ(service.RequestCount(), 0);

    service.SetRefuseAll(false);
    // After switching back, requests are answered again, and only this one is counted.
    EXPECT_EQ(client.Get(faq).status, 200);
    EXPECT_EQ(service.RequestCount(), 1);
}

TEST_F(DemoServiceTest, RadioListFailureModes)
{
    SignIn(client);
    const QString radioList = Url(QStringLiteral("/client/radiolist.asx"));

    // Garbage mode sends at least 64 bytes without any '<', so no XML parser can accept it. The
    // session check still comes first, as the anonymous client shows.
    service.SetRadioListMode(RadioListMode::Garbage);
    const QByteArray garbage = client.Get(radioList).body;
    EXPECT_GE(garbage.size(), 64);
    EXPECT_FALSE(garbage.contains('<'));
    EXPECT_FALSE(garbage.contains("not authenticated"));
    Client anonymous;
    EXPECT_EQ(anonymous.Get(radioList).body, "not authenticated\r\nplease sign in\r\n");

    // BrokenEntry writes one entry per line after the ASX line. The second entry lacks its AUTHOR
    // but keeps its TITLE.
    service.SetRadioListMode(RadioListMode::BrokenEntry);
    const QByteArray broken = client.Get(radioList).body;
    EXPECT_TRUE(broken.startsWith("<ASX VERSION=\"3.0\">"));
    const QList<QByteArray> entries = broken.split('\n').mid(1, 3);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0].contains("<AUTHOR>Wavecatchery Demo Band</AUTHOR>"));
    EXPECT_FALSE(entries[1].contains("<AUTHOR>"));
    EXPECT_TRUE(entries[1].contains("<TITLE>Localhost Blues</TITLE>"));
    EXPECT_TRUE(entries[2].contains("<AUTHOR>Nora Null</AUTHOR>"));

    service.SetRadioListMode(RadioListMode::Normal);
    // Normal mode lists all three authors again.
    EXPECT_EQ(client.Get(radioList).body.count("<AUTHOR>"), 3);
}

TEST(DemoServiceStart, FailsWithAReasonAndRestartsWithItsWishes)
{
    // A missing encoder program makes Start fail, with the path in the reason and Port left at 0.
    DemoServiceConfig noEncoder = QuickConfig();
    noEncoder.encoderProgram = QStringLiteral("/nonexistent/lame");
    DemoService withoutLame(noEncoder);
    EXPECT_FALSE(withoutLame.Start());
    EXPECT_TRUE(withoutLame.ErrorString().contains(QStringLiteral("/nonexistent/lame")))
        << qPrintable(withoutLame.ErrorString());
    EXPECT_EQ(withoutLame.Port(), 0);

    DemoService first(QuickConfig());
    ASSERT_TRUE(first.Start());
    // A second service on the first one's port fails to start, and its reason names the port.
    DemoServiceConfig samePort = QuickConfig();
    samePort.port = first.Port();
    DemoService second(samePort);
    EXPECT_FALSE(second.Start());
    EXPECT_TRUE(second.ErrorString().contains(QString::number(first.Port()))) << qPrintable(second.ErrorString());

    // Wishes belong to the service object, not to its listener, so they survive Stop and Start.
    first.AddWish(QStringLiteral("Kept"), QStringLiteral("Across Restarts"));
    first.Stop();
    EXPECT_EQ(first.Port(), 0);
    // After Stop the old port gives no answer within a second.
    EXPECT_TRUE(RawGet(samePort.port, "/com/wcf/_public/misc/miscFAQ.cfm", 1000).isEmpty());
    ASSERT_TRUE(first.Start());
    EXPECT_TRUE(first.OpenWishes().contains(QStringLiteral("Kept - Across Restarts")));
    EXPECT_TRUE(RawGet(first.Port(), "/com/wcf/_public/misc/miscFAQ.cfm").startsWith("HTTP/1.0 200 OK"));
}

// Runs `ffmpeg` to turn an MP3 into stereo float PCM at 44.1 kHz; empty when
// there is no ffmpeg or it fails.
std::vector<float> DecodeWithFfmpeg(const QByteArray &mp3)
{
    // Returns empty when ffmpeg is not on the path, which lets callers skip instead of failing.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return {};
    wc::test::TempDir dir;
    const QByteArray in = QFile::encodeName(dir.write(QStringLiteral("in.mp3"), mp3));
    const QByteArray out = QFile::encodeName(dir.file(QStringLiteral("out.raw")));
    const QByteArray exe = QFile::encodeName(ffmpeg);
    // -nostdin keeps ffmpeg from reading the terminal, and -v error silences everything but
    // errors. The output is raw little-endian 32-bit float, two channels, 44100 Hz.
    const QList<QByteArray> args
        = {exe, "-nostdin", "-v", "error", "-i", in, "-f", "f32le", "-ac", "2", "-ar", "44100", out};
    // argv points into the QByteArrays of args, which live until after the spawn.
    std::vector<char *> argv;
    for (const QByteArray &arg : args)
        argv.push_back(const_cast<char *>(arg.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    // waitpid is retried when a signal interrupts it. The result is then judged by the output file
    // alone.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    const QByteArray raw = wc::test::TempDir::read(QString::fromLocal8Bit(out));
    // Integer division drops a trailing partial float. Each value is read little-endian, as f32le
    // states.
    std::vector<float> pcm(size_t(raw.size()) / sizeof(float));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = qFromLittleEndian<float>(raw.constData() + i * sizeof(float));
    return pcm;
}

TEST(DemoSongs, EncoderGetsTheSampleFormatItsCommandLineStates)
{
    // If the encoder read the samples in a format other than the one its command line states, the
    // decoded tone would not keep its 440 Hz or its level.
    const std::vector<float> tone = wc::test::Sine(440, 2, kSongSampleRate, kSongChannels, 0.3);
    QString error;
    const QByteArray mp3 = EncodeMp3(tone, QStringLiteral("lame"), nullptr, &error);
    ASSERT_FALSE(mp3.isEmpty()) << qPrintable(error);
    const std::vector<float> decoded = DecodeWithFfmpeg(mp3);
    // Without ffmpeg there is nothing to decode with, so the test is skipped rather than failed.
    if (decoded.empty())
        GTEST_SKIP() << "no ffmpeg to decode with";
    EXPECT_NEAR(wc::test::DominantFrequency(decoded, 2, 44100), 440.0, 3.0);
    // The level is compared starting 44100 values into the decoded samples, away from the start of
    // the stream, within 0.5 dB.
    EXPECT_NEAR(wc::test::RmsDb(decoded.data() + 44100, 44100, 2), wc::test::RmsDb(tone, 2), 0.5);
}

TEST(DemoSongs, AreCbr128JointStereoFramesOnly)
{
    const QByteArray mp3 = SongMp3(QStringLiteral("Nora Null"), QStringLiteral("Silence Is Golden"), 3);
    ASSERT_FALSE(mp3.isEmpty());
    // 16000 bytes a second, plus the encoder's delay and padding.
    EXPECT_GE(mp3.size(), 48000);
    // At most four extra frames of the longest size, 418 bytes with padding.
    EXPECT_LE(mp3.size(), 48000 + 4 * 418);
    qsizetype pos = 0;
    int frames = 0;
    // Walks frame by frame from byte 0. Every frame must carry the same header fields, and the
    // walk must end exactly at the file's end, so no tag or partial frame sits before, between or
    // after the frames.
    while (pos + 4 <= mp3.size()) {
        const auto *h = reinterpret_cast<const uchar *>(mp3.constData() + pos);
        ASSERT_EQ(h[0], 0xFF) << "frame " << frames;
        ASSERT_EQ(h[1], 0xFB) << "frame " << frames;         // MPEG-1 layer III, no CRC
        ASSERT_EQ(h[2] >> 4, 9) << "frame " << frames;       // 128 kbit/s
        ASSERT_EQ((h[2] >> 2) & 3, 0) << "frame " << frames; // 44.1 kHz
        ASSERT_EQ(h[3] >> 6, 1) << "frame " << frames;       // joint stereo
        if (frames == 0) {
            const QByteArray first = mp3.mid(4, 60);
            // The first frame must not carry a Xing or Info header.
            EXPECT_FALSE(first.contains("Xing") || first.contains("Info"));
        }
        // 417 bytes plus the padding bit (bit 1 of the third header byte), so a padded frame is
        // 418 bytes.
        pos += 417 + ((h[2] >> 1) & 1);
        ++frames;
    }
    EXPECT_EQ(pos, mp3.size());
}

TEST(DemoSongs, AreQuietAtTheEdgesNeverDigitalSilenceAndDifferBySong)
{
    using wc::test::PeakDb;
    using wc::test::RmsDb;
    const std::vector<float> song = SynthesizeSong(QStringLiteral("Nora Null"), QStringLiteral("Silence Is Golden"), 6);
    // Interleaved samples: 6 s × rate × channels.
    ASSERT_EQ(song.size(), size_t(6 * kSongSampleRate * kSongChannels));
    const int rate = kSongSampleRate;
    // at(s) points to the first sample of the frame s seconds in.
    auto at = [&](double seconds) { return song.data() + size_t(seconds * rate) * kSongChannels; };

    // The loudest sample sits at about -10 dB.
    EXPECT_NEAR(PeakDb(song, kSongChannels), -10.0, 0.5);
    // The first 20 ms (rate/50) sit at least 20 dB below a full second from 2 s: the song fades
    // in.
    EXPECT_LT(RmsDb(at(0), rate / 50, kSongChannels), RmsDb(at(2), rate, kSongChannels) - 20);    // fading in
    // 25 ms from 5.15 s are just as far down: the fade-out is done before the end.
    EXPECT_LT(RmsDb(at(5.15), rate / 40, kSongChannels), RmsDb(at(2), rate, kSongChannels) - 20); // faded out
    // The last 0.75 s peaks between -76 and -65 dB: quiet, but not all zeros.
    const double tailPeak = PeakDb(at(5.25), int(0.75 * rate), kSongChannels);
    EXPECT_LT(tailPeak, -65.0);
    EXPECT_GT(tailPeak, -76.0);

    // The same artist and title give identical samples, which the byte-for-byte station tests
    // depend on.
    EXPECT_EQ(SynthesizeSong(QStringLiteral("Nora Null"), QStringLiteral("Silence Is Golden"), 6), song);
    const std::vector<float> other = SynthesizeSong(QStringLiteral("Nora Null"), QStringLiteral("First Light"), 6);
    // Another title by the same artist gives a different dominant frequency over 3 s from 1 s in.
    EXPECT_NE(wc::test::DominantFrequency(at(1), rate * 3, kSongChannels, rate),
        wc::test::DominantFrequency(other.data() + size_t(rate) * kSongChannels, rate * 3, kSongChannels, rate));
}

} // namespace
