#pragma once

#include <QStringList>

// `wavecatchery-cli gain`: evens out, takes back or measures the loudness of
// songs and playlists (mp3gain, the gain code in each song's comment), or
// writes their ReplayGain 2.0 figures; one JSON line per song on stdout.
namespace wc::cli {

int GainCommand(const QStringList &args);

} // namespace wc::cli
