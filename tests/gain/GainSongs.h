#pragma once

// Songs for the gain tests, made by FFmpeg (its lavfi sources, LAME
// encoding), and what FFmpeg measures of them.

#include "metadata/ID3v2.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace wc::test {

inline QString RunFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList {"-hide_banner", "-nostats"} + arguments);
    const bool finished = ffmpeg.waitForFinished(120000);
    const QString output = QString::fromUtf8(ffmpeg.readAll());
    EXPECT_TRUE(finished && ffmpeg.exitCode() == 0) << "ffmpeg failed: " << output.toStdString();
    return output;
}

// An MP3 of `seconds` from a lavfi source such as "sine=frequency=1000" or
// "anoisesrc=color=pink", scaled by `volume`, with `channels` channels.
inline QString MakeSong(
    const QString &path, const QString &source, double volume, int channels = 2, double seconds = 20)
{
    QDir().mkpath(QFileInfo(path).path());
    // The sources are mono; pan copies them to both channels at full level
    // (an upmix by -ac would lower them by 3 dB).
    const QString layout = channels == 2 ? QStringLiteral("pan=stereo|c0=c0|c1=c0,") : QString();
    RunFfmpeg({"-y", "-f", "lavfi", "-i", QStringLiteral("%1:duration=%2").arg(source).arg(seconds), "-af",
        layout + QStringLiteral("volume=%1").arg(volume), "-ar", "44100", "-c:a", "libmp3lame", "-b:a", "192k", path});
    return path;
}

// The bytes of an MP3 between its ID3v2 tag and its ID3v1 tag: the audio.
inline QByteArray AudioBytes(const QString &path)
{
    TID3v2 tag;
    tag.LoadFromFile(path);
    QByteArray bytes = TempDir::read(path).mid(tag.Size());
    if (bytes.size() >= 128 && bytes.mid(bytes.size() - 128, 3) == "TAG")
        bytes.chop(128);
    return bytes;
}

struct FfmpegLoudness {
    double integrated = 0; // LUFS
    double peakDb = 0;     // sample peak, dBFS
};

// FFmpeg's ebur128 filter's summary of the song.
inline FfmpegLoudness MeasureWithFfmpeg(const QString &path)
{
    const QString output = RunFfmpeg({"-i", path, "-af", "ebur128=peak=sample", "-f", "null", "-"});
    const QString summary = output.mid(output.lastIndexOf("Summary:"));
    const auto number = [&summary](const char *pattern) {
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(summary);
        EXPECT_TRUE(match.hasMatch()) << pattern << " in " << summary.toStdString();
        return match.captured(1).toDouble();
    };
    return {number("I:\\s+(-?[\\d.]+) LUFS"), number("Peak:\\s+(-?[\\d.]+) dBFS")};
}

// The frames' texts as FFmpeg reads them.
inline QString TagOf(const QString &path, const QString &name)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        {"-v", "error", "-show_entries", "format_tags=" + name, "-of", "default=nw=1:nk=1", path});
    probe.waitForFinished(30000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

} // namespace wc::test
