/*
 * Checks the signal helpers against one another. Sines from Sine are measured with RmsDb, PeakDb
 * and DominantFrequency, and silence must measure as kSilenceDb and 0 Hz. ToS16le and MakeWav
 * output is read back byte by byte, and EncodeMp3 output is walked frame by frame to show that its
 * byte count follows from the bit rate alone. Each table-driven test wraps its cases in
 * SCOPED_TRACE, so a failure names the case.
 */
#include "support/Signals.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace wc::test;

TEST(Signals, SineHasTheRequestedLengthLevelAndFrequency)
{
    struct Case {
        double hz, seconds;
        int rate, channels;
        double amplitude;
    };
    const Case cases[] = {
        {63, 1.0, 44100, 2, 1.0},
        {440, 0.1, 44100, 2, 0.5},
        {1000, 0.5, 22050, 1, 0.25},
        {4000, 0.2, 11025, 1, 1.0},
        {16000, 0.5, 44100, 2, 0.1},
        {97.5, 0.25, 48000, 2, 0.8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.rate << " Hz, " << c.channels << " ch");
        const auto pcm = Sine(c.hz, c.seconds, c.rate, c.channels, c.amplitude);
        // Length is rounded frames times channels, e.g. 0.1 s at 44100 Hz stereo gives 4410
        // frames, so 8820 samples.
        ASSERT_EQ(pcm.size(), size_t(std::lround(c.seconds * c.rate)) * size_t(c.channels));
        const double ampDb = 20.0 * std::log10(c.amplitude);
        // A sine's RMS is its peak divided by √2, which is 3.0103 dB lower: amplitude 0.5 peaks at
        // -6.02 dB and has an RMS of -9.03 dB.
        EXPECT_NEAR(RmsDb(pcm, c.channels), ampDb - 3.0103, 0.05);
        EXPECT_NEAR(PeakDb(pcm, c.channels), ampDb, 0.05);
        // The tolerance is 0.2 % of the tone, e.g. ±0.126 Hz at 63 Hz but ±32 Hz at 16000 Hz.
        EXPECT_NEAR(DominantFrequency(pcm, c.channels, c.rate), c.hz, c.hz * 0.002);
    }
}

TEST(Signals, DominantFrequencyPicksTheStrongestToneOfAMixture)
{
    auto pcm = Sine(1000, 0.5, 44100, 1, 0.5);
    const auto weaker = Sine(3150, 0.5, 44100, 1, 0.2);
    const auto hum = Sine(50, 0.5, 44100, 1, 0.1);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] += weaker[i] + hum[i];
    // The 1000 Hz tone has the largest amplitude, so neither the 3150 Hz tone nor the 50 Hz hum
    // may move the detected peak by more than 2 Hz.
    EXPECT_NEAR(DominantFrequency(pcm, 1, 44100), 1000.0, 2.0);
}

TEST(Signals, SilenceMeasuresAsNothing)
{
    const auto pcm = Silence(0.5, 44100, 2);
    // 0.5 s × 44100 Hz × 2 channels gives 44100 samples.
    EXPECT_EQ(pcm.size(), size_t(44100));
    EXPECT_EQ(RmsDb(pcm, 2), kSilenceDb);
    EXPECT_EQ(PeakDb(pcm, 2), kSilenceDb);
    EXPECT_EQ(DominantFrequency(pcm, 2, 44100), 0.0);
    // Ten frames is under the 64-frame minimum, so the answer is 0 whatever the content.
    EXPECT_EQ(DominantFrequency(pcm.data(), 10, 2, 44100), 0.0);
}

TEST(Signals, S16ConversionRoundsAndClips)
{
    const std::vector<float> pcm = {0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 0.5f};
    const QByteArray s16 = ToS16le(pcm);
    ASSERT_EQ(s16.size(), 12);
    const auto *p = reinterpret_cast<const uchar *>(s16.constData());
    // The scale is 32767: 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives 16383.5, rounded to
    // 16384. The values 2.0 and -2.0 clip to 32767 and -32768.
    const qint16 expected[] = {0, 32767, -32767, 32767, -32768, 16384};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(qFromLittleEndian<qint16>(p + 2 * i), expected[i]) << i;
}

TEST(Signals, WavHeaderDescribesTheSamples)
{
    const auto pcm = Sine(440, 0.1, 22050, 2, 0.5);
    const QByteArray wav = MakeWav(pcm, 22050, 2);
    const auto *h = reinterpret_cast<const uchar *>(wav.constData());
    // The 44-byte header is followed by 2 bytes per 16-bit sample.
    ASSERT_EQ(wav.size(), 44 + qsizetype(pcm.size()) * 2);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(h + 4), quint32(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    // Header offsets: 20 is the format tag (1 for PCM) and 22 the channel count. 24 is the sample
    // rate, and 28 the byte rate, 22050 × 2 channels × 2 bytes = 88200. 32 is the block align of 4
    // bytes per frame, and 34 the bits per sample.
    EXPECT_EQ(qFromLittleEndian<quint16>(h + 20), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(h + 22), 2);
    EXPECT_EQ(qFromLittleEndian<quint32>(h + 24), 22050u);
    EXPECT_EQ(qFromLittleEndian<quint32>(h + 28), 22050u * 4);
    EXPECT_EQ(qFromLittleEndian<quint16>(h + 32), 4);
    EXPECT_EQ(qFromLittleEndian<quint16>(h + 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(h + 40), quint32(pcm.size() * 2));
}

// Walks the frame chain by the sizes the headers announce: every frame must
// carry the requested bit rate and sample rate, so byte counts are predictable.
TEST(Signals, Mp3IsConstantBitRateFromTheFirstByte)
{
    struct Case {
        int rate, channels, kbps;
    };
    const Case cases[] = {{44100, 2, 128}, {22050, 1, 64}, {11025, 1, 32}, {48000, 2, 192}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.kbps << " kbps");
        const double seconds = 1.5;
        const QByteArray mp3 = EncodeMp3(Sine(440, seconds, c.rate, c.channels, 0.5), c.rate, c.channels, c.kbps);
        ASSERT_FALSE(mp3.isEmpty());
        // Sample rates of 32000 and up are MPEG-1 with 1152 samples per frame; the lower ones use
        // 576.
        const bool mpeg1 = c.rate >= 32000;
        const int samplesPerFrame = mpeg1 ? 1152 : 576;
        const int perFrame = (mpeg1 ? 144000 : 72000) * c.kbps;
        qsizetype pos = 0;
        int frames = 0;
        while (pos + 4 <= mp3.size()) {
            const auto *h = reinterpret_cast<const uchar *>(mp3.constData() + pos);
            ASSERT_EQ(h[0], 0xFF) << "frame " << frames << " at " << pos;
            ASSERT_EQ(h[1] & 0xE0, 0xE0);
            const int padding = (h[2] >> 1) & 1;
            // Frame size is perFrame / rate plus the padding bit. For example, 144000 × 128 /
            // 44100 = 417 bytes, or 418 when padded; 72000 × 64 / 22050 = 208.
            pos += perFrame / c.rate + padding;
            ++frames;
        }
        // The chain must land exactly on the end, so no tag frame or trailing bytes may remain.
        EXPECT_EQ(pos, mp3.size());
        const double encoded = double(frames) * samplesPerFrame / c.rate;
        EXPECT_GE(encoded, seconds);
        EXPECT_LE(encoded, seconds + 0.15); // encoder delay and the last partial frame
        // kbps × 125 is bytes per second, so at 128 kbps 16000 bytes are one second of playing
        // time.
        EXPECT_NEAR(double(mp3.size()) / (c.kbps * 125.0), encoded, 0.01);
    }
}
