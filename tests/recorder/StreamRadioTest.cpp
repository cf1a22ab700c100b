/*
 * Tests the recorder's stream radio against local servers. It checks how an address is routed to a
 * player kind by its text alone, and how the station list's fields follow the selection. It checks
 * how the station resolver reads ASX, PLS, M3U, SMIL and bare-line playlists, and follows them
 * over HTTP down to an audio address. It checks how a radio opens, plays, announces titles and
 * state, and closes. TestRadioServer serves MP3 tone songs with stream titles, and TestHttpServer
 * serves playlist pages. WaitUntil keeps the event loop running until the asynchronous answers and
 * callbacks arrive.
 */
#include "library/QSRadioList.h"
#include "recorder/QSStreamRadio.h"
#include "recorder/StationResolver.h"
#include "support/Signals.h"
#include "support/TestHttpServer.h"
#include "support/TestRadioServer.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TestHttpServer;
using wc::test::TestRadioServer;
using wc::test::WaitUntil;

namespace {

// Two channels at half level, 44.1 kHz, 128 kbps; each song gets its own frequency so the songs
// differ in the stream.
QByteArray toneMp3(double hz, double seconds)
{
    return test::EncodeMp3(test::Sine(hz, seconds, 44100, 2, 0.5), 44100, 2, 128);
}

// A radio as the recorder uses it, without a sound card, recording every
// event it raises.
struct RadioFixture {
    // One radio per test; the lists below fill in the order the callbacks fire, so a test can
    // check sequence as well as content.
    TQSStreamRadio radio;
    QList<TQSRadioStateType> states;
    QStringList errors, titles, artists, announcements;
    // One (isLive, duration) pair per live-state report; the first pair is what the station
    // reported on opening.
    QList<QPair<bool, qint64>> live;

    RadioFixture()
    {
        // The player takes its program directory from the WC_DATA_DIR environment variable and
        // plays to output device 0.
        radio.Player().SetProgramDir(qEnvironmentVariable("WC_DATA_DIR"));
        radio.Player().SelectOutputDevice(0);
        // Player type and other arguments are dropped where a test needs only the value.
        radio.OnStateChange = [this](TQSRadioPlayerType, TQSRadioStateType state) { states << state; };
        // Errors are kept as "<numeric player type>:<text>", so a test can tell which route raised
        // them.
        radio.OnError
            = [this](TQSRadioPlayerType type, const QString &text) { errors << QString::number(type) + ":" + text; };
        radio.OnTitleChange = [this](TQSRadioPlayerType, const QString &text) { titles << text; };
        radio.OnArtistChange = [this](TQSRadioPlayerType, const QString &text) { artists << text; };
        radio.OnStreamTitle = [this](const QString &text) { announcements << text; };
        radio.OnLiveState
            = [this](TQSRadioPlayerType, bool isLive, qint64 duration) { live << qMakePair(isLive, duration); };
    }
};

} // namespace

TEST(StreamRadioClassify, RoutesByAddress)
{
    const struct {
        const char *url;
        TQSRadioPlayerType route;
    } cases[] = {
        {"dummy", pt_Extern},
        {"http://host/a.mp3", pt_Bass},
        {"http://host/A.MP3", pt_Bass},
        {"http://host/stream.ogg", pt_Bass},
        {"http://host/list.asx", pt_WMP},
        {"http://host/list.m3u", pt_WMP},
        {"mms://host/live", pt_WMP},
        {"http://host/x.rm", pt_Real},
        {"http://host/station.pls", pt_Real},
        {"http://www.radio.example/live", pt_Real}, // ".ra" inside the host name
        {"rtsp://host/format=real", pt_Real},
        // No test matches: the engine gets to try.
        {"MMS://HOST/LIVE", pt_Bass},
        {"http://host:8000/", pt_Bass},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQSStreamRadio::Classify(QString::fromLatin1(c.url)), c.route) << c.url;
}

TEST(StreamRadioList, AddSelectsAndFieldsFollowTheSelection)
{
    TQSRadioList list;
    EXPECT_TRUE(list.StationURL().isEmpty());
    // Add returns the new index and selects the new station, which is why the title reads "Two"
    // before any Select.
    EXPECT_EQ(list.Add("One", "A", "http://a/1.mp3"), 0);
    EXPECT_EQ(list.Add("Two", "B", "http://b/2.mp3"), 1);
    EXPECT_EQ(list.StationTitle(), "Two");
    list.Select(0);
    EXPECT_EQ(list.StationAuthor(), "A");
    EXPECT_EQ(list.StationURL(), "http://a/1.mp3");
    // An index past the end leaves every field empty rather than keeping the old selection.
    list.Select(7);
    EXPECT_TRUE(list.StationTitle().isEmpty());
    list.Delete(0);
    EXPECT_EQ(list.Count(), 1);
}

TEST(StationResolver, PlaylistDocuments)
{
    const QUrl base("http://host/dir/list");
    const struct {
        QByteArray document;
        QStringList entries;
    } cases[] = {
        {"<ASX VERSION=\"3.0\"><ENTRY><REF HREF=\"mms://a/live\"/></ENTRY><Entry><ref "
         "href='http://b/2'/></Entry></ASX>",
            {"mms://a/live", "http://b/2"}},
        {"[playlist]\nNumberOfEntries=2\nFile2=http://b/2\nFile1=http://a/1\nTitle1=x\n", {"http://a/1", "http://b/2"}},
        {"#EXTM3U\n#EXTINF:-1,Radio\nhttp://a:8000/\n\nhttp://b/\n", {"http://a:8000/", "http://b/"}},
        {"rtsp://real.example/live.rm\r\n", {"rtsp://real.example/live.rm"}},
        {"<smil><body><audio src=\"rtsp://a/b.rm\"/></body></smil>", {"rtsp://a/b.rm"}},
        {"<asx version=\"3.0\"><entry><ref href=\"stream.mp3\"/></entry></asx>", {"http://host/dir/stream.mp3"}},
        {"<asx><entry><REF TITLE=\"a > b\" Href = 'http://c/'/><ref href=unquoted><ref/><ref href=\"\"></asx>",
            {"http://c/"}},
        {"<asx><entryref\nhref=\"http://d/\"><ref data-href=\"http://x/\" href=\"http://e/\"></asx>",
            {"http://d/", "http://e/"}},
        {"<html><body>Not found</body></html>", {}},
        {"just some words here", {}},
        {QByteArray("ID3\x03\0\0\0\0\0\0binary", 16), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TStationResolver::ParsePlaylist(c.document, base), c.entries) << c.document.constData();
    // The engine address turns mms into mmsh and leaves rtsp as it is.
    EXPECT_EQ(TStationResolver::EngineAddress("mms://a/b"), "mmsh://a/b");
    EXPECT_EQ(TStationResolver::EngineAddress("rtsp://a/b"), "rtsp://a/b");
}

namespace {

// `head`, then `unit` again and again, then `tail`: MaxDocumentBytes in all,
// the most the resolver reads.
QByteArray hostileDocument(const QByteArray &head, const QByteArray &unit, const QByteArray &tail)
{
    // Units are added only while the head, units and tail still fit. Spaces then make up the rest,
    // and the tail closes it. Had MaxDocumentBytes been 20 with a 5-byte head, a 5-byte unit and a
    // 3-byte tail: 5, 10, 15 bytes, then 15+5+3 > 20 stops, 2 spaces, 20 in all.
    QByteArray document = head;
    while (document.size() + unit.size() + tail.size() <= TStationResolver::MaxDocumentBytes)
        document += unit;
    document += QByteArray(TStationResolver::MaxDocumentBytes - document.size() - tail.size(), ' ');
    return document + tail;
}

} // namespace

// A station's server may send anything up to the size the resolver reads; a
// document shaped to make a pattern try every element start against the rest
// of the text held the user-interface thread for most of a minute where the
// pattern engine runs interpreted, as it does here when this test runs in a
// process of its own (as CTest runs it). It is read in one pass.
TEST(StationResolver, HostileDocumentsOfTheLargestSizeAreReadAtOnce)
{
    // The caller's setting is saved before JIT is turned off, and restored at the end. Unset stays
    // unset.
    const QByteArray jit = qgetenv("QT_ENABLE_REGEXP_JIT");
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
    const QByteArray good = "<ref href=\"http://last/\"/>";
    const QByteArray closedThenGood = ">\n" + good;
    const struct {
        const char *name;
        QByteArray document;
        bool lastEntryFound;
    } cases[] = {
        {"elements never closed", hostileDocument("<asx>", "<ref ", good), true},
        {"values never quoted", hostileDocument("<asx>", "<ref href=", closedThenGood), true},
        {"other attributes", hostileDocument("<ASX>", "<REF h=", closedThenGood), true},
        {"attribute names only", hostileDocument("<asx><ref ", "href ", good), true},
        {"stray equals signs", hostileDocument("<asx>", "<entryref = = ", closedThenGood), true},
        {"element names only", hostileDocument("<asx>", "<entryref", ""), false},
        {"quote never closed", hostileDocument("<asx><ref href=\"", "<ref href=", ""), false},
        {"smil", hostileDocument("<smil>", "<audio src=", ">\n<audio src='http://last/'/>"), true},
    };
    for (const auto &c : cases) {
        // Every case fills the document to exactly MaxDocumentBytes, the largest input the
        // resolver reads.
        ASSERT_EQ(c.document.size(), TStationResolver::MaxDocumentBytes) << c.name;
        QElapsedTimer timer;
        timer.start();
        const QStringList entries = TStationResolver::ParsePlaylist(c.document, QUrl("http://host/list.asx"));
        // Loose: a busy machine may be slow, but not by a thousand times.
        EXPECT_LT(timer.elapsed(), 5000) << c.name;
        // Only the cases whose tail holds a complete ref check the entry. For "element names only"
        // and "quote never closed" just the time counts.
        if (c.lastEntryFound)
            EXPECT_EQ(entries.value(entries.size() - 1), "http://last/") << c.name;
    }

    // And through the network, as a station's address is resolved.
    TestHttpServer web;
    // Over the network the last entry wins too, and it comes back as the engine address ("mms"
    // becomes "mmsh").
    web.SetPage("/hostile.asx", hostileDocument("<asx>", "<ref href=", ">\n<ref href=\"mms://last/live\"/>"));
    TStationResolver resolver;
    QString resolved;
    resolver.Resolve(web.Url("/hostile.asx"), [&](const QString &address) { resolved = address; });
    EXPECT_TRUE(WaitUntil([&] { return !resolved.isEmpty(); }, 30000));
    EXPECT_EQ(resolved, "mmsh://last/live");
    if (jit.isNull())
        qunsetenv("QT_ENABLE_REGEXP_JIT");
    else
        qputenv("QT_ENABLE_REGEXP_JIT", jit);
}

TEST(StationResolver, FollowsNestedListsAndStopsAtAudio)
{
    TestHttpServer web;
    TestRadioServer radio;
    ASSERT_TRUE(radio.Start());
    // Outer PLS points to an inner M3U, which points to the audio stream; the answer must be the
    // stream address after both lists are followed.
    web.SetPage("/outer.pls", QStringLiteral("[playlist]\nFile1=%1\n").arg(web.Url("/inner.m3u")).toUtf8());
    web.SetPage("/inner.m3u", (radio.Url("/radio") + "\n").toUtf8());
    TStationResolver resolver;
    QString resolved = "-";
    resolver.Resolve(web.Url("/outer.pls"), [&](const QString &address) { resolved = address; });
    EXPECT_EQ(resolved, "-") << "the answer comes later, from the event loop";
    ASSERT_TRUE(WaitUntil([&] { return resolved != "-"; }));
    EXPECT_EQ(resolved, radio.Url("/radio"));

    // A missing document is left to the engine, which reports its own error.
    resolved = "-";
    // A page the server lacks yields the requested address unchanged.
    resolver.Resolve(web.Url("/missing.asx"), [&](const QString &address) { resolved = address; });
    ASSERT_TRUE(WaitUntil([&] { return resolved != "-"; }));
    EXPECT_EQ(resolved, web.Url("/missing.asx"));

    // A new request cancels the one before: its answer never comes.
    int answers = 0;
    // The first request is still waiting on the network when the second replaces it. Only the mms
    // answer may come.
    resolver.Resolve(web.Url("/outer.pls"), [&](const QString &) { ++answers; });
    resolver.Resolve("mms://host/live", [&](const QString &address) {
        ++answers;
        resolved = address;
    });
    // The condition is never true; this only runs the event loop for half a second so a cancelled
    // answer would have time to arrive.
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(resolved, "mmsh://host/live");
}

TEST(StreamRadio, PlaysAStationAndReportsItsDetails)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    // The station name and genre given here are what Info1 and Info2 must report.
    server.SetRadio({{"Alpha - One", toneMp3(440, 2)}, {"Beta - Two", toneMp3(660, 2)}}, 4000, 128,
        TestRadioServer::Pacing::AsFastAsPossible, "Test FM", "Pop");
    RadioFixture fx;
    // The address has no ".mp3": the engine route tries it anyway.
    ASSERT_TRUE(fx.radio.OpenStation("Two", "Beta", server.Url("/radio")));
    EXPECT_EQ(fx.radio.PlayerType(), pt_Bass);
    ASSERT_FALSE(fx.titles.isEmpty());
    EXPECT_EQ(fx.titles.first(), "Beta-Two") << "the expected song is announced before the stream opens";
    EXPECT_EQ(fx.radio.Info1(), "Test FM");
    EXPECT_EQ(fx.radio.Info2(), "Pop");
    // The stream's own title arrives later, as "Beta - Two", through OnStreamTitle.
    ASSERT_TRUE(WaitUntil([&] { return fx.announcements.contains("Beta - Two"); }));
    EXPECT_EQ(fx.radio.Title(), "Beta - Two");
    ASSERT_FALSE(fx.live.isEmpty());
    EXPECT_TRUE(fx.live.first().first) << "a station without a length is live";
    EXPECT_TRUE(fx.states.contains(rs_Connecting));
    EXPECT_TRUE(fx.states.contains(rs_playing));

    // After Close only one state change, rs_closed, is expected, and the title, station info and
    // stream address are cleared.
    fx.states.clear();
    fx.radio.Close();
    EXPECT_FALSE(fx.radio.Busy());
    EXPECT_EQ(fx.states, QList<TQSRadioStateType> {rs_closed});
    EXPECT_TRUE(fx.radio.Title().isEmpty());
    EXPECT_TRUE(fx.radio.Info1().isEmpty());
    EXPECT_TRUE(fx.radio.StreamURL().isEmpty());
}

TEST(StreamRadio, ASecondStationClosesTheFirst)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetRadio({{"A - B", toneMp3(440, 3)}}, 4000, 128, TestRadioServer::Pacing::RealTime);
    RadioFixture fx;
    ASSERT_TRUE(fx.radio.OpenStation(QString(), QString(), server.Url("/radio")));
    // With no title or author, no "-" placeholder is announced.
    EXPECT_TRUE(fx.titles.isEmpty() || fx.titles.first() != "-") << "an empty title is not announced";
    fx.states.clear();
    ASSERT_TRUE(fx.radio.OpenStation("T", "A", server.Url("/radio")));
    // Opening over a busy radio first closes it (rs_closed), then connects, in that order.
    ASSERT_GE(fx.states.size(), 2);
    EXPECT_EQ(fx.states.at(0), rs_closed);
    EXPECT_EQ(fx.states.at(1), rs_Connecting);
    fx.radio.Close();
}

TEST(StreamRadio, FailuresCloseTheRadio)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    RadioFixture fx;
    EXPECT_FALSE(fx.radio.OpenStation("T", "A", server.Url("/missing.mp3")));
    EXPECT_FALSE(fx.errors.isEmpty());
    EXPECT_FALSE(fx.radio.Busy());

    // The dummy address plays nothing but runs the clock.
    fx.errors.clear();
    // "dummy" reaches rs_playing without a stream. Each TimerTick adds one second to PlaySeconds,
    // and Close resets it to 0.
    EXPECT_TRUE(fx.radio.PlayURL("dummy", 96));
    EXPECT_EQ(fx.radio.RadioState(), rs_playing);
    fx.radio.TimerTick();
    EXPECT_EQ(fx.radio.PlaySeconds(), 1);
    fx.radio.Close();
    EXPECT_EQ(fx.radio.PlaySeconds(), 0);

    // A playlist address whose stream cannot be played ends in an error too.
    TestHttpServer web;
    web.SetPage("/list.m3u", (server.Url("/missing") + "\n").toUtf8());
    fx.errors.clear();
    // PlayURL succeeds at once because a playlist address is routed to the WMP player. The failure
    // of the listed stream comes later, as an error prefixed by the numeric player type, after
    // which the radio is no longer busy.
    EXPECT_TRUE(fx.radio.PlayURL(web.Url("/list.m3u"), 0));
    EXPECT_EQ(fx.radio.PlayerType(), pt_WMP);
    ASSERT_TRUE(WaitUntil([&] { return !fx.errors.isEmpty(); }));
    EXPECT_TRUE(fx.errors.first().startsWith("2:"));
    EXPECT_FALSE(fx.radio.Busy());
}

TEST(StreamRadio, PlaylistRoutePlaysTheResolvedStream)
{
    TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetRadio({{"Gamma - Three", toneMp3(880, 3)}}, 4000, 128, TestRadioServer::Pacing::RealTime);
    TestHttpServer web;
    web.SetPage("/station.pls", QStringLiteral("[playlist]\nFile1=%1\n").arg(server.Url("/radio")).toUtf8());
    RadioFixture fx;
    // A .pls address takes the Real route. Once playing, PlayingURL is the stream the playlist
    // named, not the playlist itself.
    EXPECT_TRUE(fx.radio.PlayURL(web.Url("/station.pls"), 0));
    EXPECT_EQ(fx.radio.PlayerType(), pt_Real);
    ASSERT_TRUE(WaitUntil([&] { return fx.radio.RadioState() == rs_playing; })) << fx.errors.join('|').toStdString();
    EXPECT_EQ(fx.radio.PlayingURL(), server.Url("/radio"));
    ASSERT_TRUE(WaitUntil([&] { return fx.announcements.contains("Gamma - Three"); }));
    fx.radio.Close();
}
