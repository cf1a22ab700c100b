/*
 * Measures each song's loudness and peak with LoudnessMeter, turns the loudness into a gain
 * towards ReferenceLoudness, and stores the texts as user text frames through TID3v2. Analyse
 * fills one ReplayGainFigures per song it reaches and keeps the meters for the album loudness.
 * Write then takes one of those figures and records in it whether the tag was saved.
 */
#include "gain/ReplayGain.h"

#include "gain/LoudnessMeter.h"
#include "metadata/ID3v2.h"

#include <cmath>

namespace wc {

namespace {

// Silence has no loudness to bring anywhere: it is left at 0 dB.
double GainFor(double loudness)
{
    // Example: a song at -23 LUFS gets -18 - (-23) = +5 dB, and one at -12 LUFS gets -6 dB; an
    // infinite or NaN loudness, or anything at or below -70, gives 0.
    return std::isfinite(loudness) && loudness > -70.0 ? ReplayGain::ReferenceLoudness - loudness : 0.0;
}

} // namespace

std::vector<ReplayGainFigures> ReplayGain::Analyse(
    const QStringList &files, bool album, const std::function<bool()> &cancelled)
{
    std::vector<ReplayGainFigures> results;
    std::vector<LoudnessMeter> meters;
    for (const QString &file : files) {
        if (cancelled && cancelled())
            break;
        ReplayGainFigures figures;
        figures.file = file;
        LoudnessMeter meter;
        figures.ok = meter.Measure(file);
        if (figures.ok) {
            figures.loudness = meter.Loudness();
            figures.trackGain = GainFor(meter.Loudness());
            figures.trackPeak = meter.Peak();
        } else {
            figures.error = meter.Error();
        }
        results.push_back(figures);
        // Every meter is kept, failed ones too, in the same order as results, for AlbumLoudness.
        meters.push_back(std::move(meter));
    }
    if (!album)
        return results;
    const double albumGain = GainFor(LoudnessMeter::AlbumLoudness(meters));
    double albumPeak = 0;
    // Songs that failed keep a peak of 0, so they never raise the album peak.
    for (const ReplayGainFigures &figures : results)
        albumPeak = std::max(albumPeak, figures.trackPeak);
    for (ReplayGainFigures &figures : results) {
        figures.hasAlbum = figures.ok;
        figures.albumGain = albumGain;
        figures.albumPeak = albumPeak;
    }
    return results;
}

bool ReplayGain::Write(ReplayGainFigures &figures)
{
    if (!figures.ok)
        return false;
    TID3v2 tag;
    tag.LoadFromFile(figures.file);
    tag.SetUserText(QStringLiteral("REPLAYGAIN_TRACK_GAIN"), GainText(figures.trackGain));
    tag.SetUserText(QStringLiteral("REPLAYGAIN_TRACK_PEAK"), PeakText(figures.trackPeak));
    if (figures.hasAlbum) {
        tag.SetUserText(QStringLiteral("REPLAYGAIN_ALBUM_GAIN"), GainText(figures.albumGain));
        tag.SetUserText(QStringLiteral("REPLAYGAIN_ALBUM_PEAK"), PeakText(figures.albumPeak));
    }
    figures.written = tag.SaveToFile(figures.file);
    if (!figures.written)
        figures.error = QStringLiteral("cannot write the tag of %1").arg(figures.file);
    return figures.written;
}

QString ReplayGain::GainText(double decibels) { return QString::asprintf("%.2f dB", decibels); }

QString ReplayGain::PeakText(double peak) { return QString::asprintf("%.6f", peak); }

} // namespace wc
