/*
 * Reads a song's ReplayGain figures from its ID3v2 tag and turns them into a volume factor for a
 * deck. ReadTags parses each user text frame through ParseGain or ParsePeak. Factor then picks the
 * gain of the chosen mode, or the other kind when that one is missing, adds the pre-amp, and caps
 * the result by the matching peak. Scaled applies the factor to a 0..100 deck volume. All members
 * but ReadTags depend only on their arguments.
 */
#include "playback/ReplayGainVolume.h"

#include "metadata/ID3v2.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace wc {

ReplayGainTags ReplayGainVolume::ReadTags(const QString &path)
{
    TID3v2 tag;
    ReplayGainTags tags;
    // A file that cannot be loaded, or has no tag, yields the default-constructed tags, with every
    // figure empty.
    if (!tag.LoadFromFile(path) || !tag.Exists())
        return tags;
    tags.trackGain = ParseGain(tag.UserText(QStringLiteral("REPLAYGAIN_TRACK_GAIN")));
    tags.trackPeak = ParsePeak(tag.UserText(QStringLiteral("REPLAYGAIN_TRACK_PEAK")));
    tags.albumGain = ParseGain(tag.UserText(QStringLiteral("REPLAYGAIN_ALBUM_GAIN")));
    tags.albumPeak = ParsePeak(tag.UserText(QStringLiteral("REPLAYGAIN_ALBUM_PEAK")));
    return tags;
}

std::optional<double> ReplayGainVolume::ParseGain(const QString &text)
{
    // Accepts an optional sign, digits with an optional point or a leading point (".5"), and an
    // optional "dB" in any case, with spaces around. "-3.21 dB" gives -3.21, "+1." gives 1, and "3
    // dBm" gives nothing. The static object compiles the pattern once.
    static const QRegularExpression gain(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))\\s*(?:dB)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = gain.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double value = match.captured(1).toDouble();
    // Beyond this a tag is broken rather than a song very quiet or loud.
    if (!std::isfinite(value) || std::abs(value) > 60)
        return std::nullopt;
    return value;
}

std::optional<double> ReplayGainVolume::ParsePeak(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Zero or negative peaks are refused because Factor divides by the peak.
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

double ReplayGainVolume::Factor(const ReplayGainTags &tags, ReplayGainMode mode, double preampDb)
{
    if (mode == ReplayGainMode::Off)
        return 1.0;
    // For Album the track figures are the fallback, and for Track the album figures. The peak
    // always comes from the same kind as the gain, so a gain is never capped by the other kind's
    // peak.
    const bool album = mode == ReplayGainMode::Album;
    std::optional<double> gain = album ? tags.albumGain : tags.trackGain;
    std::optional<double> peak = album ? tags.albumPeak : tags.trackPeak;
    if (!gain) {
        gain = album ? tags.trackGain : tags.albumGain;
        peak = album ? tags.trackPeak : tags.albumPeak;
    }
    if (!gain)
        return 1.0;
    // Decibels to amplitude: a gain of -6 dB with no pre-amp gives 10^(-0.3) ≈ 0.501. A gain of +6
    // dB gives ≈ 1.995, which a peak of 0.9 caps at 1 / 0.9 ≈ 1.111.
    double factor = std::pow(10.0, (*gain + preampDb) / 20.0);
    if (peak)
        factor = std::min(factor, 1.0 / *peak);
    return factor;
}

int ReplayGainVolume::Scaled(int volume, double factor)
{
    // The input is clamped before the multiply and the result after it. With the factor 1.111 a
    // deck volume of 80 becomes lround(88.9) = 89, and 95 becomes 106, which is clamped to 100.
    return std::clamp(int(std::lround(std::clamp(volume, 0, 100) * factor)), 0, 100);
}

ReplayGainMode ReplayGainVolume::ModeOf(int number)
{
    switch (number) {
    case 1: return ReplayGainMode::Track;
    case 2: return ReplayGainMode::Album;
    default: return ReplayGainMode::Off;
    }
}

} // namespace wc
