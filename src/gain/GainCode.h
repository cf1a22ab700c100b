#pragma once

#include <optional>

namespace wc {

// The gain code a song's comment keeps (characters 4-7, see CommentPrefix)
// and how a run of mp3gain moves it:
//   256            never normalised (or unusable);
//   -254 … 255     normalised: the gain steps (1.5 dB each) that undo it;
//   257 … 766      undone: the value minus 511 was recorded before.
// The recorded range stops short of ±256 so that adding 511 never lands on
// 256 or beyond 766: an undone code always tells the value it came from.
// mp3gain itself changes a song by at most 255 steps either way. Pure
// functions.
class GainCode {
public:
    static constexpr int Never = 256;
    static constexpr int UndoOffset = 511;
    static constexpr int LowestRecorded = -254;
    static constexpr int HighestRecorded = 255;

    static bool IsRecorded(int code) { return code >= LowestRecorded && code <= HighestRecorded; }
    static bool IsUndone(int code) { return code > Never && code <= HighestRecorded + UndoOffset; }

    // The code after mp3gain changed the song by `change` steps: a recorded
    // code adds the negated change (so it still undoes everything); any
    // other code becomes the negated change. Nothing when the result could
    // not be recorded: the song must then be left as it was.
    static std::optional<int> AfterApply(int code, int change);
    // The code after the recorded change was undone; nothing for a code
    // without a recorded change.
    static std::optional<int> AfterUndo(int code);
};

} // namespace wc
