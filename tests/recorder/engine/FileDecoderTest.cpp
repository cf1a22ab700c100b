/*
 * Tests the engine's file decoder, reached through OpenFileDecoder, on files the tests write
 * themselves into a TempDir: sine tones as WAV through MakeWav, or as 128 kbps MP3 through Mp3.
 * Each test reads frames with Read until it returns 0 for the end or -1 for a failure. It then
 * judges what came out by length, position, dominant frequency and RMS level, using the support
 * signal helpers. Failures are checked through LastError, which is cleared with ClearLastError
 * before the call under test.
 */
#include "recorder/engine/Decoder.h"
#include "recorder/engine/EngineError.h"

#include "EngineTestKit.h"
#include "support/Signals.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

using namespace wc::engine;
using namespace wc::test;

namespace {

// -6 dBFS sine: RMS is 3 dB lower still.
constexpr double kAmplitude = 0.5;
// 20 · log10(0.5 / √2) ≈ -9.03 dB, the level every decoded tone is compared against.
const double kSineRmsDb = 20 * std::log10(kAmplitude / std::sqrt(2.0));

// The extension picks the encoder: ".mp3" goes through lame at 128 kbps, any other name becomes
// WAV. An empty encoding returns an empty path rather than writing an empty file, so the caller's
// assertion stops that case.
QString WriteAudio(const TempDir &dir, const QString &name, const std::vector<float> &pcm, int rate, int channels)
{
    const QByteArray bytes
        = name.endsWith(QStringLiteral(".mp3")) ? Mp3(pcm, rate, channels, 128) : MakeWav(pcm, rate, channels);
    return bytes.isEmpty() ? QString() : dir.write(name, bytes);
}

} // namespace

TEST(FileDecoder, DecodesToTheRequestedRateAndChannels)
{
    struct Case {
        const char *name;
        int sourceRate, sourceChannels, outRate, outChannels;
        double hz;
    };
    // The cases cover an unchanged rate, doubling the rate with mono to stereo, halving it with
    // stereo to mono, 48000 to 44100 Hz, and 44100 to 22050 Hz, in both formats.
    const Case cases[] = {
        {"a.wav", 44100, 2, 44100, 2, 1000},
        {"b.mp3", 44100, 2, 44100, 2, 1000},
        {"c.mp3", 22050, 1, 44100, 2, 440}, // mono fans out at full level
        {"d.wav", 22050, 2, 11025, 1, 440}, // stereo folds to the average
        {"e.wav", 48000, 2, 44100, 2, 3000},
        {"f.mp3", 44100, 2, 22050, 2, 5000},
    };
    TempDir dir;
    const double seconds = 3.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteAudio(dir, QString::fromLatin1(c.name),
            Sine(c.hz, seconds, c.sourceRate, c.sourceChannels, kAmplitude), c.sourceRate, c.sourceChannels);
        ASSERT_FALSE(path.isEmpty());
        auto decoder = OpenFileDecoder(path, c.outRate, c.outChannels);
        ASSERT_NE(decoder, nullptr) << ErrorName(LastError()) << " " << LastErrorDetail().toStdString();
        // The length is known before any read; 0.1 s leaves room for the frames an MP3 encoder
        // adds at the edges.
        EXPECT_NEAR(decoder->LengthSeconds(), seconds, 0.1);
        EXPECT_EQ(decoder->SourceSampleRate(), c.sourceRate);
        EXPECT_EQ(decoder->TotalBytes(), QFileInfo(path).size());
        EXPECT_TRUE(decoder->IcyHeaders().isEmpty());
        if (QString::fromLatin1(c.name).endsWith(QStringLiteral(".mp3"))) {
            EXPECT_EQ(decoder->SourceBitRate(), 128);
        }

        std::vector<float> pcm;
        // Read counts frames, not samples, so the block holds 1000 frames of interleaved channels
        // and only n × channels samples are copied from it.
        std::vector<float> block(1000 * size_t(c.outChannels));
        int n;
        while ((n = decoder->Read(block.data(), 1000)) > 0)
            pcm.insert(pcm.end(), block.begin(), block.begin() + qsizetype(n) * c.outChannels);
        // A clean end shows as 0; a read failure would have left -1 here.
        EXPECT_EQ(n, 0);
        const double frames = double(pcm.size()) / c.outChannels;
        EXPECT_NEAR(frames / c.outRate, seconds, 0.1);
        EXPECT_NEAR(decoder->PositionSeconds(), frames / c.outRate, 1e-6);
        // The middle second, frames 44100 to 88200 at 44100 Hz, keeps the edges where decoder and
        // resampler start and stop out of the measurement.
        const std::vector<float> middle = Frames(pcm, c.outChannels, 1.0, 1.0, c.outRate);
        EXPECT_NEAR(DominantFrequency(middle, c.outChannels, c.outRate), c.hz, c.hz * 0.01);
        // The level must hold in every layout: mono fanned out to stereo keeps full level, and
        // identical stereo channels averaged to one stay the same, so RMS stays near -9.03 dB.
        EXPECT_NEAR(RmsDb(middle, c.outChannels), kSineRmsDb, 0.5);
    }
}

TEST(FileDecoder, SeeksToTheRightPlace)
{
    // Three seconds of 440 Hz, then three of 880 Hz: where a seek lands shows.
    TempDir dir;
    // Six seconds, stereo at 44100 Hz: a 440 Hz half followed by an 880 Hz half.
    std::vector<float> signal = Sine(440, 3.0, 44100, 2, kAmplitude);
    Append(signal, Sine(880, 3.0, 44100, 2, kAmplitude));
    for (const char *name : {"two.wav", "two.mp3"}) {
        SCOPED_TRACE(name);
        const QString path = WriteAudio(dir, QString::fromLatin1(name), signal, 44100, 2);
        auto decoder = OpenFileDecoder(path, 44100, 2);
        ASSERT_NE(decoder, nullptr);
        ASSERT_TRUE(decoder->CanSeek());
        struct Hop {
            double to;
            double hz;
        };
        // The hops go forward and back across the 3 s boundary in both directions, so a seek that
        // misses lands on the wrong tone.
        for (const Hop hop : {Hop {4.0, 880}, Hop {1.0, 440}, Hop {5.2, 880}, Hop {0.2, 440}}) {
            ASSERT_TRUE(decoder->Seek(hop.to));
            EXPECT_NEAR(decoder->PositionSeconds(), hop.to, 0.03);
            std::vector<float> block(22050 * 2);
            // 22050 frames are half a second, so the position must move on by 0.5. The last hop
            // ends at 5.7 s, still inside the 6 s file, so the read is full.
            ASSERT_EQ(decoder->Read(block.data(), 22050), 22050);
            EXPECT_NEAR(decoder->PositionSeconds(), hop.to + 0.5, 0.03);
            EXPECT_NEAR(DominantFrequency(block, 2, 44100), hop.hz, hop.hz * 0.01) << hop.to;
        }
        // Past the end: at the end.
        ASSERT_TRUE(decoder->Seek(60));
        std::vector<float> block(4096 * 2);
        int total = 0, n;
        while ((n = decoder->Read(block.data(), 4096)) > 0)
            total += n;
        EXPECT_EQ(n, 0);
        // Less than a tenth of a second, 4410 frames, may still come out after seeking to the end.
        EXPECT_LT(total, 44100 / 10);
    }
}

TEST(FileDecoder, WhatCannotBeDecodedFailsToOpen)
{
    TempDir dir;
    QByteArray noise(200000, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + (i >> 7) * 131) & 0x7F); // no 0xFF: no MPEG frame sync
    QByteArray headerOnly = MakeWav({}, 44100, 2);
    struct Case {
        QString path;
        EngineError error;
    };
    // A missing file and a folder fail at opening. Anything that opens but holds no decodable
    // audio fails as Format: noise, text, an empty file, a header with no samples, and a short
    // noise file with a colon in its name.
    const Case cases[] = {
        {dir.file(QStringLiteral("missing.mp3")), EngineError::FileOpen},
        {dir.path(), EngineError::FileOpen},
        {dir.write(QStringLiteral("noise.mp3"), noise), EngineError::Format},
        {dir.write(QStringLiteral("letter.txt"), "Dear listener,\nthis is no song.\n"), EngineError::Format},
        {dir.write(QStringLiteral("empty.mp3"), {}), EngineError::Format},
        {dir.write(QStringLiteral("silent.wav"), headerOnly), EngineError::Format},
        {dir.write(QStringLiteral("odd:name.bin"), noise.left(3000)), EngineError::Format},
    };
    for (const Case &c : cases) {
        // Without clearing, an error left over from the previous case could satisfy the check.
        ClearLastError();
        EXPECT_EQ(OpenFileDecoder(c.path, 44100, 2), nullptr) << c.path.toStdString();
        EXPECT_EQ(LastError(), c.error) << c.path.toStdString() << " " << ErrorName(LastError());
    }
}

TEST(FileDecoder, ACutOffFileEndsWhereItIsCut)
{
    TempDir dir;
    const QByteArray mp3 = Mp3(Sine(1000, 4.0, 44100, 2, kAmplitude), 44100, 2, 128);
    ASSERT_FALSE(mp3.isEmpty());
    // Half the bytes plus 77: decoding must stop quietly at the cut, giving about 2 of the 4
    // seconds.
    const QString path = dir.write(QStringLiteral("cut.mp3"), mp3.left(mp3.size() / 2 + 77));
    const std::vector<float> pcm = DecodeWholeFile(path, 44100, 2);
    EXPECT_NEAR(double(pcm.size()) / 2 / 44100, 2.0, 0.1);
}

TEST(FileDecoder, AbortMakesReadFail)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("a.wav"), MakeWav(Sine(1000, 1.0, 44100, 2, kAmplitude), 44100, 2));
    auto decoder = OpenFileDecoder(path, 44100, 2);
    ASSERT_NE(decoder, nullptr);
    std::vector<float> block(512 * 2);
    EXPECT_EQ(decoder->Read(block.data(), 512), 512);
    decoder->Abort();
    // The file still holds most of its second, yet after Abort the next Read fails with -1 and
    // sets Handle.
    EXPECT_EQ(decoder->Read(block.data(), 512), -1);
    EXPECT_EQ(LastError(), EngineError::Handle);
}

// Without decoding, an MP3 reads as silence of its own length; decoding
// again brings the audio back within a frame or two.
TEST(FileDecoder, WithoutDecodingTheTimeLineStaysAndTheAudioComesBack)
{
    TempDir dir;
    const QString path = WriteAudio(dir, QStringLiteral("a.mp3"), Sine(1000, 3.0, 44100, 2, kAmplitude), 44100, 2);
    ASSERT_FALSE(path.isEmpty());
    // The frame count of a full decode is the reference time line.
    const size_t whole = DecodeWholeFile(path, 44100, 2).size() / 2;
    auto decoder = OpenFileDecoder(path, 44100, 2);
    ASSERT_NE(decoder, nullptr);

    // A second decoded, a second passed over (after what was decoded
    // already), the rest decoded again.
    std::vector<float> block(4410 * 2);
    std::vector<double> levels; // RMS of each 0.1 s
    size_t frames = 0;
    for (int n; (n = decoder->Read(block.data(), 4410)) > 0;) {
        // The flag set after a read governs the reads that follow. With 4410-frame blocks, block k
        // sets it from frames = 4410·k: false from k = 10, true again from k = 20. So blocks 11 to
        // 20 are passed over, and the checks keep one block of margin at each edge.
        decoder->SetDecoding(frames < 44100 || frames >= 2 * 44100);
        frames += size_t(n);
        levels.push_back(RmsDb(block.data(), n, 2));
    }
    // 1152 frames is one MPEG-1 Layer III frame; the length may differ by up to two of them.
    EXPECT_NEAR(double(frames), double(whole), 2 * 1152) << "the same time line";
    EXPECT_NEAR(decoder->PositionSeconds(), double(frames) / 44100, 0.001);
    // Three seconds in 0.1 s blocks gives about 30 levels. The loop skips the last block, which
    // may be short.
    ASSERT_GE(levels.size(), 29u);
    for (size_t i = 0; i < levels.size() - 1; ++i) {
        if (i >= 1 && i <= 8) {
            EXPECT_NEAR(levels[i], kSineRmsDb, 1) << "decoded, at " << i * 0.1 << " s";
        } else if (i >= 12 && i <= 19) {
            EXPECT_LT(levels[i], -90) << "passed over, at " << i * 0.1 << " s";
        } else if (i >= 22) {
            EXPECT_NEAR(levels[i], kSineRmsDb, 1) << "decoded again, at " << i * 0.1 << " s";
        }
    }
}
