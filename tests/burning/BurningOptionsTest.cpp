/*
 * Tests TBurningOptions: the switch bit layout and its defaults, and that OnChange fires only on
 * real changes while texts are cut to their field lengths.
 */
#include "burning/BurningOptions.h"

#include <gtest/gtest.h>

namespace wc {
namespace {

TEST(BurningOptions, SwitchesAreBitsInTheirOrderAndStartWithJolietUnderrunAndEject)
{
    const TBurningOptions options;
    // The defaults are bits 0, 6 and 7; finalize and test burn sit at bits 2 and 3.
    EXPECT_EQ(options.Switches().Bits(), (1u << 0) | (1u << 6) | (1u << 7));
    EXPECT_EQ(TBurningSwitches({osFinalize, osTestBurn}).Bits(), (1u << 2) | (1u << 3));
    EXPECT_EQ(options.Copies(), 1);
}

TEST(BurningOptions, EachRealChangeIsHandedOnOnceAndTextsAreCutToTheirFields)
{
    TBurningOptions options;
    int changes = 0;
    options.OnChange = [&changes] { ++changes; };
    options.SetSwitch(osTestBurn, true);
    options.SetSwitch(osTestBurn, true);
    options.SetVolumeLabel(QString(200, QLatin1Char('L')));
    options.SetVolumeLabel(QString(200, QLatin1Char('L')));
    options.SetBootImage(QString(300, QLatin1Char('b')));
    options.SetCopies(1);
    // Repeating a value, or setting copies to its default of 1, changes nothing, so only the first
    // test-burn switch, the label and the boot image count: 3.
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(options.Has(osTestBurn));
    // The 200-character label is cut to 127 and the 300-character boot image to 259.
    EXPECT_EQ(options.VolumeLabel().size(), 127);
    EXPECT_EQ(options.BootImage().size(), 259);
}

} // namespace
} // namespace wc
