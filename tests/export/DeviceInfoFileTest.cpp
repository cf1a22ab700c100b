/*
 * Tests DeviceInfoFile, which turns an Info (device name, two flags and named playlists of song
 * paths) into an INI-like text with CRLF line ends: PLAYLIST-n sections first, then INFO. Compose
 * builds the bytes for a given moment, Write saves them, and Read (from a file) or Parse (from
 * bytes) fill an Info back, using the given name when the file has none. Text is Windows-1252
 * unless a character needs UTF-8 or the code-page bytes would decode as other UTF-8.
 */
#include "export/DeviceInfoFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace wc;

namespace {

// A fixed moment keeps the LastSync line stable.
const QDateTime kMoment(QDate(2008, 3, 5), QTime(14, 7, 33));

DeviceInfoFile::Info SampleInfo()
{
    DeviceInfoFile::Info info;
    info.name = "Anna's Player";
    info.createPaths = true;
    info.numbers = false;
    // A list with an empty name and a list with no songs show how the root list and empty lists
    // are written.
    info.playlists = {{"Rock", {"\\Rock\\A - B.MP3", "\\Rock\\C - D.MP3"}}, {"", {"\\E - F.MP3"}}, {"Empty", {}}};
    return info;
}

} // namespace

TEST(DeviceInfoFile, IsWrittenInItsLayoutByteForByte)
{
    // The empty name is written as *[ROOT]*, and a list without songs gets a Name but no Count.
    // Device is empty, the flags are T or F, and PlaylistCount counts all three lists.
    const QByteArray expected = "[PLAYLIST-1]\r\n"
                                "Name=Rock\r\n"
                                "Song1=\\Rock\\A - B.MP3\r\n"
                                "Song2=\\Rock\\C - D.MP3\r\n"
                                "Count=2\r\n"
                                "[PLAYLIST-2]\r\n"
                                "Name=*[ROOT]*\r\n"
                                "Song1=\\E - F.MP3\r\n"
                                "Count=1\r\n"
                                "[PLAYLIST-3]\r\n"
                                "Name=Empty\r\n"
                                "[INFO]\r\n"
                                "Name=Anna's Player\r\n"
                                "Device=\r\n"
                                "LastSync=05.03.2008 14:07\r\n"
                                "CreatePath=T\r\n"
                                "Numbers=F\r\n"
                                "PlaylistCount=3\r\n";
    EXPECT_EQ(DeviceInfoFile::Compose(SampleInfo(), kMoment), expected);
    wc::test::TempDir dir;
    ASSERT_TRUE(DeviceInfoFile::Write(dir.file("DeVoL.dpl"), SampleInfo(), kMoment));
    EXPECT_EQ(wc::test::TempDir::read(dir.file("DeVoL.dpl")), expected);
}

TEST(DeviceInfoFile, TextIsWindows1252UnlessACharacterNeedsMore)
{
    DeviceInfoFile::Info info;
    info.name = "Motörhead";
    EXPECT_TRUE(DeviceInfoFile::Compose(info, kMoment).contains("Name=Mot\xF6rhead\r\n"));
    info.playlists = {{"J-Pop", {"\\J-Pop\\宇多田 - First Love.MP3"}}};
    const QByteArray utf8 = DeviceInfoFile::Compose(info, kMoment);
    // A single character outside the code page switches the whole file to UTF-8, the device name
    // included.
    EXPECT_TRUE(utf8.contains(QString("Name=Motörhead").toUtf8()));

    wc::test::TempDir dir;
    ASSERT_TRUE(DeviceInfoFile::Write(dir.file("DeVoL.dpl"), info, kMoment));
    DeviceInfoFile::Info read;
    // Read detects which of the two encodings the file uses.
    ASSERT_TRUE(DeviceInfoFile::Read(dir.file("DeVoL.dpl"), "default", read));
    EXPECT_EQ(read.name, "Motörhead");
    ASSERT_EQ(read.playlists.size(), 1);
    EXPECT_EQ(read.playlists.first().songs, QStringList {"\\J-Pop\\宇多田 - First Love.MP3"});
}

// A name whose code-page bytes happen to be valid UTF-8 (mojibake left by
// some tagger is common) would read back as another name.
TEST(DeviceInfoFile, NamesThatWouldReadAsOtherUtf8TextAreWrittenInUtf8)
{
    // Written in the code page, these names would form valid UTF-8 byte pairs and read back as
    // different text, so they are written in UTF-8.
    for (const QString &song : {QStringLiteral("\\Pop\\BeyoncÃ© - Halo.MP3"), QStringLiteral("\\Â® - Â°.MP3")}) {
        DeviceInfoFile::Info info;
        info.name = "Player";
        info.playlists = {{"Pop", {song}}};
        const QByteArray bytes = DeviceInfoFile::Compose(info, kMoment);
        EXPECT_TRUE(bytes.contains(song.toUtf8())) << song.toStdString();
        const DeviceInfoFile::Info read = DeviceInfoFile::Parse(bytes, "default");
        ASSERT_EQ(read.playlists.size(), 1);
        EXPECT_EQ(read.playlists.first().songs, QStringList {song});
    }
    DeviceInfoFile::Info plain;
    plain.name = "Motörhead";
    EXPECT_TRUE(DeviceInfoFile::Compose(plain, kMoment).contains("Name=Mot\xF6rhead\r\n"))
        << "text that is no UTF-8 in the code page stays in it";
}

TEST(DeviceInfoFile, ReadsBackWhatItWrote)
{
    wc::test::TempDir dir;
    ASSERT_TRUE(DeviceInfoFile::Write(dir.file("DeVoL.dpl"), SampleInfo(), kMoment));
    DeviceInfoFile::Info read;
    ASSERT_TRUE(DeviceInfoFile::Read(dir.file("DeVoL.dpl"), "default", read));
    EXPECT_EQ(read.name, "Anna's Player");
    EXPECT_EQ(read.lastSync, "05.03.2008 14:07");
    EXPECT_TRUE(read.createPaths);
    EXPECT_FALSE(read.numbers);
    // Reading drops the list without songs but keeps the root list under its marker name.
    ASSERT_EQ(read.playlists.size(), 2) << "the list without songs is left out";
    EXPECT_EQ(read.playlists.at(0).name, "Rock");
    EXPECT_EQ(read.playlists.at(0).songs.size(), 2);
    EXPECT_EQ(read.playlists.at(1).name, "*[ROOT]*");
}

TEST(DeviceInfoFile, ReadsWhatOtherInstallationsWrite)
{
    const struct {
        const char *text;
        QString name;
        bool createPaths;
        bool numbers;
        QStringList listNames;
    } cases[] = {
        // Sections and keys in any letter case, keys in any order.
        {"[info]\nplaylistcount=1\nNAME=Stick\nNumbers=T\n[Playlist-1]\ncount=1\nsong1=\\a.MP3\nName=Top\n", "Stick",
            true, true, {"Top"}},
        // The first list has no songs: only the second shows.
        {"[PLAYLIST-1]\r\nName=Gone\r\nCount=0\r\n[PLAYLIST-2]\r\nName=Kept\r\nSong1=\\x.MP3\r\nCount=1\r\n"
         "[INFO]\r\nPlaylistCount=2\r\n",
            "default", true, false, {"Kept"}},
        // A box is ticked only by exactly "T".
        {"[INFO]\nCreatePath=t\nNumbers=1\n", "default", false, false, {}},
        // Counts far beyond the file do not keep the reader busy.
        {"[INFO]\nPlaylistCount=2000000000\n[PLAYLIST-1]\nName=Big\nCount=2000000000\nSong1=\\b.MP3\n", "default", true,
            false, {"Big"}},
        {"", "default", true, false, {}},
    };
    wc::test::TempDir dir;
    // Read takes sections and keys in any case and order. Without a Name it uses the given
    // fallback, CreatePath defaults to true and Numbers to false, only an exact "T" ticks a box,
    // and oversized counts still end quickly.
    for (const auto &c : cases) {
        dir.write("DeVoL.dpl", c.text);
        DeviceInfoFile::Info read;
        ASSERT_TRUE(DeviceInfoFile::Read(dir.file("DeVoL.dpl"), "default", read)) << c.text;
        EXPECT_EQ(read.name, c.name) << c.text;
        EXPECT_EQ(read.createPaths, c.createPaths) << c.text;
        EXPECT_EQ(read.numbers, c.numbers) << c.text;
        QStringList names;
        for (const auto &list : read.playlists)
            names << list.name;
        EXPECT_EQ(names, c.listNames) << c.text;
    }
    DeviceInfoFile::Info none;
    // Only a missing file makes Read fail; an empty file reads as defaults.
    EXPECT_FALSE(DeviceInfoFile::Read(dir.file("missing.dpl"), "default", none));
}

TEST(DeviceInfoFile, LastSyncHasAFourDigitYear)
{
    // The day, month, hour and minute are zero-padded to two digits and the year is written with
    // four.
    EXPECT_EQ(DeviceInfoFile::FormatLastSync(QDateTime(QDate(2031, 12, 9), QTime(7, 5))), "09.12.2031 07:05");
}
