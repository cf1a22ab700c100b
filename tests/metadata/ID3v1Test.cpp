/*
 * Checks reading and writing of the 128-byte ID3v1 tag at a file's end, and the genre table behind
 * it. Tags are built byte by byte with TagBytes and read from memory through LoadBytes or from
 * temporary files. Saved files are compared byte by byte to show that the audio ahead of the tag
 * is left alone. Writing is also checked on a disk that fills at each byte and on read-only files.
 */
#include "metadata/ID3v1.h"

#include "support/TempDir.h"
#include "support/WriteLimit.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using wc::TID3v1;
using wc::test::TempDir;

namespace {

// A 128-byte tag with the given field bytes; unset bytes stay zero.
struct TagBytes {
    // Raw bytes for each field, placed without trimming or padding, so a test controls every byte.
    QByteArray title, artist, album, year, comment;
    // -1 leaves the byte as the comment or zero fill left it; 0 to 255 overwrite it, as a track
    // marker and number would.
    int byte125 = -1;
    int byte126 = -1;
    // 255 stays in the last byte when no genre is set, the same value read back from a file
    // without a tag.
    quint8 genre = 255;

    QByteArray Build() const
    {
        // Layout: "TAG", then the title at 3, artist at 33, album at 63, year at 93, the comment
        // from 97 to 126, and the genre at 127.
        QByteArray block(128, '\0');
        block.replace(0, 3, "TAG");
        const auto put = [&block](int offset, const QByteArray &bytes) { block.replace(offset, bytes.size(), bytes); };
        put(3, title);
        put(33, artist);
        put(63, album);
        put(93, year);
        put(97, comment);
        // Bytes 125 and 126 are set after the comment, so they overwrite its last two bytes.
        if (byte125 >= 0)
            block[125] = char(byte125);
        if (byte126 >= 0)
            block[126] = char(byte126);
        block[127] = char(genre);
        return block;
    }
};

QByteArray Audio(int size)
{
    // A repeating pattern, so a test can compare the audio part byte for byte with what it wrote.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    return bytes;
}

// Owner, group and other bits only; the "user" bits depend on who runs the test.
QFileDevice::Permissions Mode(const QString &file)
{
    return QFile::permissions(file) & QFileDevice::Permissions(0x7077);
}

TID3v1 LoadBytes(const QByteArray &bytes)
{
    // QBuffer needs a non-const array, so the tag is read from a copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    TID3v1 tag;
    EXPECT_TRUE(tag.LoadFromDevice(buffer));
    return tag;
}

} // namespace

TEST(Genre, TableHasTheClassicNamesInOrder)
{
    const QStringList &names = wc::GenreNames();
    // 148 names, indices 0 to 147, checked with their spelling as stored, such as "Progessive
    // Rock" at 92.
    ASSERT_EQ(names.size(), 148);
    EXPECT_EQ(names.at(0), "Blues");
    EXPECT_EQ(names.at(17), "Rock");
    EXPECT_EQ(names.at(92), "Progessive Rock");
    EXPECT_EQ(names.at(144), "Trash Metal");
    EXPECT_EQ(names.at(147), "Synthpop");
}

TEST(Genre, LookupsByIndexAndName)
{
    EXPECT_EQ(wc::GenreNameOf(0), "Blues");
    EXPECT_EQ(wc::GenreNameOf(147), "Synthpop");
    // Indices past 147 give an empty name.
    EXPECT_EQ(wc::GenreNameOf(148), "");
    EXPECT_EQ(wc::GenreNameOf(255), "");

    // Lookup by name ignores letter case but must match the whole name; unknown, empty or partial
    // names such as "Roc" give 254.
    EXPECT_EQ(wc::GenreIndexOf("synthpop"), 147);
    EXPECT_EQ(wc::GenreIndexOf("ROCK & ROLL"), 78);
    EXPECT_EQ(wc::GenreIndexOf("Blues"), 0);
    EXPECT_EQ(wc::GenreIndexOf("Schlager"), 254);
    EXPECT_EQ(wc::GenreIndexOf(""), 254);
    EXPECT_EQ(wc::GenreIndexOf("Roc"), 254);
}

TEST(Genre, FillGenreListReplacesTheContent)
{
    QStringList list {"stale"};
    // The old content is replaced, not added to.
    wc::FillGenreList(list);
    EXPECT_EQ(list, wc::GenreNames());
}

TEST(ID3v1Read, FileWithoutTagOrTooShort)
{
    TempDir dir;
    TID3v1 tag;
    // A file long enough but without a tag loads, reports no tag and genre 255.
    EXPECT_TRUE(tag.LoadFromFile(dir.write("plain.mp3", Audio(500))));
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.GenreID(), 255);

    const QString shortFile = dir.write("short.mp3", "TAG" + Audio(100));
    // 103 bytes is shorter than a tag, so load, remove and save all fail and the file is left as
    // it was.
    EXPECT_FALSE(tag.LoadFromFile(shortFile));
    EXPECT_FALSE(tag.Exists());
    EXPECT_FALSE(tag.RemoveFromFile(shortFile));
    EXPECT_FALSE(tag.SaveToFile(shortFile));
    EXPECT_EQ(TempDir::read(shortFile), "TAG" + Audio(100));

    // A missing file fails to load.
    EXPECT_FALSE(tag.LoadFromFile(dir.file("missing.mp3")));
}

TEST(ID3v1Read, VersionAndTrackFromBytes125And126)
{
    const QByteArray comment = "abcdefghijklmnopqrstuvwxyz1234"; // 30 bytes
    struct Case {
        int byte125, byte126;
        quint8 version, track;
        QString comment;
    } cases[] = {
        {0, 7, 2, 7, "abcdefghijklmnopqrstuvwxyz12"},
        {0, 0, 1, 0, "abcdefghijklmnopqrstuvwxyz12"}, // the zero ends the text
        {32, 9, 2, 9, "abcdefghijklmnopqrstuvwxyz12"},
        {32, 32, 1, 0, "abcdefghijklmnopqrstuvwxyz12"}, // trailing blanks trimmed
        {'3', '4', 1, 0, "abcdefghijklmnopqrstuvwxyz1234"},
    };
    // When byte 125 is zero or blank and byte 126 is not zero, the tag reads as version 2 with
    // that track and a 28-byte comment. When both are zero or blank, it is version 1 with track 0
    // and the comment text ends there; any other pair leaves all 30 bytes to the comment.
    for (const Case &c : cases) {
        TagBytes bytes;
        bytes.comment = comment;
        bytes.byte125 = c.byte125;
        bytes.byte126 = c.byte126;
        const TID3v1 tag = LoadBytes(Audio(10) + bytes.Build());
        SCOPED_TRACE(c.byte125);
        EXPECT_TRUE(tag.Exists());
        EXPECT_EQ(tag.Version(), c.version);
        EXPECT_EQ(tag.Track(), c.track);
        EXPECT_EQ(tag.Comment(), c.comment);
    }
}

TEST(ID3v1Read, FieldsTextsAndPadding)
{
    TagBytes bytes;
    bytes.title = "Abc";
    bytes.artist = "Abc    ";
    bytes.album = "Album\0garbage";
    bytes.year = "1999";
    bytes.genre = 17;
    // Trailing blanks are trimmed, text stops at the first zero, and genre 17 reads back as 17.
    const TID3v1 tag = LoadBytes(bytes.Build());
    EXPECT_EQ(tag.Title(), "Abc");
    EXPECT_EQ(tag.Artist(), "Abc");
    EXPECT_EQ(tag.Album(), "Album");
    EXPECT_EQ(tag.Year(), "1999");
    EXPECT_EQ(tag.GenreID(), 17);
}

TEST(ID3v1Read, TextIsUtf8WhenValidElseWindows1252)
{
    const QByteArray cut = QStringLiteral("ééééééééééééééé").toUtf8(); // 30 bytes
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"Gr\xF6\xDF"
         "e \x80",
            QStringLiteral("Größe €")},
        {QStringLiteral("Björk ☃").toUtf8(), QStringLiteral("Björk ☃")},
        {"plain ascii", "plain ascii"},
        {"caf\xE9 \xC3", QStringLiteral("café Ã")}, // broken UTF-8
        {"\xC3\xA9"
         "abcdefghijklmnopqrstuvwxyz\xE6\x97",
            QStringLiteral("éabcdefghijklmnopqrstuvwxyz")},
        {"abcdefghijklmnopqrstuvwxyz123\xE9", QStringLiteral("abcdefghijklmnopqrstuvwxyz123é")},
        {cut, QStringLiteral("ééééééééééééééé")},
    };
    // A field holding valid multibyte UTF-8 is read as UTF-8 even when the field's end cuts the
    // last character, which is then dropped; "café \xC3" and a lone "\xE9" after ASCII fall back
    // to Windows-1252, where 0x80 is "€".
    for (const Case &c : cases) {
        TagBytes bytes;
        bytes.title = c.bytes;
        EXPECT_EQ(LoadBytes(bytes.Build()).Title(), c.text) << c.bytes.toHex().constData();
    }
}

TEST(ID3v1Write, SettersTrimAndCut)
{
    TID3v1 tag;
    // Setters trim trailing whitespace but keep leading blanks, and cut title, artist, album and
    // comment to 30 characters and the year to 4.
    tag.SetTitle(QString(40, 'x') + "  \t");
    tag.SetArtist("Artist \n ");
    tag.SetAlbum("  Album");
    tag.SetYear("19999");
    tag.SetComment(QString(31, 'c'));
    tag.SetGenreID(200);
    EXPECT_EQ(tag.Title(), QString(30, 'x'));
    EXPECT_EQ(tag.Artist(), "Artist");
    EXPECT_EQ(tag.Album(), "  Album");
    EXPECT_EQ(tag.Year(), "1999");
    EXPECT_EQ(tag.Comment(), QString(30, 'c'));
    EXPECT_EQ(tag.GenreID(), 200);
}

TEST(ID3v1Write, RoundTripOfEveryField)
{
    // These texts do not fit one 8-bit code page, so surviving the round trip needs them written
    // as UTF-8.
    const QString texts[] = {QStringLiteral("Größe – €"), QStringLiteral("Björk – 日本語 ☃")};
    for (const QString &text : texts) {
        TempDir dir;
        const QString file = dir.write("song.mp3", Audio(300));
        TID3v1 tag;
        tag.SetTitle(text);
        tag.SetArtist("A " + text);
        tag.SetAlbum(text + " B");
        tag.SetYear("2024");
        tag.SetComment("C " + text);
        tag.SetGenreID(147);
        ASSERT_TRUE(tag.SaveToFile(file));

        TID3v1 back;
        ASSERT_TRUE(back.LoadFromFile(file));
        EXPECT_TRUE(back.Exists());
        EXPECT_EQ(back.Title(), text);
        EXPECT_EQ(back.Artist(), "A " + text);
        EXPECT_EQ(back.Album(), text + " B");
        EXPECT_EQ(back.Year(), "2024");
        EXPECT_EQ(back.Comment(), "C " + text);
        EXPECT_EQ(back.GenreID(), 147);
        // The 300 audio bytes ahead of the tag are unchanged.
        EXPECT_EQ(TempDir::read(file).left(300), Audio(300));
    }
}

TEST(ID3v1Write, Utf8IsCutAtACharacterBoundary)
{
    TempDir dir;
    const QString file = dir.write("song.mp3", Audio(200));
    TID3v1 tag;
    // Eleven 3-byte characters make 33 bytes; the cut keeps 10 whole characters (30 bytes) instead
    // of splitting the eleventh.
    tag.SetTitle(QString(11, QChar(0x65E5))); // 33 bytes in UTF-8
    ASSERT_TRUE(tag.SaveToFile(file));
    const QByteArray bytes = TempDir::read(file);
    // 200 bytes of audio and 3 bytes of "TAG" come before the title.
    EXPECT_EQ(bytes.mid(200 + 3, 30), QString(10, QChar(0x65E5)).toUtf8());
    TID3v1 back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.Title(), QString(10, QChar(0x65E5)));
}

TEST(ID3v1Write, TrackDecidesTheCommentBytes)
{
    const QByteArray comment = "abcdefghijklmnopqrstuvwxyz1234";
    for (const int track : {0, 5}) {
        TempDir dir;
        TagBytes old;
        // Track 5 is stored with a zero at byte 125 and the track at byte 126.
        if (track) {
            old.byte125 = 0;
            old.byte126 = track;
        }
        const QString file = dir.write("song.mp3", Audio(50) + old.Build());
        TID3v1 tag;
        ASSERT_TRUE(tag.LoadFromFile(file));
        tag.SetComment(comment);
        ASSERT_TRUE(tag.SaveToFile(file));
        const QByteArray block = TempDir::read(file).right(128);
        // Without a track the comment fills all 30 bytes; with one it is cut to 28 and the track
        // bytes follow it.
        if (track == 0) {
            EXPECT_EQ(block.mid(97, 30), comment);
        } else {
            EXPECT_EQ(block.mid(97, 28), comment.left(28));
            EXPECT_EQ(block[125], '\0');
            EXPECT_EQ(block[126], char(5));
        }
    }
}

TEST(ID3v1Write, SaveOverwritesInPlaceOrAppends)
{
    TempDir dir;
    const QString file = dir.write("song.mp3", Audio(1000));
    TID3v1 tag;
    tag.SetTitle("First");
    ASSERT_TRUE(tag.SaveToFile(file));
    // 1000 audio bytes plus one 128-byte tag.
    EXPECT_EQ(QFileInfo(file).size(), 1128);
    tag.SetTitle("Second");
    // A second save finds the existing tag and writes over it, so the size stays 1128 and "TAG"
    // appears once.
    ASSERT_TRUE(tag.SaveToFile(file));
    const QByteArray bytes = TempDir::read(file);
    ASSERT_EQ(bytes.size(), 1128);
    EXPECT_EQ(bytes.left(1000), Audio(1000));
    EXPECT_EQ(bytes.count("TAG"), 1);
    TID3v1 back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.Title(), "Second");
}

// The disk fills up at every byte of the tag, written over an old one or
// added: the old song or the complete new one is there afterwards.
TEST(ID3v1Write, ADiskFullAtAnyByteLeavesTheOldOrTheNewSong)
{
    TagBytes oldTag;
    oldTag.title = "Old";
    const QByteArray audio(3000, '\x55');
    // One song has a tag to be replaced; the other has only audio and gets a tag added.
    for (const QByteArray &song : {audio + oldTag.Build(), audio}) {
        TempDir dir;
        const QString file = dir.write("song.mp3", song);
        TID3v1 tag;
        tag.SetTitle(QStringLiteral("New title"));
        tag.SetArtist(QStringLiteral("Artist"));
        ASSERT_TRUE(tag.SaveToFile(file));
        const QByteArray complete = TempDir::read(file);
        // Limits run from one byte under the audio size up to the complete file's size, and each
        // round starts from a fresh copy of the song.
        for (qint64 limit = audio.size() - 1; limit <= complete.size(); ++limit) {
            dir.write("song.mp3", song);
            bool saved = false;
            {
                // The limit holds only inside this block, so the reads after it are not limited.
                const wc::test::WriteLimit full {quint64(limit)};
                saved = tag.SaveToFile(file);
            }
            EXPECT_TRUE(TempDir::read(file) == (saved ? complete : song)) << song.size() << " " << limit;
            // A save succeeds exactly when the limit allows the whole new file, 3128 bytes for
            // both songs here; below that it fails and the old file remains.
            EXPECT_EQ(saved, limit >= complete.size()) << song.size() << " " << limit;
        }
    }
}

TEST(ID3v1Write, RemoveCutsTheTagOff)
{
    TempDir dir;
    TagBytes old;
    old.title = "x";
    const QString tagged = dir.write("tagged.mp3", Audio(200) + old.Build());
    const QString plain = dir.write("plain.mp3", Audio(200));
    TID3v1 tag;
    // A tagged file loses its last 128 bytes; a plain file is left alone and still reports
    // success.
    EXPECT_TRUE(tag.RemoveFromFile(tagged));
    EXPECT_EQ(TempDir::read(tagged), Audio(200));
    EXPECT_TRUE(tag.RemoveFromFile(plain));
    EXPECT_EQ(TempDir::read(plain), Audio(200));
}

TEST(ID3v1Write, ReadOnlyFileIsMadeWritable)
{
    TempDir dir;
    TagBytes old;
    const QString saved = dir.write("saved.mp3", Audio(200) + old.Build());
    const QString removed = dir.write("removed.mp3", Audio(200) + old.Build());
    // Read bits for owner, group and other only; Mode masks off the user bits.
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(saved, readOnly));
    ASSERT_TRUE(QFile::setPermissions(removed, readOnly));

    TID3v1 tag;
    tag.SetTitle("New");
    EXPECT_TRUE(tag.SaveToFile(saved));
    // Saving adds only the owner's write bit, group and other stay read-only, and the new title is
    // in the file.
    EXPECT_EQ(Mode(saved), readOnly | QFileDevice::WriteOwner);
    TID3v1 back;
    back.LoadFromFile(saved);
    EXPECT_EQ(back.Title(), "New");

    // Removing the tag makes the file writable in the same way and leaves only the audio.
    EXPECT_TRUE(tag.RemoveFromFile(removed));
    EXPECT_EQ(Mode(removed), readOnly | QFileDevice::WriteOwner);
    EXPECT_EQ(TempDir::read(removed), Audio(200));
}
