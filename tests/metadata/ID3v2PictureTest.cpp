// The front cover read from a song's ID3v2 tag: which picture is chosen,
// how the picture frames of each version are laid out, and the tags that
// hold none or only broken ones.
#include "metadata/ID3v2Picture.h"

#include "metadata/TagBytes.h"
#include "support/TempDir.h"

#include <QBuffer>

#include <gtest/gtest.h>

using wc::ID3v2Picture;
using wc::ReadFrontCover;

namespace {

using wc::test::BigEndian;
using wc::test::Synchsafe;

// Version 2 frames have a three-character ID and a 3-byte big-endian size with no flag bytes.
// Versions 3 and 4 have a 4-byte size followed by two zero flag bytes; version 4 writes that size
// synchsafe and version 3 writes it as a plain big-endian number. For example, 50 bytes of data in
// a 2.3 APIC frame give "APIC" 00 00 00 32 00 00 and then the data.
QByteArray Frame(quint8 version, const char *id, const QByteArray &data)
{
    if (version == 2)
        return id + BigEndian(quint32(data.size()), 3) + data;
    const QByteArray size = version == 4 ? Synchsafe(quint32(data.size())) : BigEndian(quint32(data.size()), 4);
    return id + size + QByteArray(2, '\0') + data;
}

// The header's synchsafe size counts the frames plus 64 bytes of zero padding. The 600 bytes of
// 0x55 after it lie outside that size, so a reader has to stop where the header says the tag ends.
QByteArray Tag(quint8 version, const QByteArray &frames)
{
    return QByteArray("ID3") + char(version) + '\0' + '\0' + Synchsafe(quint32(frames.size() + 64)) + frames
        + QByteArray(64, '\0') + QByteArray(600, '\x55'); // padding, then stand-in audio
}

// An APIC frame's data: encoding, MIME type, picture type, description.
QByteArray Apic(quint8 type, const QByteArray &image, const QByteArray &mime = "image/jpeg", char encoding = 0,
    const QByteArray &description = "")
{
    // UTF-16 encodings (1 and 2) end the description with two zero bytes and the others with one.
    // The image starts right after this terminator, so the reader must scan for a terminator of
    // the right width.
    const QByteArray terminator = encoding == 1 || encoding == 2 ? QByteArray(2, '\0') : QByteArray(1, '\0');
    return char(encoding) + mime + '\0' + char(type) + description + terminator + image;
}

// Each picture opens with the JPEG marker bytes FF D8 FF E0. The fill character then makes the
// back, front and other pictures differ, so a test can tell which one was chosen.
QByteArray Jpeg(char fill) { return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(40, fill); }

ID3v2Picture Read(const QByteArray &file)
{
    // QBuffer takes a non-const QByteArray pointer, so the const input is copied first.
    QByteArray copy = file;
    QBuffer buffer(&copy);
    return ReadFrontCover(buffer);
}

} // namespace

TEST(ID3v2Picture, TheFrontCoverIsChosenElseTheFirstPicture)
{
    const QByteArray back = Jpeg('b'), front = Jpeg('f'), other = Jpeg('o');
    // MimeType is checked as "image/jpeg" in every case, including the 2.2 PIC frame, where the
    // three-letter format "JPG" has to become that MIME type.
    const struct {
        const char *name;
        quint8 version;
        QByteArray frames;
        QByteArray expected;
        int type;
    } cases[] = {
        {"front after back, 2.3", 3,
            Frame(3, "TIT2", QByteArray("\0Song", 5)) + Frame(3, "APIC", Apic(4, back))
                + Frame(3, "APIC", Apic(3, front)),
            front, 3},
        {"front after back, 2.4", 4, Frame(4, "APIC", Apic(4, back)) + Frame(4, "APIC", Apic(3, front)), front, 3},
        {"no front: the first", 3, Frame(3, "APIC", Apic(0, other)) + Frame(3, "APIC", Apic(4, back)), other, 0},
        {"two fronts: the first", 3, Frame(3, "APIC", Apic(3, front)) + Frame(3, "APIC", Apic(3, back)), front, 3},
        {"UTF-16 description", 3,
            Frame(3, "APIC",
                Apic(3, front, "image/jpeg", 1,
                    QByteArray("\xFF\xFE"
                               "C\0o\0v\0",
                        8))),
            front, 3},
        {"2.2 PIC with its image format", 2, Frame(2, "PIC", char(0) + QByteArray("JPG") + char(3) + '\0' + front),
            front, 3},
    };
    for (const auto &c : cases) {
        const ID3v2Picture picture = Read(Tag(c.version, c.frames));
        EXPECT_EQ(picture.Data, c.expected) << c.name;
        EXPECT_EQ(picture.MimeType, "image/jpeg") << c.name;
        EXPECT_EQ(picture.PictureType, c.type) << c.name;
    }
}

TEST(ID3v2Picture, AMissingMimeTypeIsTakenFromTheImage)
{
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(30, 'p');
    // The APIC frame's MIME string is empty, so the type can only come from the PNG signature at
    // the start of the image bytes.
    const ID3v2Picture picture = Read(Tag(3, Frame(3, "APIC", Apic(3, png, ""))));
    EXPECT_EQ(picture.Data, png);
    EXPECT_EQ(picture.MimeType, "image/png");
}

TEST(ID3v2Picture, SongsWithoutAReadablePictureGiveNone)
{
    const QByteArray front = Jpeg('f');
    // "unterminated MIME type" ends the frame before any zero byte after "image/jpeg".
    // "description never ends" has a picture type of 3 but no terminator after "abc". The
    // encrypted frame sets 0x40 in the second flag byte and prepends one method byte, so its size
    // is one larger than the APIC data. The last tag claims 30 bytes while its frame claims 5000
    // and only 20 data bytes follow.
    const struct {
        const char *name;
        QByteArray file;
    } cases[] = {
        {"no tag", QByteArray(800, '\x55')},
        {"a tag without pictures", Tag(3, Frame(3, "TIT2", QByteArray("\0Song", 5)))},
        {"unterminated MIME type", Tag(3, Frame(3, "APIC", QByteArray("\0image/jpeg", 11)))},
        {"description never ends",
            Tag(3,
                Frame(3, "APIC",
                    QByteArray("\0image/jpeg\0\x03"
                               "abc",
                        15)))},
        {"encrypted frame",
            Tag(3,
                QByteArray("APIC") + BigEndian(quint32(Apic(3, front).size() + 1), 4) + '\0' + char(0x40) + char(1)
                    + Apic(3, front))},
        {"frame larger than the tag",
            QByteArray("ID3\x03\0\0", 6) + Synchsafe(30) + QByteArray("APIC") + BigEndian(5000, 4) + QByteArray(2, '\0')
                + Apic(3, front).left(20)},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(Read(c.file).IsNull()) << c.name;
}

TEST(ID3v2Picture, IsReadFromTheSongFile)
{
    // Reading by path is checked for three inputs: an existing song, a file that does not exist,
    // and the temporary folder itself.
    wc::test::TempDir dir;
    const QByteArray front = Jpeg('f');
    const QString song = dir.write("A - B.mp3", Tag(3, Frame(3, "APIC", Apic(3, front))));
    EXPECT_EQ(ReadFrontCover(song).Data, front);
    EXPECT_TRUE(ReadFrontCover(dir.file("missing.mp3")).IsNull());
    EXPECT_TRUE(ReadFrontCover(dir.path()).IsNull()) << "a folder is no song";
}
