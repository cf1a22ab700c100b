// The gain code's moves: normalised, undone, normalised again, and the codes
// that cannot be recorded.

#include "gain/GainCode.h"

#include <gtest/gtest.h>

#include <optional>

using wc::GainCode;

TEST(GainCode, ApplyAndUndoMoveTheCodeAsRecorded)
{
    struct Case {
        const char *what;
        int code;
        int change;
        std::optional<int> after;
    };
    // Apply subtracts the change from the recorded code, and 256, an undone code or an unusable
    // one (999) count as 0. So 506 with 5 gives -5. A result outside the range gives no code: -254
    // - 1 = -255 would undo to -255 + 511 = 256, which reads as never normalised.
    const Case cases[] = {
        {"never normalised takes the negated change", 256, 5, -5},
        {"no change is recorded as 0", 256, 0, 0},
        {"a recorded change adds up", -5, 2, -7},
        {"a recorded change and a second run of 0 stay", -5, 0, -5},
        {"an undone song records the new change", 506, 5, -5},
        {"an unusable code counts as never", 999, -3, 3},
        {"beyond mp3gain's range", 256, 300, std::nullopt},
        {"a sum beyond the recorded range", 200, -100, std::nullopt},
        {"-255 would undo to 256, read as never", -254, 1, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GainCode::AfterApply(c.code, c.change), c.after) << c.what;
}

TEST(GainCode, UndoKeepsTheValueItCameFrom)
{
    // Undo adds UndoOffset to a recorded code, and subtracting UndoOffset gives that code back,
    // from -254 up to 255.
    const int codes[] = {-254, -5, 0, 7, 255};
    for (const int code : codes) {
        const std::optional<int> undone = GainCode::AfterUndo(code);
        ASSERT_TRUE(undone) << code;
        EXPECT_TRUE(GainCode::IsUndone(*undone)) << code;
        EXPECT_EQ(*undone - GainCode::UndoOffset, code);
    }
    // 256, an undone code and a code outside the range all give no undo.
    EXPECT_FALSE(GainCode::AfterUndo(256));
    EXPECT_FALSE(GainCode::AfterUndo(506)) << "an undone song has nothing to take back";
    EXPECT_FALSE(GainCode::AfterUndo(-300));
}
