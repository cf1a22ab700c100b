#include "recorder/engine/Mp3StreamReader.h"

#include "recorder/engine/EngineError.h"
#include "recorder/engine/Mp3FileDecoder.h"

#include "EngineTestKit.h"
#include "support/Signals.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <cstring>
#include <random>

using namespace wc::engine;
using namespace wc::test;

namespace {

// The bytes of a stream, handed out in blocks of a few kilobytes the way the
// network delivers them; then the normal end, or a failure.
struct ByteSource {
    QByteArray bytes;
    qsizetype at = 0;
    bool failAtEnd = false;

    Mp3StreamReader::ReadBytes Reader()
    {
        return [this](uint8_t *buffer, int size) {
            if (at >= bytes.size())
                return failAtEnd ? AVERROR(EIO) : AVERROR_EOF;
            const int count = int(std::min<qsizetype>({qsizetype(size), bytes.size() - at, 3000}));
            std::memcpy(buffer, bytes.constData() + at, size_t(count));
            at += count;
            return count;
        };
    }
    Mp3StreamReader::IoFailure Failure()
    {
        return [this](EngineError &error, QString &detail) {
            if (!failAtEnd)
                return false;
            error = EngineError::Network;
            detail = QStringLiteral("the connection broke");
            return true;
        };
    }
};

std::vector<float> ReadAll(Mp3StreamReader &reader, int channels, int *last = nullptr)
{
    std::vector<float> pcm;
    std::vector<float> block(1024 * size_t(channels));
    int got = 0;
    while ((got = reader.Read(block.data(), 1024)) > 0)
        pcm.insert(pcm.end(), block.begin(), block.begin() + qsizetype(got) * channels);
    if (last)
        *last = got;
    return pcm;
}

bool FfmpegIsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libavcodec");
}

QByteArray RandomBytes(int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(random());
    return bytes;
}

} // namespace

// Any station a member may meet: the stream's own rate and channels, turned
// into the rate and channels asked for, tone and length intact. Only a
// station at another rate needs FFmpeg's resampler.
TEST(Mp3StreamReader, DecodesStationsOfEveryRateAndChannelCount)
{
    const bool ffmpegBefore = FfmpegIsLoaded();
    struct Case {
        int rate, channels, kbps, outRate, outChannels;
    };
    // FFmpeg's resampler is needed last, for the only station whose rate is
    // neither the output rate nor twice it.
    for (const Case c : {Case {44100, 2, 128, 44100, 2}, Case {44100, 1, 64, 44100, 2}, Case {44100, 2, 128, 44100, 1},
             Case {44100, 2, 128, 22050, 1}, Case {22050, 2, 64, 22050, 2}, Case {48000, 2, 128, 44100, 2}}) {
        SCOPED_TRACE(
            testing::Message() << c.rate << " Hz, " << c.channels << " -> " << c.outRate << " Hz, " << c.outChannels);
        ByteSource source {Mp3(Sine(440, 2.0, c.rate, c.channels, 0.5), c.rate, c.channels, c.kbps)};
        ASSERT_FALSE(source.bytes.isEmpty());
        Mp3StreamReader reader(c.outRate, c.outChannels, source.Reader(), source.Failure());
        ASSERT_TRUE(reader.Start(512 * 1024)) << LastErrorDetail().toStdString();
        EXPECT_EQ(reader.SourceSampleRate(), c.rate);
        EXPECT_EQ(reader.SourceBitRate(), c.kbps);
        int last = -1;
        const std::vector<float> pcm = ReadAll(reader, c.outChannels, &last);
        EXPECT_EQ(last, 0);
        EXPECT_NEAR(double(pcm.size()) / c.outChannels / c.outRate, 2.0, 0.1);
        EXPECT_NEAR(reader.PositionSeconds(), double(pcm.size()) / c.outChannels / c.outRate, 1e-6);
        EXPECT_NEAR(
            DominantFrequency(Frames(pcm, c.outChannels, 0.5, 1.0, c.outRate), c.outChannels, c.outRate), 440, 4.4);
        if (c.rate != 48000 && !ffmpegBefore) {
            EXPECT_FALSE(FfmpegIsLoaded()) << "a station at the output rate loaded FFmpeg";
        }
    }
}

// While nobody listens, each frame stands for its silence: the time line
// goes on at the same pace, and the audio is back once it is wanted again.
TEST(Mp3StreamReader, PassingOverFramesKeepsTheTimeLine)
{
    ByteSource source {Mp3(Sine(440, 3.0, 44100, 2, 0.5), 44100, 2, 128)};
    Mp3StreamReader reader(44100, 2, source.Reader(), source.Failure());
    ASSERT_TRUE(reader.Start(512 * 1024));
    std::vector<float> pcm;
    std::vector<float> block(1024 * 2);
    int got = 0;
    while ((got = reader.Read(block.data(), 1024)) > 0) {
        const double at = reader.PositionSeconds();
        reader.SetDecoding(at < 1.0 || at > 2.0);
        pcm.insert(pcm.end(), block.begin(), block.begin() + qsizetype(got) * 2);
    }
    EXPECT_NEAR(double(pcm.size()) / 2 / 44100, 3.0, 0.1);
    EXPECT_LT(RmsDb(Frames(pcm, 2, 1.2, 0.6, 44100), 2), -90);
    EXPECT_NEAR(DominantFrequency(Frames(pcm, 2, 2.3, 0.6, 44100), 2, 44100), 440, 4.4);
}

// What is not MP3 is said so, within the bytes it may try; a stream that
// begins in the middle of a frame, after junk, is still heard; a broken
// connection is told as such.
TEST(Mp3StreamReader, TellsWhatIsNotMp3AndWhyReadingStopped)
{
    const QByteArray mp3 = Mp3(Sine(440, 1.0, 44100, 2, 0.5), 44100, 2, 128);
    struct Case {
        const char *name;
        QByteArray bytes;
        bool starts;
    };
    const Case cases[] = {
        {"nothing", QByteArray(), false},
        {"random bytes", RandomBytes(300000, 7), false},
        {"a web page", "<html><body>" + QByteArray(20000, 'x') + "</body></html>", false},
        {"a wave file", MakeWav(Sine(440, 1.0, 44100, 2, 0.5), 44100, 2), false},
        {"junk, then a frame cut in two", RandomBytes(9000, 3) + mp3.mid(200), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ByteSource source {c.bytes};
        Mp3StreamReader reader(44100, 2, source.Reader(), source.Failure());
        ClearLastError();
        EXPECT_EQ(reader.Start(256 * 1024), c.starts);
        if (!c.starts) {
            EXPECT_EQ(LastError(), EngineError::Format);
            EXPECT_LE(source.at, 256 * 1024 + 20000);
            continue;
        }
        EXPECT_NEAR(DominantFrequency(Frames(ReadAll(reader, 2), 2, 0.2, 0.5, 44100), 2, 44100), 440, 4.4);
    }

    ByteSource broken {mp3.left(mp3.size() / 2), 0, true};
    Mp3StreamReader reader(44100, 2, broken.Reader(), broken.Failure());
    ASSERT_TRUE(reader.Start(256 * 1024));
    int last = 0;
    ReadAll(reader, 2, &last);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(LastError(), EngineError::Network);
}

// A file whose head names another format is that format's, even where MP3
// frames follow (as an MP3 inside a WAV file, or a misnamed file): it is
// left to FFmpeg without a search through it.
TEST(Mp3FileDecoder, LeavesFilesWhoseHeadNamesAnotherFormat)
{
    wc::test::TempDir dir;
    const QByteArray frames = Mp3(Sine(440, 1.0, 44100, 2, 0.5), 44100, 2, 128);
    ASSERT_NE(wc::engine::Mp3FileDecoder::Open(dir.write("plain.mp3", frames), 44100, 2), nullptr);
    const QByteArray heads[] = {"fLaC", "OggS", "RIFF\x10\0\0\0WAVE",
        QByteArray("\0\0\0\x20"
                   "ftypM4A ",
            12),
        QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8)};
    for (const QByteArray &head : heads) {
        wc::engine::ClearLastError();
        EXPECT_EQ(wc::engine::Mp3FileDecoder::Open(dir.write("song.mp3", head + frames), 44100, 2), nullptr)
            << head.toHex().constData();
        EXPECT_EQ(wc::engine::LastError(), wc::engine::EngineError::Format) << head.toHex().constData();
    }
}
