/*
 * Tests FolderExport::Run, which copies a play list into a folder named after the list. It can
 * prefix each copy with a three-digit number, upper-cases the artist, and can write an M3U
 * playlist. It can also split the export into PartN folders by minutes or megabytes. Check
 * classifies an export folder, and Create makes it together with any missing parents. Each case
 * builds its library through ExportFixture and fills a TPlayList that allows duplicates.
 */
#include "export/FolderExport.h"

#include "export/ExportFixture.h"

#include <gtest/gtest.h>

using namespace wc;
using wc::test::ExportFixture;
using wc::test::TempDir;

namespace {

class FolderExportTest : public ::testing::Test, protected ExportFixture {
protected:
    // n songs "Artist i - Title i" of the given length each.
    void Songs(int n, double seconds)
    {
        QStringList paths;
        for (int i = 1; i <= n; ++i)
            paths << Song(QStringLiteral("Artist %1 - Title %1").arg(i), seconds);
        // Fill allows duplicate paths and titles, so every given file is added.
        Fill(m_list, paths);
    }
    FolderExportOptions Options() const
    {
        FolderExportOptions options;
        options.exportDir = Folder("export");
        options.listName = "Party";
        return options;
    }

    TPlayList m_list;
};

} // namespace

TEST_F(FolderExportTest, NumberedCopiesAndTheirPlaylist)
{
    Songs(12, 60);
    FolderExportOptions options = Options();
    options.writePlaylist = true;
    const FolderExportResult result = FolderExport::Run(m_list, options);
    EXPECT_EQ(result.copied, 12);
    const QStringList files = FilesBelow(options.exportDir + "/Party");
    // Twelve copies plus Party.M3U, which sorts last because digits sort before letters.
    ASSERT_EQ(files.size(), 13);
    EXPECT_EQ(files.first().toStdString(), "001 - ARTIST 1 - Title 1.MP3");
    EXPECT_EQ(files.at(11).toStdString(), "012 - ARTIST 12 - Title 12.MP3");
    EXPECT_EQ(files.last(), "Party.M3U");
    const QByteArray playlist = TempDir::read(options.exportDir + "/Party/Party.M3U");
    // Playlist entries are bare CRLF-ended file names relative to the playlist's folder.
    EXPECT_TRUE(playlist.startsWith("001 - ARTIST 1 - Title 1.MP3\r\n002 - ARTIST 2 - Title 2.MP3\r\n"));
    EXPECT_EQ(playlist.count("\r\n"), 12);
    // The copy must be byte for byte the library file, found through the entry's Path plus
    // FileName.
    EXPECT_EQ(TempDir::read(options.exportDir + "/Party/001 - ARTIST 1 - Title 1.MP3"),
        TempDir::read(m_list.EntryAt(0)->Path + m_list.EntryAt(0)->FileName));
}

// Parts by playing time: the part number starts at 1 only when the list
// reaches the limit; numbering starts again in every part.
TEST_F(FolderExportTest, SplitByMinutes)
{
    // At exactly 80 minutes the list reaches the limit, so a single Part1 is made. Nine 30-minute
    // songs fit two to a part (60 ≤ 80, 90 > 80), which gives five parts.
    const struct {
        int songs;
        int minutesEach;
        QStringList folders;
    } cases[] = {
        {4, 20, {"Party/Part1"}},                // exactly 80 minutes
        {3, 20, {"Party"}},                      // 60 minutes
        {5, 20, {"Party/Part1", "Party/Part2"}}, // 100 minutes
        {9, 30, {"Party/Part1", "Party/Part2", "Party/Part3", "Party/Part4", "Party/Part5"}},
    };
    for (const auto &c : cases) {
        // Each case gets its own fixture, so files from earlier cases do not mix in.
        ExportFixture fixture;
        TPlayList list;
        QStringList paths;
        for (int i = 1; i <= c.songs; ++i)
            paths << fixture.Song(QStringLiteral("A%1 - T%1").arg(i), c.minutesEach * 60);
        Fill(list, paths);
        FolderExportOptions options;
        options.exportDir = fixture.Folder("export");
        options.listName = "Party";
        options.split = SplitMode::Minutes;
        options.maxMinutes = 80;
        options.writePlaylist = true;
        const FolderExportResult result = FolderExport::Run(list, options);
        QStringList folders;
        for (const QString &folder : result.folders)
            folders << QDir(options.exportDir).relativeFilePath(folder);
        EXPECT_EQ(folders, c.folders) << c.songs << " x " << c.minutesEach;
        // Each part folder gets its own playlist.
        EXPECT_EQ(result.playlists.size(), c.folders.size());
    }
}

TEST_F(FolderExportTest, SplitByMegabytesAndPlainNames)
{
    // Five songs of 400 KB in parts of 1 MB: two, two and one.
    QStringList paths;
    for (int i = 1; i <= 5; ++i) {
        const QString path = Song(QStringLiteral("Artist %1 - Title %1").arg(i), 60);
        // Each file is exactly 400 KiB. Two of them make 800 KiB, and a third would pass the 1024
        // KiB limit.
        QFile(path).resize(400 * 1024);
        paths << path;
    }
    Fill(m_list, paths);
    FolderExportOptions options = Options();
    options.split = SplitMode::Megabytes;
    options.maxMegabytes = 1;
    // No number prefix, and no playlist because writePlaylist stays unset.
    options.numbered = false;
    const FolderExportResult result = FolderExport::Run(m_list, options);
    EXPECT_EQ(result.folders.size(), 3);
    EXPECT_EQ(Text(FilesBelow(options.exportDir + "/Party/Part2")),
        Text(QStringList({"ARTIST 3 - Title 3.MP3", "ARTIST 4 - Title 4.MP3"})));
    EXPECT_EQ(Text(FilesBelow(options.exportDir + "/Party/Part3")), Text(QStringList {"ARTIST 5 - Title 5.MP3"}));
    EXPECT_TRUE(result.playlists.isEmpty());
}

TEST_F(FolderExportTest, RefusedCharactersAreReplacedAndFailuresLeftOut)
{
    Songs(3, 60);
    m_list.Select(0);
    m_list.SetTitle("Why? <Because>");
    // Deleting the second song's file makes its copy fail while the other two still go through.
    QFile::remove(m_list.EntryAt(1)->Path + m_list.EntryAt(1)->FileName);
    FolderExportOptions options = Options();
    options.writePlaylist = true;
    const FolderExportResult result = FolderExport::Run(m_list, options);
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(result.failed, 1);
    // The playlist lists only the copied songs; the title's refused characters become underscores.
    EXPECT_EQ(Text(TempDir::read(options.exportDir + "/Party/Party.M3U")),
        Text("001 - ARTIST 1 - Why_ _Because_.MP3\r\n003 - ARTIST 3 - Title 3.MP3\r\n"))
        << "the numbering still counts the song that failed";
}

TEST_F(FolderExportTest, CancelStopsBeforeTheNextSongAndWritesNoPlaylist)
{
    Songs(4, 60);
    FolderExportOptions options = Options();
    options.writePlaylist = true;
    int polls = 0;
    ExportProgress progress;
    // Polls one and two pass and the third returns true, so Run stops before the third song,
    // leaving two copies and no Party.M3U.
    progress.Cancelled = [&polls] { return ++polls > 2; };
    const FolderExportResult result = FolderExport::Run(m_list, options, progress);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(Text(FilesBelow(options.exportDir + "/Party")),
        Text(QStringList({"001 - ARTIST 1 - Title 1.MP3", "002 - ARTIST 2 - Title 2.MP3"})));
}

TEST(FolderExport, FolderChecks)
{
    TempDir dir;
    dir.write("file", "x");
    // Blank-only text counts as empty, a path not yet made is Missing, and an existing file is
    // NotFolder.
    EXPECT_EQ(FolderExport::Check(""), FolderCheck::Empty);
    EXPECT_EQ(FolderExport::Check("  "), FolderCheck::Empty);
    EXPECT_EQ(FolderExport::Check(dir.path()), FolderCheck::Usable);
    EXPECT_EQ(FolderExport::Check(dir.file("new/deeper")), FolderCheck::Missing);
    EXPECT_EQ(FolderExport::Check(dir.file("file")), FolderCheck::NotFolder);
    // Create makes missing parents too, and it fails where a file stands in the path.
    EXPECT_TRUE(FolderExport::Create(dir.file("new/deeper")));
    EXPECT_FALSE(FolderExport::Create(dir.file("file/below")));
}
