#pragma once

#include <QString>

namespace wc {

// The state of one deck of a player window, as the window shows it: a song
// goes ready -> playing <-> paused -> finished, and ready again once the
// next song is opened. Loading is shown while a song opens.
enum class DeckState { Finished = 0, Paused = 1, Playing = 2, Ready = 3, Loading = 4 };

// The message key of a state's text ("TXT_Playing", ...).
QString DeckStateKey(DeckState state);

} // namespace wc
