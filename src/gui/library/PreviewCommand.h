#pragma once

namespace wc {

class TStringPlayList;

// The playlist view's preview: the preview player with the current line's
// song from its start position; the line is marked playing while it plays,
// and a cue position the player reports becomes the song's start position.
// With the player's autoplay switched on, the next line whose song exists
// follows without a gap when a song ends, and becomes the current line.
// Blocks in the preview dialog until it closes; user-interface thread only.
void PreviewWithDialog(TStringPlayList &view);

} // namespace wc
