/*
 * Tests the hand-over of a play list to a running music server. Each fixture test starts its own
 * server, points the client library at it through MPD_HOST and MPD_PORT with ServerAddress, fills
 * a TPlayList from fixture songs and runs MusicServerHandOver::Run. It then checks the result's
 * counts, the copies in the import folder and the playlist file the server keeps. The last test
 * runs with no server at all.
 */
#include "export/MusicServerHandOver.h"

#include "export/ExportFixture.h"
#include "export/MusicServer.h"
#include "metadata/MPEGaudio.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::ExportFixture;
using wc::test::MusicServer;

namespace {

// Points the client library at a server for the length of a test.
class ServerAddress {
public:
    // An empty port unsets MPD_PORT, so a value left from an earlier address does not apply to a
    // socket path.
    ServerAddress(const QString &host, const QString &port)
    {
        qputenv("MPD_HOST", host.toUtf8());
        if (port.isEmpty())
            qunsetenv("MPD_PORT");
        else
            qputenv("MPD_PORT", port.toUtf8());
    }
    // Both variables are cleared, not restored, so the next test starts with no address set.
    ~ServerAddress()
    {
        qunsetenv("MPD_HOST");
        qunsetenv("MPD_PORT");
    }
};

class MusicServerHandOverTest : public ::testing::Test, protected ExportFixture {
protected:
    // The server member is built before SetUp and waits up to 200 × 25 ms for its greeting; if it
    // still does not answer, the test stops here and prints the server's log.
    void SetUp() override { ASSERT_TRUE(m_server.Answers()) << m_server.Log().toStdString(); }
    // Replaces the whole list, so each Run below hands over only the songs named in the latest
    // call.
    void Songs(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names)
            paths << Song(name);
        m_list.Clear();
        Fill(m_list, paths);
    }
    // The path below the server's music folder where the hand-over is expected to copy a song.
    QString Import(const QString &name) const
    {
        return m_server.MusicFolder() + "/" + MusicServerHandOver::ImportFolderName + "/" + name;
    }

    MusicServer m_server;
    TPlayList m_list;
};

} // namespace

// Three runs against the same server. The first copies all three songs. The second, which replaces
// the playlist by default, finds all three already there and still counts three. The third appends
// one song, so the count is four, and writes the album tag into that copy.
TEST_F(MusicServerHandOverTest, ReplacesOrAddsToAPlaylistWithTheAlbumInTheCopies)
{
    ServerAddress address(m_server.Socket(), {}); // the local socket: the server tells its music folder
    EXPECT_TRUE(MusicServerHandOver::ServerAnswers());
    Songs({"A - One", "B - Two", "C - Three"});
    HandOverOptions options;
    options.playlistName = "Party";
    HandOverResult result = MusicServerHandOver::Run(m_list, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString() << result.failures.join('\n').toStdString();
    EXPECT_EQ(result.copied, 3);
    EXPECT_EQ(result.count, 3);
    EXPECT_TRUE(QFileInfo::exists(Import("A - One.MP3")));

    // Again, replacing: still three songs, none copied twice.
    result = MusicServerHandOver::Run(m_list, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.alreadyThere, 3);
    EXPECT_EQ(result.count, 3);

    // Added to, with an album name.
    Songs({"D - Four"});
    options.emptyPlaylist = false;
    options.setAlbum = true;
    options.album = "Summer Mix";
    result = MusicServerHandOver::Run(m_list, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.count, 4);
    EXPECT_TRUE(m_server.PlaylistFile("Party").contains("sonoCrate-Imports/D - Four.MP3"));
    TMPEGaudio analyser;
    ASSERT_TRUE(analyser.LoadFromFile(Import("D - Four.MP3")));
    EXPECT_EQ(analyser.ID3v2().Album(), "Summer Mix");
    EXPECT_EQ(analyser.ID3v2().Artist(), "D");
}

// Over TCP the server cannot tell its music folder, so the test passes it in the options.
TEST_F(MusicServerHandOverTest, OverTheNetworkTheMusicFolderIsGiven)
{
    ServerAddress address("127.0.0.1", QString::number(m_server.Port()));
    Songs({"E - Five"});
    HandOverOptions options;
    options.playlistName = "Net";
    options.musicFolder = m_server.MusicFolder();
    const HandOverResult result = MusicServerHandOver::Run(m_list, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString() << result.failures.join('\n').toStdString();
    EXPECT_EQ(result.count, 1);
}

TEST_F(MusicServerHandOverTest, CancelHandsNothingOver)
{
    ServerAddress address(m_server.Socket(), {});
    Songs({"A - One", "B - Two", "C - Three", "D - Four", "E - Five"});
    HandOverOptions options;
    options.playlistName = "Cut";
    int polls = 0;
    ExportProgress progress;
    // The first poll returns false and every later poll returns true, so exactly one song is
    // copied before the run stops.
    progress.Cancelled = [&polls] { return ++polls > 1; };
    const HandOverResult result = MusicServerHandOver::Run(m_list, options, progress);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(QFileInfo::exists(Import("A - One.MP3"))) << "the copy made stays";
    EXPECT_FALSE(QFileInfo::exists(Import("B - Two.MP3")));
    EXPECT_TRUE(m_server.PlaylistFile("Cut").isEmpty());
}

TEST(MusicServerHandOver, NoServerGivesAClearMessageAndChangesNothing)
{
    ExportFixture fixture;
    TPlayList list;
    ExportFixture::Fill(list, {fixture.Song("A - One")});
    const QString music = fixture.Folder("music");
    // Two addresses where nothing listens: TCP port 1 on loopback, and a socket path that does not
    // exist. A host starting with '/' gets no port.
    for (const QString &host : {QString("127.0.0.1"), fixture.m_dir.file("no-socket")}) {
        ServerAddress address(host, host.startsWith('/') ? QString() : QString("1"));
        EXPECT_FALSE(MusicServerHandOver::ServerAnswers());
        HandOverOptions options;
        options.playlistName = "Party";
        options.musicFolder = music;
        const HandOverResult result = MusicServerHandOver::Run(list, options);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.startsWith("no music server answers at")) << result.error.toStdString();
        // A failed run must leave nothing in the music folder.
        EXPECT_TRUE(ExportFixture::FilesBelow(music).isEmpty());
    }
}
