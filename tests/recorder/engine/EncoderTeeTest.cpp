/*
 * Plays a decoded WAV tone through a Channel that also feeds an external encoder process. The
 * resulting MP3 is decoded and its pitch and level measured, to confirm the encoder received
 * samples at the rate and byte order its command line declares. Further tests check that
 * StartEncoder refuses missing programs and a second encoder with the right EngineError. They also
 * check that EncoderProcess copes with a child that exits at once, never reads, or reads to the
 * end. The first test needs lame on the path and is skipped without it.
 */
#include "recorder/engine/Channel.h"
#include "recorder/engine/EncoderProcess.h"
#include "recorder/engine/NullOutputDevice.h"

#include "ChannelTestKit.h"
#include "EngineTestKit.h"
#include "support/Signals.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

using namespace wc::engine;
using namespace wc::test;

namespace {

constexpr double kHz = 1000;
constexpr double kAmplitude = 0.5; // -6 dBFS
// The RMS of a sine is its amplitude over √2: 20·log10(0.5 / 1.414), about -9.03 dB.
const double kSineRmsDb = 20 * std::log10(kAmplitude / std::sqrt(2.0));

QStringList Split(const char *arguments)
{
    // Repeated spaces produce no empty arguments.
    return QString::fromLatin1(arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// The tone must come out of the encoder as it went in. A wrong byte order
// turns it into noise, a wrong rate shifts its pitch: the rows marked as
// mismatched prove that the measurement would notice either.
TEST(EncoderTee, FeedsTheEncoderExactlyWhatItsCommandLineSays)
{
    if (QStandardPaths::findExecutable(QStringLiteral("lame")).isEmpty())
        GTEST_SKIP() << "lame is not installed";
    // sourceRate is the WAV file's rate and channelRate the rate the decoder and Channel run at.
    // encoderRate is the rate the samples reach the encoder at, and bigEndian is their byte order.
    // In the arguments, -s 44.1 declares the input rate and -x swaps bytes.
    struct Case {
        const char *name;
        int sourceRate;
        int channelRate;
        int encoderRate;
        bool bigEndian;
        const char *arguments; // then "- <file>"
        bool matched;
    };
    // The third mismatch hands 22050 Hz samples to an encoder told 44.1 kHz. That doubles the tone
    // to 2000 Hz and halves its length.
    const Case cases[] = {
        {"swapped bytes with -x", 44100, 44100, 44100, true, "-r -x --bitwidth 16 -s 44.1 -b 128", true},
        {"plain bytes without -x", 44100, 44100, 44100, false, "-r --bitwidth 16 -s 44.1 -b 128", true},
        {"22050 Hz file on a 44.1 kHz channel", 22050, 44100, 44100, true, "-r -x --bitwidth 16 -s 44.1 -b 128", true},
        {"22050 Hz channel resampled for the encoder", 44100, 22050, 44100, false, "-r --bitwidth 16 -s 44.1 -b 128",
            true},
        {"mismatch: swapped bytes without -x", 44100, 44100, 44100, true, "-r --bitwidth 16 -s 44.1 -b 128", false},
        {"mismatch: plain bytes with -x", 44100, 44100, 44100, false, "-r -x --bitwidth 16 -s 44.1 -b 128", false},
        {"mismatch: 22050 Hz fed as 44.1 kHz", 44100, 22050, 22050, false, "-r --bitwidth 16 -s 44.1 -b 128", false},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.write(QStringLiteral("source-%1.wav").arg(c.sourceRate),
            MakeWav(Sine(kHz, 4.0, c.sourceRate, 2, kAmplitude), c.sourceRate, 2));
        const QString target = dir.file(QStringLiteral("out.mp3"));
        // The same out.mp3 is reused for every case; removing it first keeps an old file from
        // passing for a new one.
        QFile::remove(target);
        auto decoder = OpenFileDecoder(source, c.channelRate, 2);
        ASSERT_NE(decoder, nullptr);
        SyncLog log;
        // Played to a NullOutputDevice, so no sound device is needed; only the encoder receives
        // the tone.
        Channel channel(std::move(decoder), std::make_unique<NullOutputDevice>(false), c.channelRate, 2, log.Syncs());
        ASSERT_TRUE(channel.StartEncoder(
            QStringLiteral("lame"), Split(c.arguments) << QStringLiteral("-") << target, c.encoderRate, c.bigEndian))
            << ErrorName(LastError());
        EXPECT_TRUE(channel.EncoderActive());
        ASSERT_TRUE(channel.Play(false));
        // The encoder is stopped only after playback has ended, so it has been fed the whole tone.
        ASSERT_TRUE(log.WaitForEnded(1));
        channel.StopEncoder();
        EXPECT_FALSE(channel.EncoderActive());
        ASSERT_TRUE(QFileInfo(target).size() > 0);

        const std::vector<float> encoded = DecodeWholeFile(target, 44100, 2);
        ASSERT_FALSE(encoded.empty());
        // One second starting at 1.0 s, away from the encoder's start and end.
        const std::vector<float> middle = Frames(encoded, 2, 1.0, 1.0, 44100);
        const double hz = DominantFrequency(middle, 2, 44100);
        const double rms = RmsDb(middle, 2);
        // Within 2 % of 1000 Hz, i.e. 980..1020 Hz, and within 1.5 dB of the expected level.
        const bool frequencyOk = std::abs(hz - kHz) <= kHz * 0.02;
        const bool levelOk = std::abs(rms - kSineRmsDb) <= 1.5;
        if (c.matched) {
            EXPECT_TRUE(frequencyOk) << hz << " Hz";
            EXPECT_TRUE(levelOk) << rms << " dB";
            const double seconds = double(encoded.size()) / 2 / 44100;
            EXPECT_NEAR(seconds, 4.0, 0.1);
        } else {
            // A mismatch must break at least one of the two measurements.
            EXPECT_FALSE(frequencyOk && levelOk) << hz << " Hz, " << rms << " dB";
        }
    }
}

TEST(EncoderTee, MissingProgramsAndSecondEncodersAreRefused)
{
    TempDir dir;
    const QString source = dir.write(QStringLiteral("a.wav"), MakeWav(Sine(kHz, 1.0, 44100, 2, kAmplitude), 44100, 2));
    SyncLog log;
    Channel channel(
        OpenFileDecoder(source, 44100, 2), std::make_unique<NullOutputDevice>(false), 44100, 2, log.Syncs());
    // A name not on the path, an absolute path that does not exist and a folder must each fail
    // with EngineError::Create and leave no encoder running.
    for (const QString &program :
        {QStringLiteral("wc-no-such-encoder"), QStringLiteral("/nonexistent/lame"), dir.path()}) {
        ClearLastError();
        EXPECT_FALSE(channel.StartEncoder(program, {}, 44100, false)) << program.toStdString();
        EXPECT_EQ(LastError(), EngineError::Create) << program.toStdString();
        EXPECT_FALSE(channel.EncoderActive());
    }
    // A program that reads its input to the end, like an encoder.
    ASSERT_TRUE(channel.StartEncoder(QStringLiteral("cat"), {}, 44100, false));
    // While one encoder runs, a second start fails with Busy. After StopEncoder the channel
    // accepts a new one.
    EXPECT_FALSE(channel.StartEncoder(QStringLiteral("cat"), {}, 44100, false));
    EXPECT_EQ(LastError(), EngineError::Busy);
    channel.StopEncoder();
    EXPECT_FALSE(channel.EncoderActive());
    EXPECT_TRUE(channel.StartEncoder(QStringLiteral("cat"), {}, 44100, false));
}

TEST(EncoderProcess, AnEncoderThatQuitsOrHangsDoesNotStopTheFeeder)
{
    // 256 KiB per write, so a child that does not read soon fills the pipe.
    const QByteArray block(256 * 1024, 'x');
    // Quits at once: writing fails instead of killing us with SIGPIPE.
    auto quitter = EncoderProcess::Start(QStringLiteral("true"), {});
    ASSERT_NE(quitter, nullptr);
    bool wrote = true;
    // Up to 50 writes, stopping at the first that fails.
    for (int i = 0; i < 50 && wrote; ++i)
        wrote = quitter->Write(block.constData(), block.size());
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(quitter->Running());
    // true exits with status 0, and Finish returns that status.
    EXPECT_EQ(quitter->Finish(), 0);

    // Never reads: the write gives up after its timeout and the process goes.
    auto sleeper = EncoderProcess::Start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_NE(sleeper, nullptr);
    EXPECT_TRUE(sleeper->Running());
    wrote = true;
    for (int i = 0; i < 50 && wrote; ++i)
        wrote = sleeper->Write(block.constData(), block.size(), 300);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(sleeper->Running());
    // It did not exit on its own, so Finish reports -1.
    EXPECT_EQ(sleeper->Finish(1000), -1);

    // Finishing waits for the process to end on its own.
    auto counter = EncoderProcess::Start(QStringLiteral("wc"), {QStringLiteral("-c")});
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(counter->Write(block.constData(), block.size()));
    EXPECT_EQ(counter->Finish(), 0);
}
