#pragma once

#include <QString>

namespace wc {

class TStringPlayList;

// The playlist view's loudness commands (TStringPlayList::NormaliseCommand),
// on the selected lines when more than one is selected, else on the whole
// list:
// - GainNormalise, GainReset, GainAnalyse: mp3gain (`program`, a name found
//   in PATH or a path) once per song under the wait window, the song's
//   title and number shown and its cancel stopping the tool at once (that
//   song stays as it was). A program that cannot be run is reported in an
//   error box before any song is touched. Afterwards exactly the lines
//   whose gain code changed are selected, their gain marks redrawn, and the
//   first of them (or the line current before) is the current line; songs
//   that failed are named in a warning. Measuring names each song's
//   loudness and the change it would get in an information box.
// - GainReplayTrack, GainReplayAlbum: ReplayGain figures measured on a
//   worker thread while the window stays alive, then written into the
//   songs' tags (all of them, or none after a cancel); the lines written
//   are selected.
// User-interface thread; blocks (spinning the event loop) until the run is
// over.
void GainFromView(TStringPlayList &view, int mode, const QString &program = QStringLiteral("mp3gain"));

} // namespace wc
