/*
 * Tests CdAudioTrack, which opens a song and reads it out as CD audio: 44.1 kHz, 16-bit stereo, in
 * whole 2352-byte sectors. The test songs are made with ffmpeg and are either compared with their
 * WAV samples or checked for length and loudness. ReadAll drains a track in blocks of a given
 * size.
 */
#include "burning/CdAudioTrack.h"

#include "burning/BurnSongs.h"

#include <gtest/gtest.h>

namespace wc {
namespace {

// Read returns the bytes it read, 0 at the end and −1 after Abort; the loop stops on either, and
// the check after it requires a clean end.
QByteArray ReadAll(CdAudioTrack &track, int blockBytes)
{
    QByteArray all;
    QByteArray block(blockBytes, '\0');
    int read = 0;
    while ((read = track.Read(block.data(), blockBytes)) > 0)
        all.append(block.constData(), read);
    EXPECT_EQ(read, 0);
    return all;
}

// A CD-format song comes out sample for sample, the last sector filled with
// silence; block sizes that cut sectors and frames change nothing.
TEST(CdAudioTrack, ASongInCdFormatComesOutExactlyAndEndsOnAWholeSector)
{
    test::TempDir dir;
    const QString wav = test::MakeWav(dir.file("tone.wav"), 1.5);
    const QByteArray samples = test::WavSamples(wav);
    // 1.5 s at 44100 Hz is 66150 frames of 4 bytes each.
    ASSERT_EQ(samples.size(), 66150 * 4);
    for (int blockBytes : {2352, 1000, 65536}) {
        CdAudioTrack track;
        ASSERT_TRUE(track.Open(wav)) << track.Error().toStdString();
        EXPECT_EQ(track.Frames(), 66150);
        EXPECT_EQ(track.Sectors(), 113); // 66150 / 588 = 112.5
        // 113 sectors of 2352 bytes; the second half of the last sector is padding.
        EXPECT_EQ(track.Bytes(), 113 * 2352);
        const QByteArray audio = ReadAll(track, blockBytes);
        ASSERT_EQ(audio.size(), track.Bytes()) << blockBytes;
        EXPECT_TRUE(audio.left(samples.size()) == samples) << blockBytes;
        // Every byte after the samples must be zero.
        EXPECT_EQ(audio.mid(samples.size()), QByteArray(audio.size() - samples.size(), '\0'));
        EXPECT_DOUBLE_EQ(track.Percent(), 100.0);
    }
}

// Other rates and mono are turned into 44.1 kHz stereo of the same length;
// MP3 comes through libmpg123 with its decoder delay at most.
TEST(CdAudioTrack, OtherFormatsBecomeCdAudioOfTheSameLength)
{
    test::TempDir dir;
    struct Case {
        QString file;
        double seconds;
        double tolerance;
    };
    const std::vector<Case> cases {
        {test::MakeWav(dir.file("mono22.wav"), 2.0, 22050, 1), 2.0, 0.01},
        {test::MakeWav(dir.file("stereo48.wav"), 2.0, 48000, 2), 2.0, 0.01},
        {test::MakeSong(dir.file("song.mp3"), "sine=frequency=1000", 0.5, 2, 3.0), 3.0, 0.06},
    };
    for (const Case &c : cases) {
        CdAudioTrack track;
        ASSERT_TRUE(track.Open(c.file)) << track.Error().toStdString();
        EXPECT_NEAR(track.Seconds(), c.seconds, c.tolerance) << c.file.toStdString();
        const QByteArray audio = ReadAll(track, 4096);
        EXPECT_EQ(audio.size(), track.Bytes()) << c.file.toStdString();
        EXPECT_EQ(audio.size() % CdAudioTrack::SectorBytes, 0);
        // Both channels carry the tone, loud in the middle of the song.
        const qsizetype middle = audio.size() / 2 / 4 * 4;
        // The middle is halved and rounded down to a multiple of 4, so it starts on a frame and
        // the bytes pair up into left and right samples.
        qint16 left = 0;
        qint16 right = 0;
        int loud = 0;
        for (qsizetype at = middle; at < middle + 4 * 2000; at += 4) {
            // Samples are little-endian 16-bit, left then right; a frame counts as loud only when
            // both channels exceed 1000 in magnitude, so a silent channel fails the test.
            left = qint16(uchar(audio[at]) | uchar(audio[at + 1]) << 8);
            right = qint16(uchar(audio[at + 2]) | uchar(audio[at + 3]) << 8);
            loud += (std::abs(left) > 1000 && std::abs(right) > 1000) ? 1 : 0;
        }
        EXPECT_GT(loud, 100) << c.file.toStdString();
    }
}

TEST(CdAudioTrack, ReadingAgainAfterTheEndStartsOverAndAbortStopsReading)
{
    test::TempDir dir;
    const QString wav = test::MakeWav(dir.file("tone.wav"), 0.5);
    CdAudioTrack track;
    ASSERT_TRUE(track.Open(wav));
    const QByteArray first = ReadAll(track, 8192);
    // Reading again after the end starts over from the beginning and gives the same bytes.
    EXPECT_EQ(ReadAll(track, 8192), first);
    track.Abort();
    char block[2352];
    // After Abort, Read returns −1 instead of data or 0.
    EXPECT_EQ(track.Read(block, sizeof block), -1);
}

TEST(CdAudioTrack, AFileThatIsNoAudioIsRefusedWithItsName)
{
    test::TempDir dir;
    const QString text = dir.write("notes.mp3", QByteArray(5000, 'x'));
    CdAudioTrack track;
    EXPECT_FALSE(track.Open(text));
    EXPECT_TRUE(track.Error().contains("notes.mp3")) << track.Error().toStdString();
    // A refused file reports no bytes, and a missing file is refused as well.
    EXPECT_EQ(track.Bytes(), 0);
    EXPECT_FALSE(track.Open(dir.file("missing.wav")));
}

} // namespace
} // namespace wc
