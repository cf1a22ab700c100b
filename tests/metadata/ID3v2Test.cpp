/*
 * These tests cover the reading and writing of TID3v2 tags. Tags are built byte by byte with the
 * frame, tag, encoding and unsynchronisation helpers, then loaded from a QBuffer or a temporary
 * file and checked through the field getters. The write tests save to a temporary file and parse
 * the result back with Frames, a small walker for 2.3 tags, to check frame order, exact frame
 * bytes and tag size, and to check that the audio after the tag is unchanged. They also tell an
 * in-place write from a rebuilt file by inode, and inject failures with SetWriteFailureForTesting
 * and WriteLimit. Permissions and ownership after a save are checked too.
 */
#include "metadata/ID3v2.h"

#include "metadata/TagBytes.h"
#include "support/TempDir.h"
#include "support/WriteLimit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>

using wc::TID3v2;
using wc::test::TempDir;

namespace {

using wc::test::BigEndian;
using wc::test::Synchsafe;

// A zero is inserted after every 0xFF that is followed by a byte of 0xE0 or more, by a zero, or by
// the end of the input. For example, FF E0 FF becomes FF 00 E0 FF 00.
QByteArray Unsynchronise(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out.append(bytes[i]);
        if (quint8(bytes[i]) == 0xFF && (i + 1 == bytes.size() || quint8(bytes[i + 1]) >= 0xE0 || bytes[i + 1] == '\0'))
            out.append('\0');
    }
    return out;
}

// A 2.2 frame: three-character ID, 3-byte big-endian size, no flag bytes.
QByteArray Frame2(const char *id, const QByteArray &data) { return id + BigEndian(quint32(data.size()), 3) + data; }

// A 2.3 frame: plain 4-byte big-endian size, then the status and format flag bytes as given.
QByteArray Frame3(const char *id, const QByteArray &data, quint8 status = 0, quint8 format = 0)
{
    return id + BigEndian(quint32(data.size()), 4) + char(status) + char(format) + data;
}

// The same layout as Frame3, except that the size is written synchsafe as version 4 uses it.
QByteArray Frame4(const char *id, const QByteArray &data, quint8 status = 0, quint8 format = 0)
{
    return id + Synchsafe(quint32(data.size())) + char(status) + char(format) + data;
}

// The padding zeros are counted in the header's synchsafe size. The flags byte is passed through
// unchanged, so a test can set the header flags it needs.
QByteArray Tag(quint8 version, const QByteArray &frames, int padding = 0, quint8 flags = 0)
{
    return QByteArray("ID3") + char(version) + '\0' + char(flags) + Synchsafe(quint32(frames.size() + padding)) + frames
        + QByteArray(padding, '\0');
}

// Prepends encoding byte 0 to the text.
QByteArray Latin1(const QString &text) { return '\0' + text.toLatin1(); }

// Each UTF-16 code unit becomes two bytes in the chosen order, with an optional byte-order mark in
// front. A character outside the BMP is already a surrogate pair in QString, so it comes out as
// two units. For example, "ab" little-endian with a mark gives FF FE 61 00 62 00.
QByteArray Utf16(const QString &text, bool littleEndian = true, bool bom = true)
{
    QByteArray bytes;
    if (bom)
        bytes += littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (QChar ch : text) {
        const char low = char(ch.unicode() & 0xFF);
        const char high = char(ch.unicode() >> 8);
        bytes += littleEndian ? QByteArray {} + low + high : QByteArray {} + high + low;
    }
    return bytes;
}

// Audio-like bytes: frame syncs, zeros and every other value.
QByteArray Audio(int size)
{
    // Every 417th byte is FF followed by FB, and the rest cycle through (i*131+7)&0xFF. The output
    // is the same on every call, so saved audio can be compared byte for byte with a fresh
    // Audio(size).
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = i % 417 == 0 ? '\xFF' : i % 417 == 1 ? '\xFB' : char((i * 131 + 7) & 0xFF);
    return bytes;
}

QByteArray Picture()
{
    // The result is 6004 bytes, more than the 4096-byte tag a save produces when it has room to
    // choose, so a tag holding this picture cannot keep that size.
    QByteArray image("\xFF\xD8\xFF\xE0", 4);
    for (int i = 0; i < 6000; ++i)
        image.append(char((i * 7) % 256));
    return image;
}

TID3v2 LoadBytes(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    TID3v2 tag;
    // EXPECT rather than ASSERT lets the tag be returned even when loading fails, so the caller's
    // field checks still run.
    EXPECT_TRUE(tag.LoadFromDevice(buffer));
    return tag;
}

// The data member holds the bytes after the 10-byte frame header. The whole member holds the
// header and the data, for byte-exact comparison with a frame the test built.
struct Frame {
    QByteArray id;
    quint8 status;
    quint8 format;
    QByteArray data;
    QByteArray whole;
};

// The frames of the 2.3 tag at the start of a file.
std::vector<Frame> Frames(const QByteArray &file)
{
    std::vector<Frame> frames;
    // Only tags whose header starts with version 3 are walked; anything else gives an empty list.
    if (!file.startsWith("ID3\x03"))
        return frames;
    // The header's four size bytes are synchsafe, seven bits each, and the 10-byte header is added
    // on top.
    const qsizetype end
        = 10 + (qsizetype(file[6]) << 21 | qsizetype(file[7]) << 14 | qsizetype(file[8]) << 7 | qsizetype(file[9]));
    qsizetype pos = 10;
    // The walk stops when fewer than 10 bytes remain or when the next byte is not an uppercase
    // letter, which is how padding zeros end the list.
    while (pos + 10 <= end && file[pos] >= 'A' && file[pos] <= 'Z') {
        // In 2.3, frame sizes are plain 32-bit big-endian numbers.
        const qsizetype size = qsizetype(quint8(file[pos + 4])) << 24 | quint8(file[pos + 5]) << 16
            | quint8(file[pos + 6]) << 8 | quint8(file[pos + 7]);
        frames.push_back({file.mid(pos, 4), quint8(file[pos + 8]), quint8(file[pos + 9]), file.mid(pos + 10, size),
            file.mid(pos, 10 + size)});
        pos += 10 + size;
    }
    return frames;
}

QList<QByteArray> Ids(const std::vector<Frame> &frames)
{
    QList<QByteArray> ids;
    for (const Frame &frame : frames)
        ids.append(frame.id);
    return ids;
}

// Returns the first frame with that ID, or nullptr.
const Frame *Find(const std::vector<Frame> &frames, const char *id)
{
    for (const Frame &frame : frames) {
        if (frame.id == id)
            return &frame;
    }
    return nullptr;
}

// This is the header plus its synchsafe size, which is where the audio starts in a written file.
qint64 TagSize(const QByteArray &file)
{
    return 10 + (qint64(file[6]) << 21 | qint64(file[7]) << 14 | qint64(file[8]) << 7 | qint64(file[9]));
}

ino_t Inode(const QString &file)
{
    // The struct is zero-initialised, so a failed stat gives inode 0.
    struct stat info { };
    ::stat(QFile::encodeName(file).constData(), &info);
    return info.st_ino;
}

QFileDevice::Permissions Mode(const QString &file)
{
    // The mask keeps the owner, group and other bits and drops the QFileDevice user bits, which
    // describe the current user rather than the file's mode.
    return QFile::permissions(file) & QFileDevice::Permissions(0x7077);
}

} // namespace

// ------------------------------------------------------------------ reading

TEST(ID3v2Read, FileWithoutTagOrTooShort)
{
    TempDir dir;
    TID3v2 tag;
    // A file with no tag still loads successfully, but it reports no tag and size 0. A 5-byte file
    // that is too short for a header and a missing file both fail to load.
    EXPECT_TRUE(tag.LoadFromFile(dir.write("plain.mp3", Audio(100))));
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.Size(), 0);
    EXPECT_TRUE(tag.Title().isEmpty());
    EXPECT_FALSE(tag.LoadFromFile(dir.write("short.mp3", "ID3\x03\x00")));
    EXPECT_FALSE(tag.LoadFromFile(dir.file("missing.mp3")));
}

TEST(ID3v2Read, TagSizeFromTheHeader)
{
    const QByteArray frames = Frame3("TIT2", Latin1("Song"));
    struct Case {
        QByteArray bytes;
        qint32 size;
        QString title;
    } cases[] = {
        {Tag(3, frames, 90) + Audio(50), qint32(10 + frames.size() + 90), "Song"},
        {Tag(3, frames, 90, 0x10) + QByteArray(10, 'x') + Audio(50), qint32(20 + frames.size() + 90), "Song"},
        {Tag(3, frames, 90).left(60), 0, ""}, // claims more than the file holds
        {Tag(7, frames, 90), qint32(10 + frames.size() + 90), ""},
    };
    for (const Case &c : cases) {
        const TID3v2 tag = LoadBytes(c.bytes);
        EXPECT_TRUE(tag.Exists());
        EXPECT_EQ(tag.Size(), c.size);
        EXPECT_EQ(tag.Title(), c.title);
    }
}

TEST(ID3v2Read, TextEncodings)
{
    // The string mixes Latin-1, CJK and a character outside the BMP, so the UTF-16 cases need a
    // surrogate pair.
    const QString mixed = QStringLiteral("Björk – 日本語 ☃ \U0001F600");
    struct Case {
        const char *name;
        QByteArray data;
        QString text;
    } cases[] = {
        {"latin-1", QByteArray("\0Bj\xF6rk", 6), QStringLiteral("Björk")},
        {"windows range", QByteArray("\0\x80uro", 5), QStringLiteral("€uro")},
        {"blanks and padding", QByteArray("\0  Song \0\0\0", 11), "Song"},
        {"utf-16 le", '\1' + Utf16(mixed), mixed},
        {"utf-16 be by mark", '\1' + Utf16(mixed, false), mixed},
        {"utf-16 unit with 0xFF", '\1' + Utf16(QStringLiteral("ÿ\u00FFx")), QStringLiteral("ÿÿx")},
        {"utf-16 ends at terminator", '\1' + Utf16("ab") + QByteArray(2, '\0') + Utf16("cd"), "ab"},
        {"utf-16 be", '\2' + Utf16(mixed, false, false), mixed},
        {"utf-8", '\3' + mixed.toUtf8(), mixed},
        {"utf-8 ends at terminator", '\3' + QByteArray("one\0two", 7), "one"},
    };
    for (const Case &c : cases) {
        // Each case is read both as a 2.3 frame and as a 2.4 frame.
        EXPECT_EQ(LoadBytes(Tag(3, Frame3("TIT2", c.data))).Title(), c.text) << c.name;
        EXPECT_EQ(LoadBytes(Tag(4, Frame4("TIT2", c.data))).Title(), c.text) << c.name;
    }
}

TEST(ID3v2Read, SlotPrecedence)
{
    // An unknown encoding hides a frame, so its fallback slot speaks; a later
    // frame of one ID replaces an earlier one.
    const TID3v2 tag = LoadBytes(Tag(3,
        Frame3("TIT2", "\4Hidden") + Frame3("TIT1", Latin1("Group")) + Frame3("TOPE", Latin1("Original Artist"))
            + Frame3("TALB", Latin1("First")) + Frame3("TALB", Latin1("Second"))
            + Frame3("TOAL", Latin1("Original Album")) + Frame3("TDRC", Latin1("2004-05-17"))
            + Frame3("TCOM", Latin1("Composer")) + Frame3("TENC", Latin1("Encoder")) + Frame3("TCOP", Latin1("Rights"))
            + Frame3("TLAN", Latin1("eng"))));
    // TIT2 has encoding byte 4, so TIT1 supplies the title. With no TPE1, TOPE supplies the
    // artist. The second TALB wins. Year keeps only the first four characters of TDRC, so
    // "2004-05-17" gives "2004".
    EXPECT_EQ(tag.Title(), "Group");
    EXPECT_EQ(tag.Artist(), "Original Artist");
    EXPECT_EQ(tag.Album(), "Second");
    EXPECT_EQ(tag.Year(), "2004");
    EXPECT_EQ(tag.Composer(), "Composer");
    EXPECT_EQ(tag.Encoder(), "Encoder");
    EXPECT_EQ(tag.Rights(), "Rights");
    EXPECT_EQ(tag.Language(), "eng");

    const TID3v2 direct = LoadBytes(Tag(3,
        Frame3("TIT2", Latin1("Title")) + Frame3("TIT1", Latin1("Group")) + Frame3("TYER", Latin1("1999"))
            + Frame3("TDRC", Latin1("2004"))));
    // When both frames of a pair are present, TIT2 wins over TIT1 and TYER wins over TDRC.
    EXPECT_EQ(direct.Title(), "Title");
    EXPECT_EQ(direct.Year(), "1999");
}

TEST(ID3v2Read, TrackAndGenreForms)
{
    struct Track {
        QByteArray content;
        quint16 track;
        QString text;
    } tracks[] = {{"3/12", 3, "3/12"}, {"7", 7, "7"}, {"x/2", 0, "x/2"}, {"70000", 0, "70000"}};
    for (const Track &c : tracks) {
        const TID3v2 tag = LoadBytes(Tag(3, Frame3("TRCK", '\0' + c.content)));
        EXPECT_EQ(tag.Track(), c.track) << c.content.constData();
        EXPECT_EQ(tag.TrackString(), c.text);
    }
    struct Genre {
        QByteArray content;
        QString genre;
    } genres[] = {{"(17)Rock", "Rock"}, {"(17)", ""}, {"Pop", "Pop"}, {"(1)(2)Mixed", "Mixed"}};
    for (const Genre &c : genres)
        EXPECT_EQ(LoadBytes(Tag(3, Frame3("TCON", '\0' + c.content))).Genre(), c.genre);
}

TEST(ID3v2Read, CommentAndLinkForms)
{
    // COMM data is an encoding byte, "eng", a description with its terminator, and then the text.
    // With no terminator at all, the whole remainder is the comment. In "utf-16 odd description",
    // the one-letter description with its mark is 4 bytes before the two zero bytes. A comment
    // with an empty description wins over a described one, and an "iTunNORM" description does not
    // count as a comment.
    struct Case {
        const char *name;
        QByteArray frames;
        QString comment;
    } cases[] = {
        {"latin-1", Frame3("COMM", QByteArray("\0eng\0Nice", 9)), "Nice"},
        {"described only", Frame3("COMM", QByteArray("\0engNote\0Text", 13)), "Text"},
        {"no separator", Frame3("COMM", QByteArray("\0engWhole", 9)), "Whole"},
        {"utf-16", Frame3("COMM", "\1eng" + Utf16("") + QByteArray(2, '\0') + Utf16(QStringLiteral("Schön ☃"))),
            QStringLiteral("Schön ☃")},
        {"utf-16 odd description", Frame3("COMM", "\1eng" + Utf16("A") + QByteArray(2, '\0') + Utf16("B")), "B"},
        {"utf-8", Frame3("COMM", QByteArray("\3eng\0", 5) + QStringLiteral("日本").toUtf8()), QStringLiteral("日本")},
        {"plain beats described",
            Frame3("COMM", QByteArray("\0eng\0Mine", 9)) + Frame3("COMM", QByteArray("\0engOther\0Theirs", 16)),
            "Mine"},
        {"itunes data is no comment", Frame3("COMM", QByteArray("\0engiTunNORM\0 0000", 18)), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoadBytes(Tag(3, c.frames)).Comment(), c.comment) << c.name;

    // The URL in WXXX is read as Latin-1 even after a UTF-16 description, which ends with two zero
    // bytes.
    EXPECT_EQ(LoadBytes(Tag(3, Frame3("WXXX", QByteArray("\0\0http://a.b/", 13)))).Link(), "http://a.b/");
    EXPECT_EQ(LoadBytes(Tag(3, Frame3("WXXX", "\1" + Utf16("Site") + QByteArray(2, '\0') + "http://c.d/"))).Link(),
        "http://c.d/");
}

TEST(ID3v2Read, UserTextsByDescription)
{
    // The encoding byte comes first, then the description, its zero terminator, and the value.
    const QByteArray gain("\0REPLAYGAIN_TRACK_GAIN\0-3.21 dB", 31);
    struct Case {
        const char *name;
        QByteArray tag;
        QString description;
        QString text;
    } cases[] = {
        {"2.3 latin-1", Tag(3, Frame3("TXXX", gain)), "REPLAYGAIN_TRACK_GAIN", "-3.21 dB"},
        {"any case", Tag(3, Frame3("TXXX", gain)), "replaygain_track_gain", "-3.21 dB"},
        {"2.2", Tag(2, Frame2("TXX", gain)), "REPLAYGAIN_TRACK_GAIN", "-3.21 dB"},
        {"2.4 utf-8", Tag(4, Frame4("TXXX", '\3' + QStringLiteral("Stimmung\0fröhlich").toUtf8())), "Stimmung",
            QStringLiteral("fröhlich")},
        {"utf-16", Tag(3, Frame3("TXXX", '\1' + Utf16("Mood") + QByteArray(2, '\0') + Utf16(QStringLiteral("calm ☃")))),
            "Mood", QStringLiteral("calm ☃")},
        {"one of several",
            Tag(3, Frame3("TXXX", QByteArray("\0A\0one", 6)) + Frame3("TXXX", QByteArray("\0B\0two", 6))), "B", "two"},
        {"none of that description", Tag(3, Frame3("TXXX", gain)), "REPLAYGAIN_ALBUM_GAIN", ""},
        {"no tag", QByteArray(), "REPLAYGAIN_TRACK_GAIN", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoadBytes(c.tag + Audio(50)).UserText(c.description), c.text) << c.name;

    // A text set since the load is the one a save writes, so it is the one
    // asked for; a frame the file holds does not make a field of its own.
    TID3v2 tag = LoadBytes(Tag(3, Frame3("TXXX", gain) + Frame3("TIT2", Latin1("Title"))) + Audio(50));
    tag.SetUserText("Replaygain_Track_Gain", "+1.00 dB");
    EXPECT_EQ(tag.UserText("REPLAYGAIN_TRACK_GAIN"), "+1.00 dB");
    EXPECT_EQ(tag.Title(), "Title");
    EXPECT_EQ(tag.Comment(), "");
}

TEST(ID3v2Read, OnlyTheStartOfAFrameIsRead)
{
    // The 600-character title is cut to 499 characters, which is 500 bytes of frame data including
    // the encoding byte. The rest of the frame is skipped, and TPE1 after it is still found.
    const TID3v2 tag = LoadBytes(Tag(3, Frame3("TIT2", Latin1(QString(600, 'a'))) + Frame3("TPE1", Latin1("After"))));
    EXPECT_EQ(tag.Title(), QString(499, 'a'));
    EXPECT_EQ(tag.Artist(), "After");
}

TEST(ID3v2Read, Version22)
{
    const TID3v2 tag = LoadBytes(Tag(2,
        Frame2("TT2", Latin1("Title")) + Frame2("TP1", '\1' + Utf16(QStringLiteral("Björk ☃")))
            + Frame2("TAL", Latin1("Album")) + Frame2("TRK", Latin1("4/9")) + Frame2("TYE", Latin1("1987"))
            + Frame2("TCO", Latin1("(13)Pop")) + Frame2("COM", QByteArray("\0eng\0Note", 9))
            + Frame2("WXX", QByteArray("\0\0http://x/", 11)),
        20));
    // The 2.2 tag reports version 2, and each three-character ID fills the same field as its
    // four-character counterpart.
    EXPECT_EQ(tag.VersionID(), 2);
    EXPECT_EQ(tag.Title(), "Title");
    EXPECT_EQ(tag.Artist(), QStringLiteral("Björk ☃"));
    EXPECT_EQ(tag.Album(), "Album");
    EXPECT_EQ(tag.Track(), 4);
    EXPECT_EQ(tag.Year(), "1987");
    EXPECT_EQ(tag.Genre(), "Pop");
    EXPECT_EQ(tag.Comment(), "Note");
    EXPECT_EQ(tag.Link(), "http://x/");
}

TEST(ID3v2Read, Version24SynchsafeSizesExtendedHeaderAndUnsynchronisation)
{
    // 200 bytes: read as a plain number the size would be 328.
    const QByteArray title = Latin1(QString(199, 'q'));
    const QByteArray artist = Unsynchronise(Latin1(QStringLiteral("ÿàÿ"))); // FF E0 FF
    // The format flag 0x01 on TCOM puts a 4-byte synchsafe data length in front of the text. That
    // length is stripped, and the trailing blank is trimmed, which gives "Bach12".
    const QByteArray composer = Synchsafe(8) + Latin1("Bach12 ");
    // The 2.4 extended header: a synchsafe size of 6 that includes itself, one flag byte count,
    // and empty flags. Tag flag 0x40 announces it.
    const QByteArray extended = Synchsafe(6) + QByteArray("\x01\x00", 2);
    // Format flag 0x02 marks TPE1 alone as unsynchronised, so its inserted zeros must be removed
    // before decoding.
    const QByteArray frames = extended + Frame4("TIT2", title) + Frame4("TPE1", artist, 0, 0x02)
        + Frame4("TCOM", composer, 0, 0x01) + Frame4("TALB", Latin1("Album"));
    const TID3v2 tag = LoadBytes(Tag(4, frames, 30, 0x40) + Audio(20));
    EXPECT_EQ(tag.Title(), QString(199, 'q'));
    EXPECT_EQ(tag.Artist(), QStringLiteral("ÿàÿ"));
    EXPECT_EQ(tag.Composer(), "Bach12");
    EXPECT_EQ(tag.Album(), "Album");

    // The tag flag alone marks every frame as unsynchronised.
    const TID3v2 all = LoadBytes(Tag(4, Frame4("TPE1", artist), 0, 0x80));
    EXPECT_EQ(all.Artist(), QStringLiteral("ÿàÿ"));
}

TEST(ID3v2Read, Version24PlainSizesAreTolerated)
{
    // 300 as a plain number has no byte above 0x7F; read as synchsafe it
    // would be 172 and land inside the text.
    const QByteArray title = Latin1(QString(299, 'x'));
    const QByteArray frames = "TIT2" + BigEndian(300, 4) + QByteArray(2, '\0') + title + "TPE1" + BigEndian(7, 4)
        + QByteArray(2, '\0') + Latin1("Artist");
    // The 10 bytes of padding follow TPE1.
    const TID3v2 tag = LoadBytes(Tag(4, frames, 10));
    EXPECT_EQ(tag.Title(), QString(299, 'x'));
    EXPECT_EQ(tag.Artist(), "Artist");
}

TEST(ID3v2Read, Version23UnsynchronisedWithExtendedHeader)
{
    // The 2.3 extended header size of 6 excludes the size field itself; flags and padding size
    // follow as 6 zero bytes.
    const QByteArray extended = BigEndian(6, 4) + QByteArray(6, '\0');
    const QByteArray plain = extended + Frame3("TIT2", Latin1(QStringLiteral("ÿÿàÿ")))
        + Frame3("TPE1", '\1' + Utf16(QStringLiteral("\u00FF\u00E0"))) + Frame3("TALB", Latin1("Album"));
    // Flags 0xC0 announce unsynchronisation and an extended header. Frame sizes were taken before
    // Unsynchronise, so the reader has to remove the inserted zeros before it walks the frames.
    // That includes the zero added after the FF of the UTF-16 mark FF FE.
    const TID3v2 tag = LoadBytes(Tag(3, Unsynchronise(plain), 0, 0xC0));
    EXPECT_EQ(tag.Title(), QStringLiteral("ÿÿàÿ"));
    EXPECT_EQ(tag.Artist(), QStringLiteral("ÿà"));
    EXPECT_EQ(tag.Album(), "Album");
}

TEST(ID3v2Read, CompressedAndEncryptedFramesAreSkipped)
{
    // TIT2 has format bit 0x80 with a 4-byte size in front, and TPE1 has bit 0x40 with a method
    // byte; both are skipped, so TIT1 supplies the title and no artist is found. TALB has bit 0x20
    // and a group byte of 7, which is removed, so its text is still read.
    const TID3v2 tag = LoadBytes(Tag(3,
        Frame3("TIT2", BigEndian(9, 4) + "zzzz", 0, 0x80) + Frame3("TIT1", Latin1("Fallback"))
            + Frame3("TPE1", "\x01" + Latin1("Secret"), 0, 0x40)
            + Frame3("TALB", "\x07" + Latin1("Grouped"), 0, 0x20)));
    EXPECT_EQ(tag.Title(), "Fallback");
    EXPECT_EQ(tag.Artist(), "");
    EXPECT_EQ(tag.Album(), "Grouped");
}

// ------------------------------------------------------------------ writing

TEST(ID3v2Write, FrameLayout)
{
    TempDir dir;
    const QString file = dir.write("song.mp3", Audio(100));
    TID3v2 tag;
    // Setters are called in an order different from the frame order written.
    tag.SetTitle(" T ");
    tag.SetComment("x");
    tag.SetArtist(QStringLiteral("日本"));
    tag.SetAlbum(QStringLiteral("☃"));
    ASSERT_TRUE(tag.SaveToFile(file));
    const QByteArray bytes = TempDir::read(file);
    // With no tag in the file, the new tag is 4096 bytes, so the header size is 4086.
    EXPECT_EQ(bytes.left(10), QByteArray("ID3\x03\x00\x00", 6) + Synchsafe(4086));
    const auto frames = Frames(bytes);
    EXPECT_EQ(Ids(frames), (QList<QByteArray> {"TIT2", "TPE1", "TALB", "COMM"}));
    // The title is trimmed to "T" and has no terminator. The frame size is 2: the encoding byte
    // and one character.
    EXPECT_EQ(frames[0].whole, QByteArray("TIT2\0\0\0\x02\0\0\0T", 12));
    // Text outside Latin-1 is written as encoding 1: the mark FF FE, little-endian units (U+65E5,
    // U+672C), and two zero bytes.
    EXPECT_EQ(frames[1].data, QByteArray("\x01\xFF\xFE\xE5\x65\x2C\x67\0\0", 9));
    EXPECT_EQ(frames[2].data, QByteArray("\x01\xFF\xFE\x03\x26\0\0", 7));
    // COMM is written as encoding 0, "eng", an empty description ended by one zero, then "x"
    // without a terminator.
    EXPECT_EQ(frames[3].whole, QByteArray("COMM\0\0\0\x06\0\0\0eng\0x", 16));
    EXPECT_EQ(bytes.size(), 4096 + 100);
    EXPECT_EQ(bytes.mid(4096), Audio(100));

    tag.SetComment(QStringLiteral("☃"));
    ASSERT_TRUE(tag.SaveToFile(file));
    const auto again = Frames(TempDir::read(file));
    const Frame *comment = Find(again, "COMM");
    ASSERT_TRUE(comment);
    // One character outside Latin-1 makes the whole frame UTF-16. The empty description becomes a
    // mark followed by two zeros, and the text is a mark, U+2603 and two zeros.
    EXPECT_EQ(comment->data,
        QByteArray("\x01"
                   "eng\xFF\xFE\0\0\xFF\xFE\x03\x26\0\0",
            14));
}

TEST(ID3v2Write, RoundTripOfEveryField)
{
    const QString texts[] = {QStringLiteral("Größe"), QStringLiteral("Björk – 日本語 ☃")};
    for (const QString &text : texts) {
        TempDir dir;
        const auto encoded = [&text](const QString &value) {
            // The first text fits Latin-1 and the second does not, so both encodings are exercised
            // for the frames already in the file as well as for the fields that are set.
            return text == QStringLiteral("Größe") ? Latin1(value) : '\1' + Utf16(value);
        };
        // Fields without setters come from the file and are written back.
        const QString file = dir.write("song.mp3",
            Tag(3,
                Frame3("TRCK", Latin1("3/12")) + Frame3("TCOM", encoded("Composer " + text))
                    + Frame3("TCOP", encoded("Rights " + text)) + Frame3("TLAN", encoded("Lang " + text))
                    + Frame3("WXXX", QByteArray("\0\0http://example.org/x", 23)),
                50)
                + Audio(3000));

        TID3v2 tag;
        ASSERT_TRUE(tag.LoadFromFile(file));
        tag.SetTitle("Title " + text);
        tag.SetArtist("Artist " + text);
        tag.SetAlbum("Album " + text);
        tag.SetYear("2024");
        tag.SetGenre("Genre " + text);
        tag.SetComment("Comment " + text);
        tag.SetEncoder("Encoder " + text);
        ASSERT_TRUE(tag.SaveToFile(file));

        TID3v2 back;
        ASSERT_TRUE(back.LoadFromFile(file));
        EXPECT_EQ(back.VersionID(), 3);
        EXPECT_EQ(back.Title(), "Title " + text);
        EXPECT_EQ(back.Artist(), "Artist " + text);
        EXPECT_EQ(back.Album(), "Album " + text);
        EXPECT_EQ(back.Track(), 3);
        // The track is written back as the number alone, so "3/12" from the file comes back as
        // "3".
        EXPECT_EQ(back.TrackString(), "3");
        EXPECT_EQ(back.Year(), "2024");
        EXPECT_EQ(back.Genre(), "Genre " + text);
        EXPECT_EQ(back.Comment(), "Comment " + text);
        EXPECT_EQ(back.Composer(), "Composer " + text);
        EXPECT_EQ(back.Encoder(), "Encoder " + text);
        EXPECT_EQ(back.Rights(), "Rights " + text);
        EXPECT_EQ(back.Language(), "Lang " + text);
        EXPECT_EQ(back.Link(), "http://example.org/x");
        // The bytes after the new tag must equal the original audio.
        EXPECT_EQ(TempDir::read(file).mid(back.Size()), Audio(3000));
    }
}

TEST(ID3v2Write, EmptyFieldsWriteNoFrames)
{
    TempDir dir;
    const QString file = dir.write(
        "song.mp3", Tag(3, Frame3("COMM", QByteArray("\0eng\0Old", 8)) + Frame3("TIT2", Latin1("Old")), 100));
    TID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    tag.SetComment("");
    tag.SetTitle("New");
    ASSERT_TRUE(tag.SaveToFile(file));
    // Setting the comment to empty removes every COMM frame, and only the title frame is written.
    EXPECT_EQ(Ids(Frames(TempDir::read(file))), QList<QByteArray> {"TIT2"});
}

TEST(ID3v2Write, InPlaceOrRebuilt)
{
    const QByteArray frames = Frame3("TIT2", Latin1("Old title"));
    struct Case {
        const char *name;
        QByteArray oldTag;
        qint64 newTagSize;
        bool inPlace;
    } cases[] = {
        {"no tag", {}, 4096, false},
        {"4096 bytes", Tag(3, frames, 4086 - frames.size()), 4096, true},
        {"2.4 tag of 4096 bytes", Tag(4, Frame4("TIT2", Latin1("Old")), 4086 - 14), 4096, true},
        {"2000 bytes", Tag(3, frames, 1990 - frames.size()), 2000, true},
        {"10000 bytes", Tag(3, frames, 9990 - frames.size()), 4096, false},
        {"too small", Tag(3, frames), 4096, false},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const QString file = dir.write("song.mp3", c.oldTag + Audio(5000));
        const ino_t before = Inode(file);
        TID3v2 tag;
        tag.SetTitle("A new title that is longer");
        ASSERT_TRUE(tag.SaveToFile(file)) << c.name;
        // A rebuild puts a new file in the song's place.
        EXPECT_EQ(Inode(file) == before, c.inPlace) << c.name;
        const QByteArray bytes = TempDir::read(file);
        EXPECT_EQ(TagSize(bytes), c.newTagSize) << c.name;
        EXPECT_EQ(bytes.mid(c.newTagSize), Audio(5000)) << c.name;
        TID3v2 back;
        back.LoadFromFile(file);
        // Every saved tag is version 2.3, including the one rewritten in place over a 2.4 tag.
        EXPECT_EQ(back.VersionID(), 3);
        EXPECT_EQ(back.Title(), "A new title that is longer") << c.name;
    }
}

TEST(ID3v2Write, RebuildKeepsAudioAndPicture)
{
    TempDir dir;
    // The frame holds 19 bytes of header data followed by the 6004-byte image.
    const QByteArray picture = Frame3("APIC",
        QByteArray("\0image/jpeg\0\x03"
                   "Cover\0",
            19)
            + Picture());
    const QByteArray audio = Audio(20000);
    const QString file = dir.write("song.mp3", Tag(3, Frame3("TIT2", Latin1("Old")) + picture, 200) + audio);
    TID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    tag.SetTitle("New");
    ASSERT_TRUE(tag.SaveToFile(file));

    const QByteArray bytes = TempDir::read(file);
    const auto frames = Frames(bytes);
    EXPECT_EQ(Ids(frames), (QList<QByteArray> {"TIT2", "APIC"}));
    ASSERT_TRUE(Find(frames, "APIC"));
    EXPECT_EQ(Find(frames, "APIC")->whole, picture);
    // The 14 bytes are the new 10-byte TIT2 header plus its encoding byte and "New". The old tag's
    // 200 bytes of padding are not carried over.
    EXPECT_EQ(TagSize(bytes), 10 + 14 + picture.size()); // no room left for padding
    EXPECT_EQ(bytes.mid(TagSize(bytes)), audio);
}

TEST(ID3v2Write, ManagedFramesAreReplacedOthersKept)
{
    TempDir dir;
    // A COMM frame described "iTunNORM" is not a comment field, so it survives the save byte for
    // byte.
    const QByteArray itunes = Frame3("COMM", QByteArray("\0engiTunNORM\0 00001234", 22));
    const QByteArray kept = Frame3("TXXX", QByteArray("\0Mood\0calm", 10))
        + Frame3("PRIV", QByteArray("owner\0\xFF\x00\x01", 9)) + Frame3("TPE2", Latin1("Band"))
        + Frame3("POPM", QByteArray("a@b\0\xC8\0\0\0\x05", 9)) + Frame3("USLT", QByteArray("\0eng\0Lyrics", 11));
    const QString file = dir.write("song.mp3",
        Tag(3,
            Frame3("TIT2", Latin1("One")) + Frame3("COMM", QByteArray("\0eng\0Old", 8)) + itunes
                + Frame3("TIT2", Latin1("Two")) + kept + Frame3("COMM", QByteArray("\0deu\0Alt", 8))
                + Frame3("WXXX", QByteArray("\0\0http://old/", 13)),
            40)
            + Audio(100));
    TID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    // Only the later TIT2 counts, and the later plain COMM ("Alt", language "deu") replaces the
    // earlier one.
    EXPECT_EQ(tag.Title(), "Two");
    EXPECT_EQ(tag.Comment(), "Alt");
    tag.SetComment("Fresh");
    ASSERT_TRUE(tag.SaveToFile(file));

    const auto frames = Frames(TempDir::read(file));
    // The managed frames come first, in a fixed order: TIT2, COMM, WXXX. The iTunes COMM follows,
    // and then the unmanaged frames in their original order. The old "One" title and the "deu"
    // comment are gone.
    EXPECT_EQ(
        Ids(frames), (QList<QByteArray> {"TIT2", "COMM", "WXXX", "COMM", "TXXX", "PRIV", "TPE2", "POPM", "USLT"}));
    EXPECT_EQ(frames[0].data, Latin1("Two"));
    EXPECT_EQ(frames[1].data, QByteArray("\0eng\0Fresh", 10));
    EXPECT_EQ(frames[3].whole, itunes);
    QByteArray rest;
    for (size_t i = 4; i < frames.size(); ++i)
        rest += frames[i].whole;
    EXPECT_EQ(rest, kept);
}

TEST(ID3v2Write, Version24FramesBecome23Frames)
{
    TempDir dir;
    const QByteArray image = Picture();
    const QByteArray apicData = QByteArray("\0image/png\0\x03\0", 13) + image;
    // TPE2 has status 0x10 and TPE3 has a grouping byte of 9 under format 0x40. TPE4 has a data
    // length indicator under format 0x01. APIC is unsynchronised under format 0x02.
    const QByteArray frames = Frame4("TIT2", Latin1("Title")) + Frame4("APIC", Unsynchronise(apicData), 0, 0x02)
        + Frame4("TDRC", Latin1("2004-05-17T12:30")) + Frame4("TDOR", '\3' + QByteArray("1999-01-01"))
        + Frame4("TIPL", '\3' + QStringLiteral("mix\0Jörg ☃").toUtf8())
        + Frame4("TXXX", '\3' + QByteArray("Mood\0", 5) + QStringLiteral("Fröhlich").toUtf8())
        + Frame4("TDTG", Latin1("2020-01-01")) + Frame4("TSOP", Latin1("Artist, The"))
        + Frame4("TLEN", Latin1("1234"), 0x40)                  // asks to be dropped on change
        + Frame4("TPE2", Latin1("Band"), 0x10)                  // read only
        + Frame4("TPE3", "\x09" + Latin1("Conductor"), 0, 0x40) // grouped
        + Frame4("TPE4", Synchsafe(8) + Latin1("Remixer"), 0, 0x01);
    const QString file = dir.write("song.mp3", Tag(4, frames, 100) + Audio(500));
    TID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    EXPECT_EQ(tag.Year(), "2004");
    ASSERT_TRUE(tag.SaveToFile(file));

    const QByteArray bytes = TempDir::read(file);
    const auto out = Frames(bytes);
    // TDRC is split into TYER, TDAT (day then month) and TIME. TDOR becomes TORY, and TIPL becomes
    // IPLS. TDTG and TLEN are absent from the output, and the frames made from dates and people
    // come after the kept frames.
    EXPECT_EQ(Ids(out),
        (QList<QByteArray> {
            "TIT2", "TYER", "APIC", "TXXX", "TSOP", "TPE2", "TPE3", "TPE4", "TDAT", "TIME", "TORY", "IPLS"}));
    // A missing frame yields "missing", so the check fails instead of dereferencing null.
    const auto data = [&out](const char *id) { return Find(out, id) ? Find(out, id)->data : QByteArray("missing"); };
    EXPECT_EQ(data("TYER"), Latin1("2004"));
    EXPECT_EQ(data("APIC"), apicData);
    EXPECT_EQ(Find(out, "APIC")->format, 0);
    // UTF-8 text that fits Latin-1 is written as encoding 0. IPLS cannot, so it becomes UTF-16
    // with a mark on each string.
    EXPECT_EQ(data("TXXX"), QByteArray("\0Mood\0Fr\xF6hlich", 14));
    EXPECT_EQ(data("IPLS"), "\1" + Utf16("mix") + QByteArray(2, '\0') + Utf16(QStringLiteral("Jörg ☃")));
    EXPECT_EQ(data("TDAT"), Latin1("1705"));
    EXPECT_EQ(data("TIME"), Latin1("1230"));
    EXPECT_EQ(data("TORY"), Latin1("1999"));
    // The 2.4 flag bits are moved to their 2.3 positions: 0x10 becomes 0x20 for the status byte,
    // and 0x40 becomes 0x20 for grouping, with the group byte kept. TPE4 loses its data length
    // bytes and its flag.
    EXPECT_EQ(Find(out, "TPE2")->status, 0x20);
    EXPECT_EQ(Find(out, "TPE3")->format, 0x20);
    EXPECT_EQ(data("TPE3"), "\x09" + Latin1("Conductor"));
    EXPECT_EQ(data("TPE4"), Latin1("Remixer"));
    EXPECT_EQ(Find(out, "TPE4")->format, 0);
    EXPECT_EQ(bytes.mid(TagSize(bytes)), Audio(500));
}

TEST(ID3v2Write, Version22FramesBecome23Frames)
{
    TempDir dir;
    const QByteArray image = Picture();
    // The first PIC is a JPG front cover and the second a PNG of type 4. ULT, TXX and TOR have 2.3
    // counterparts; CRM and ZZZ do not appear in the output.
    const QByteArray frames = Frame2("TT2", Latin1("Old"))
        + Frame2("PIC",
            QByteArray("\0JPG\x03"
                       "Front\0",
                11)
                + image)
        + Frame2("PIC", QByteArray("\0PNG\x04\0", 6) + "png") + Frame2("ULT", QByteArray("\0eng\0Words", 10))
        + Frame2("TXX", QByteArray("\0Key\0Value", 10)) + Frame2("CRM", QByteArray("owner\0xyz", 9))
        + Frame2("TOR", Latin1("1970")) + Frame2("ZZZ", Latin1("unknown"));
    const QString file = dir.write("song.mp3", Tag(2, frames, 60) + Audio(700));
    TID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(file));
    // TOR supplies the year when no TYE is present, and that year is then written as TYER.
    EXPECT_EQ(tag.Year(), "1970");
    tag.SetTitle("New");
    ASSERT_TRUE(tag.SaveToFile(file));

    const QByteArray bytes = TempDir::read(file);
    EXPECT_EQ(bytes.left(4), QByteArray("ID3\x03"));
    const auto out = Frames(bytes);
    EXPECT_EQ(Ids(out), (QList<QByteArray> {"TIT2", "TYER", "APIC", "APIC", "USLT", "TXXX", "TORY"}));
    // "JPG" becomes "image/jpeg", followed by the zero that ends the MIME type.
    EXPECT_EQ(out[2].data,
        QByteArray("\0image/jpeg\0\x03"
                   "Front\0",
            19)
            + image);
    EXPECT_EQ(out[3].data, QByteArray("\0image/png\0\x04\0", 13) + "png");
    EXPECT_EQ(out[4].data, QByteArray("\0eng\0Words", 10));
    EXPECT_EQ(out[5].data, QByteArray("\0Key\0Value", 10));
    EXPECT_EQ(out[6].data, Latin1("1970"));
    EXPECT_EQ(bytes.mid(TagSize(bytes)), Audio(700));
}

// A picture larger than the block frames are copied in, with 0xFF bytes
// before zeros and frame syncs all through it, one of them right at the
// block boundary.
QByteArray LargePicture()
{
    // The image is 300000 bytes. Every 97th byte is FF, and the byte after it alternates between
    // 00 and E3.
    QByteArray image("\xFF\xD8\xFF\xE0", 4);
    image.reserve(300000);
    for (int i = 0; image.size() < 300000; ++i)
        image.append(i % 97 == 0 ? '\xFF' : i % 97 == 1 ? char(i % 2 ? 0 : 0xE3) : char((i * 13) % 256));
    // Indexes 65535 and 65536 put an FF and a zero on either side of the 64 KiB mark, and 65530
    // does the same a few bytes before it.
    image[65530] = '\xFF';
    image[65531] = '\0';
    image[65535] = '\xFF';
    image[65536] = '\0';
    return image;
}

// Large frames go over into the new tag in blocks, with the old tag's
// unsynchronisation undone and the start converted where 2.3 wants another
// form, and the audio after the tag stays as it was.
TEST(ID3v2Write, LargeFramesGoOverWhole)
{
    const QByteArray image = LargePicture();
    const QByteArray apic = QByteArray("\0image/jpeg\0\x03"
                                       "Cover\0",
                                19)
        + image;
    // In 2.3 there is no UTF-8, so this description has to come out as UTF-16 with a mark and a
    // two-byte terminator, as in utf8AsUtf16.
    const QByteArray utf8Apic = QByteArray("\3image/png\0\x03", 12) + QStringLiteral("Jörg ☃").toUtf8() + '\0' + image;
    const QByteArray utf8AsUtf16
        = QByteArray("\1image/png\0\x03", 12) + Utf16(QStringLiteral("Jörg ☃")) + QByteArray(2, '\0') + image;
    const QByteArray title = Latin1("Old");
    struct Case {
        const char *name;
        QByteArray tag;
        QByteArray expected; // the APIC frame's data in the new tag
    };
    // Each case stores the same picture in a different way. Every unsynchronised or 2.2 form must
    // come out as the plain 2.3 apic bytes, with format flags 0.
    const Case cases[] = {
        {"2.3 as stored", Tag(3, Frame3("APIC", apic) + Frame3("TIT2", title), 10), apic},
        {"2.3 unsynchronised tag", Tag(3, Unsynchronise(Frame3("APIC", apic) + Frame3("TIT2", title)), 10, 0x80), apic},
        {"2.4 unsynchronised frame", Tag(4, Frame4("APIC", Unsynchronise(apic), 0, 0x02) + Frame4("TIT2", title), 10),
            apic},
        {"2.4 UTF-8 description", Tag(4, Frame4("APIC", utf8Apic) + Frame4("TIT2", title), 10), utf8AsUtf16},
        {"2.2 picture",
            Tag(2,
                Frame2("PIC",
                    QByteArray("\0JPG\x03"
                               "Cover\0",
                        11)
                        + image)
                    + Frame2("TT2", title),
                10),
            apic},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const QString file = dir.write("song.mp3", c.tag + Audio(9000));
        TID3v2 tag;
        ASSERT_TRUE(tag.LoadFromFile(file)) << c.name;
        EXPECT_EQ(tag.Title(), "Old") << c.name; // found behind the picture
        tag.SetTitle("New");
        ASSERT_TRUE(tag.SaveToFile(file)) << c.name;

        const QByteArray bytes = TempDir::read(file);
        const auto out = Frames(bytes);
        EXPECT_EQ(Ids(out), (QList<QByteArray> {"TIT2", "APIC"})) << c.name;
        ASSERT_TRUE(Find(out, "APIC")) << c.name;
        EXPECT_TRUE(Find(out, "APIC")->data == c.expected) << c.name;
        EXPECT_EQ(Find(out, "APIC")->format, 0) << c.name;
        EXPECT_TRUE(bytes.mid(TagSize(bytes)) == Audio(9000)) << c.name;
        TID3v2 back;
        ASSERT_TRUE(back.LoadFromFile(file)) << c.name;
        EXPECT_EQ(back.Title(), "New") << c.name;
    }
}

TEST(ID3v2Write, FailureHalfwayLeavesTheSongIntact)
{
    const QByteArray original
        = Tag(3, Frame3("TIT2", Latin1("Old")) + Frame3("APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + Picture()), 20)
        + Audio(200000);
    // A failure is injected after 0, 100, 5000 and 150000 bytes. Passing -1 afterwards turns
    // injection off again for the tests that follow.
    for (const qint64 failAfter : {qint64(0), qint64(100), qint64(5000), qint64(150000)}) {
        TempDir dir;
        const QString file = dir.write("song.mp3", original);
        TID3v2 tag;
        tag.LoadFromFile(file);
        tag.SetTitle("New");
        TID3v2::SetWriteFailureForTesting(failAfter);
        const bool saved = tag.SaveToFile(file);
        TID3v2::SetWriteFailureForTesting(-1);
        EXPECT_FALSE(saved) << failAfter;
        // The song stays byte-identical, and no other file, hidden or not, is left in the folder.
        EXPECT_EQ(TempDir::read(file), original) << failAfter;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList {"song.mp3"})
            << failAfter;
    }
}

// The disk fills up at every step of a rewrite, in place and by a new file:
// the old song or the complete new one is there afterwards, and nothing else.
TEST(ID3v2Write, ADiskFullAtAnyStepLeavesTheOldOrTheNewSong)
{
    struct Case {
        const char *name;
        QByteArray song;
        // The in-place song has 300 bytes of padding and is tested at every byte. The rebuilt song
        // has no padding and a large picture, and is tested at every 997th byte.
        qint64 step; // bytes between two failure points
    };
    const Case cases[] = {
        {"in place", Tag(3, Frame3("TIT2", Latin1("Old")) + Frame3("TPE1", Latin1("Artist")), 300) + Audio(2000), 1},
        {"rebuilt",
            Tag(3,
                Frame3("TIT2", Latin1("Old")) + Frame3("APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + LargePicture()),
                0, 0)
                + Audio(150000),
            997},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const QString file = dir.write("song.mp3", c.song);
        TID3v2 tag;
        ASSERT_TRUE(tag.LoadFromFile(file));
        tag.SetTitle(QStringLiteral("A new title, longer than the old"));
        // A first unlimited save yields the complete new file that every successful limited save
        // must match.
        ASSERT_TRUE(tag.SaveToFile(file)) << c.name;
        const QByteArray complete = TempDir::read(file);
        std::vector<qint64> limits;
        for (qint64 limit = 0; limit < complete.size(); limit += c.step)
            limits.push_back(limit);
        // Limits one byte short of the full size and at the full size are added, which covers a
        // failure on the last byte and a save that just fits.
        limits.push_back(complete.size() - 1);
        limits.push_back(complete.size());
        int failures = 0;
        for (const qint64 limit : limits) {
            // The original song is restored before each round, so every save starts from the same
            // file.
            dir.write("song.mp3", c.song);
            bool saved = false;
            {
                // The block ends the WriteLimit before the file is read back.
                const wc::test::WriteLimit full {quint64(limit)};
                saved = tag.SaveToFile(file);
            }
            failures += saved ? 0 : 1;
            const QByteArray after = TempDir::read(file);
            EXPECT_TRUE(after == (saved ? complete : c.song)) << c.name << " " << limit;
            EXPECT_EQ(wc::test::FilesIn(dir.path()), QStringList {"song.mp3"}) << c.name << " " << limit;
        }
        // More than 10 failures show that the limits actually stopped saves.
        EXPECT_GT(failures, 10) << c.name;
        EXPECT_TRUE(tag.SaveToFile(file)) << c.name << ": the disk has room again";
    }
}

TEST(ID3v2Write, PermissionsArePreservedAndReadOnlyIsCleared)
{
    using P = QFileDevice;
    const auto readOnly = P::ReadOwner | P::ReadGroup | P::ReadOther;
    const auto groupReadable = P::ReadOwner | P::WriteOwner | P::ReadGroup;
    struct Case {
        const char *name;
        QByteArray content;
        QFileDevice::Permissions before;
        QFileDevice::Permissions after;
    } cases[] = {
        {"read-only, rebuilt", Audio(300), readOnly, readOnly | P::WriteOwner},
        {"read-only, in place", Tag(3, {}, 4086) + Audio(300), readOnly, readOnly | P::WriteOwner},
        {"group readable, rebuilt", Audio(300), groupReadable, groupReadable},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const QString file = dir.write("song.mp3", c.content);
        ASSERT_TRUE(QFile::setPermissions(file, c.before));
        TID3v2 tag;
        tag.SetTitle("Title");
        ASSERT_TRUE(tag.SaveToFile(file)) << c.name;
        EXPECT_EQ(Mode(file), c.after) << c.name;
        TID3v2 back;
        back.LoadFromFile(file);
        EXPECT_EQ(back.Title(), "Title") << c.name;
    }
}

// A rewrite by rename hands the song to whoever ran it unless it is given
// back: owner and group stay (another user's song when run as root, the
// process's own otherwise).
TEST(ID3v2Write, ARebuildKeepsTheOwnerAndGroup)
{
    TempDir dir;
    const QString file = dir.write("song.mp3", Audio(300));
    const bool root = ::geteuid() == 0;
    // When running as root, the file is handed to another user and group; otherwise it keeps the
    // process's own. The tagless file forces a rebuild either way.
    const uid_t owner = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), owner, group), 0);
    TID3v2 tag;
    tag.SetTitle("Title");
    ASSERT_TRUE(tag.SaveToFile(file));
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
}

TEST(ID3v2Write, MissingFileIsNotCreated)
{
    TempDir dir;
    TID3v2 tag;
    tag.SetTitle("Title");
    // Saving to a path that does not exist fails and does not create the file.
    EXPECT_FALSE(tag.SaveToFile(dir.file("missing.mp3")));
    EXPECT_FALSE(QFile::exists(dir.file("missing.mp3")));
}
