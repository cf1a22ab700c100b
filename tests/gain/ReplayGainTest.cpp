// ReplayGain 2.0 figures of songs of known loudness, against the loudness
// theory and FFmpeg's ebur128 filter, and written as tag frames with the
// audio left alone.

#include "gain/ReplayGain.h"
#include "gain/GainSongs.h"
#include "gain/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>

using wc::LoudnessMeter;
using wc::ReplayGain;
using wc::test::TempDir;

TEST(ReplayGain, LoudnessAgreesWithFfmpegAndTheory)
{
    struct Case {
        const char *what;
        QString source;
        double volume;
        int channels;
        std::optional<double> known; // LUFS, where theory tells
    };
    // A 1 kHz sine of amplitude A on both channels measures 20 log10 A LUFS
    // (K-weighting's 1 kHz gain is what the -0.691 offset takes back). LAME
    // encodes such a tone about 0.26 dB lower, so theory is held to 0.3 LU;
    // FFmpeg, reading the same MP3, to 0.1 LU.
    const Case cases[] = {
        {"1 kHz sine at -20 dBFS, stereo", "sine=frequency=1000", 0.8, 2, 20 * std::log10(0.1)},
        {"1 kHz sine at -10 dBFS, stereo", "sine=frequency=1000", 2.529822, 2, 20 * std::log10(0.316228)},
        {"pink noise, stereo", "anoisesrc=color=pink:amplitude=0.3", 1.0, 2, std::nullopt},
        {"quiet brown noise, stereo", "anoisesrc=color=brown:amplitude=0.2", 0.1, 2, std::nullopt},
        {"white noise, mono", "anoisesrc=color=white:amplitude=0.2", 1.0, 1, std::nullopt},
        {"100 Hz sine, loud", "sine=frequency=100", 6.0, 2, std::nullopt},
    };
    TempDir dir;
    for (const Case &c : cases) {
        const QString song
            = wc::test::MakeSong(dir.file(QStringLiteral("%1.mp3").arg(c.what)), c.source, c.volume, c.channels);
        LoudnessMeter meter;
        ASSERT_TRUE(meter.Measure(song)) << meter.Error().toStdString();
        const wc::test::FfmpegLoudness ffmpeg = wc::test::MeasureWithFfmpeg(song);
        EXPECT_NEAR(meter.Loudness(), ffmpeg.integrated, 0.1) << c.what;
        EXPECT_NEAR(20 * std::log10(meter.Peak()), ffmpeg.peakDb, 0.1) << c.what;
        EXPECT_NEAR(meter.Seconds(), 20, 0.1) << c.what;
        if (c.known) {
            EXPECT_NEAR(meter.Loudness(), *c.known, 0.3) << c.what;
        }
    }
}

TEST(ReplayGain, WritesTrackAndAlbumFramesAndLeavesTheAudio)
{
    TempDir dir;
    const QStringList songs {
        wc::test::MakeSong(dir.file("loud.mp3"), "sine=frequency=1000", 2.529822),
        wc::test::MakeSong(dir.file("quiet.mp3"), "sine=frequency=1000", 0.8),
    };
    const QByteArray loudAudio = wc::test::AudioBytes(songs[0]);
    std::vector<wc::ReplayGainFigures> figures
        = ReplayGain::Analyse(QStringList(songs) << dir.file("missing.mp3"), true);
    ASSERT_EQ(figures.size(), 3u);
    const double loud = wc::test::MeasureWithFfmpeg(songs[0]).integrated;
    const double quiet = wc::test::MeasureWithFfmpeg(songs[1]).integrated;
    EXPECT_NEAR(figures[0].trackGain, -18 - loud, 0.1);
    EXPECT_NEAR(figures[1].trackGain, -18 - quiet, 0.1);
    EXPECT_FALSE(figures[2].ok);
    EXPECT_FALSE(figures[2].error.isEmpty());
    // Both songs as one programme (10 LU apart, both above the relative
    // gate): the mean of their powers.
    const double album = 10 * std::log10((std::pow(10, loud / 10) + std::pow(10, quiet / 10)) / 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(figures[i].hasAlbum);
        EXPECT_NEAR(figures[i].albumGain, -18 - album, 0.1);
        EXPECT_DOUBLE_EQ(figures[i].albumPeak, figures[0].trackPeak);
        ASSERT_TRUE(ReplayGain::Write(figures[i])) << figures[i].error.toStdString();
    }
    EXPECT_FALSE(ReplayGain::Write(figures[2]));
    EXPECT_EQ(wc::test::TagOf(songs[0], "REPLAYGAIN_TRACK_GAIN"), ReplayGain::GainText(figures[0].trackGain));
    EXPECT_EQ(wc::test::TagOf(songs[0], "REPLAYGAIN_TRACK_PEAK"), ReplayGain::PeakText(figures[0].trackPeak));
    EXPECT_EQ(wc::test::TagOf(songs[1], "REPLAYGAIN_ALBUM_GAIN"), ReplayGain::GainText(figures[1].albumGain));
    EXPECT_EQ(wc::test::TagOf(songs[1], "REPLAYGAIN_ALBUM_PEAK"), ReplayGain::PeakText(figures[0].trackPeak));
    EXPECT_EQ(wc::test::AudioBytes(songs[0]), loudAudio);

    // Measured again, the frames are replaced, not added to.
    figures = ReplayGain::Analyse({songs[0]}, false);
    figures[0].trackGain = -1.5;
    ASSERT_TRUE(ReplayGain::Write(figures[0]));
    EXPECT_EQ(wc::test::TagOf(songs[0], "REPLAYGAIN_TRACK_GAIN"), "-1.50 dB");
    EXPECT_EQ(wc::test::AudioBytes(songs[0]), loudAudio);
}

TEST(ReplayGain, TextsAreThoseReadersExpect)
{
    EXPECT_EQ(ReplayGain::GainText(-3.214), "-3.21 dB");
    EXPECT_EQ(ReplayGain::GainText(2.0), "2.00 dB");
    EXPECT_EQ(ReplayGain::PeakText(0.9123456), "0.912346");
}
