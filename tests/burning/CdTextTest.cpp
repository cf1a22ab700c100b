/*
 * Tests CdText, which packs disc and track titles and performers into 18-byte CD-TEXT packs and
 * reads them back. Packs builds the bytes and Read parses them, checking each pack's CRC, so most
 * tests round-trip through both. Tracks() makes numbered texts padded to a chosen length to fill
 * the block.
 */
#include "burning/CdText.h"

#include <QList>

#include <gtest/gtest.h>

namespace wc {
namespace {

std::vector<CdTextEntry> Tracks(int count, int length)
{
    std::vector<CdTextEntry> tracks;
    for (int i = 1; i <= count; ++i) {
        // leftJustified pads with 't' or 'a' up to length and never cuts, so a small length still
        // keeps "Title N ".
        tracks.push_back({QStringLiteral("Title %1 ").arg(i).leftJustified(length, QLatin1Char('t')),
            QStringLiteral("Artist %1 ").arg(i).leftJustified(length, QLatin1Char('a'))});
    }
    return tracks;
}

TEST(CdText, PacksCarryDiscAndTrackTextsWithValidChecksumsAndSizeInformation)
{
    const CdTextEntry disc {QStringLiteral("Road Trip"), QStringLiteral("Various")};
    // The third track has a performer but no title, and it must read back with an empty title.
    const std::vector<CdTextEntry> tracks {{QStringLiteral("Ça plane pour moi"), QStringLiteral("Plastic Bertrand")},
        {QStringLiteral("Song 2"), QStringLiteral("Blur")}, {QString(), QStringLiteral("Nobody")}};
    const QByteArray packs = CdText::Packs(disc, tracks);
    ASSERT_FALSE(packs.isEmpty());
    ASSERT_EQ(packs.size() % CdText::PackBytes, 0);
    QList<int> types;
    for (qsizetype at = 0; at < packs.size(); at += CdText::PackBytes) {
        const char *pack = packs.constData() + at;
        // Bytes 16 and 17 hold the pack's CRC, high byte first, and byte 2 counts the packs from
        // 0.
        EXPECT_EQ(quint16(uchar(pack[16]) << 8 | uchar(pack[17])), CdText::PackCrc(pack)) << "pack " << at / 18;
        EXPECT_EQ(uchar(pack[2]), at / CdText::PackBytes) << "sequence";
        types.append(uchar(pack[0]));
    }
    EXPECT_TRUE(types.contains(CdText::PackTitle));
    EXPECT_TRUE(types.contains(CdText::PackPerformer));
    // Exactly three size-information packs are expected.
    EXPECT_EQ(types.count(CdText::PackSizeInfo), 3);

    CdTextEntry readDisc;
    std::vector<CdTextEntry> readTracks;
    ASSERT_TRUE(CdText::Read(packs, readDisc, readTracks));
    EXPECT_EQ(readDisc.title, disc.title);
    EXPECT_EQ(readDisc.performer, disc.performer);
    ASSERT_EQ(readTracks.size(), tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(readTracks[i].title, tracks[i].title) << i;
        EXPECT_EQ(readTracks[i].performer, tracks[i].performer) << i;
    }
}

TEST(CdText, ReadRefusesAPackWithAWrongChecksum)
{
    QByteArray packs = CdText::Packs({QStringLiteral("A"), QStringLiteral("B")}, {{QStringLiteral("C"), QString()}});
    ASSERT_FALSE(packs.isEmpty());
    // Flipping one bit of byte 5, inside the first pack's text, must make Read refuse the whole
    // set.
    packs[5] = char(packs[5] ^ 0x20);
    CdTextEntry disc;
    std::vector<CdTextEntry> tracks;
    EXPECT_FALSE(CdText::Read(packs, disc, tracks));
}

TEST(CdText, CharactersOutsideLatin1BecomeQuestionMarks)
{
    const QByteArray packs = CdText::Packs({}, {{QStringLiteral("Добрый день"), QStringLiteral("Zoë")}});
    CdTextEntry disc;
    std::vector<CdTextEntry> tracks;
    ASSERT_TRUE(CdText::Read(packs, disc, tracks));
    // Each Cyrillic letter becomes one '?' and the space stays; ë is Latin-1 and is kept.
    EXPECT_EQ(tracks.at(0).title, QStringLiteral("?????? ????"));
    EXPECT_EQ(tracks.at(0).performer, QStringLiteral("Zoë"));
}

// A block holds 253 packs of text: 99 tracks with long texts must be cut,
// and every track keeps the start of its texts.
TEST(CdText, TextsTooLongForOneBlockAreShortenedUntilTheyFit)
{
    struct Case {
        int tracks;
        int length;
        bool cut;
    };
    // 99 tracks of 12 characters still fit, while 99 tracks of 200 or 40 of 100 do not, so their
    // texts get cut.
    for (const Case &c : {Case {12, 30, false}, Case {99, 12, false}, Case {99, 200, true}, Case {40, 100, true}}) {
        const std::vector<CdTextEntry> tracks = Tracks(c.tracks, c.length);
        const QByteArray packs = CdText::Packs({QStringLiteral("Disc"), QStringLiteral("Artist")}, tracks);
        ASSERT_FALSE(packs.isEmpty()) << c.tracks << " x " << c.length;
        CdTextEntry disc;
        std::vector<CdTextEntry> read;
        ASSERT_TRUE(CdText::Read(packs, disc, read));
        ASSERT_EQ(int(read.size()), c.tracks);
        for (int i = 0; i < c.tracks; ++i) {
            // A cut title is a prefix of the original and is never empty.
            EXPECT_TRUE(tracks[size_t(i)].title.startsWith(read[size_t(i)].title)) << i;
            EXPECT_FALSE(read[size_t(i)].title.isEmpty()) << i;
        }
        // The last track keeps its full title exactly when nothing had to be cut.
        EXPECT_EQ(read.back().title == tracks.back().title, !c.cut) << c.tracks << " x " << c.length;
    }
}

TEST(CdText, NoPacksWithoutTextOrTracksOrForMoreThan99Tracks)
{
    // Empty disc and track texts give no packs, a disc title without tracks gives none, and 100
    // tracks exceed the 99 allowed.
    EXPECT_TRUE(CdText::Packs({}, {{}, {}}).isEmpty());
    EXPECT_TRUE(CdText::Packs({QStringLiteral("Disc"), {}}, {}).isEmpty());
    EXPECT_TRUE(CdText::Packs({QStringLiteral("Disc"), {}}, Tracks(100, 3)).isEmpty());
}

} // namespace
} // namespace wc
