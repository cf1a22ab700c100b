// Deck states name the texts the player window shows.
#include "playback/DeckState.h"

#include <gtest/gtest.h>

using namespace wc;

// The keys don't all follow the state names: Ready maps to TXT_Waiting and Paused to TXT_Pause, so
// each pair is spelt out as a literal.
TEST(DeckState, EachStateHasTheKeyOfItsText)
{
    const struct {
        DeckState state;
        const char *key;
    } cases[] = {
        {DeckState::Finished, "TXT_Finished"},
        {DeckState::Paused, "TXT_Pause"},
        {DeckState::Playing, "TXT_Playing"},
        {DeckState::Ready, "TXT_Waiting"},
        {DeckState::Loading, "TXT_Loading"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeckStateKey(c.state), QString::fromLatin1(c.key));
}
