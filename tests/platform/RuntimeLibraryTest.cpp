#include "platform/RuntimeLibrary.h"

#include <gtest/gtest.h>

using wc::RuntimeLibrary;

// A library that is not there, and one that lacks a function: loading fails
// and says why, naming the first thing missing.
TEST(RuntimeLibrary, SaysWhatIsMissing)
{
    RuntimeLibrary absent(QStringLiteral("Nothing"));
    EXPECT_FALSE(absent.Open({"libwavecatchery-no-such-library.so.1"}));
    EXPECT_FALSE(absent.Complete());
    EXPECT_TRUE(absent.Failure().startsWith("cannot load libwavecatchery-no-such-library.so.1"))
        << absent.Failure().toStdString();

    RuntimeLibrary maths(QStringLiteral("libm"));
    ASSERT_TRUE(maths.Open({"libm.so.6"})) << maths.Failure().toStdString();
    auto *cosine = reinterpret_cast<double (*)(double)>(maths.Find("cos"));
    ASSERT_TRUE(cosine);
    EXPECT_DOUBLE_EQ(cosine(0), 1.0);
    EXPECT_TRUE(maths.Complete());
    EXPECT_TRUE(maths.Failure().isEmpty());
    EXPECT_FALSE(maths.Find("wc_no_such_function"));
    EXPECT_FALSE(maths.Find("wc_another_missing_one"));
    EXPECT_FALSE(maths.Complete());
    EXPECT_EQ(maths.Failure(), "libm lacks wc_no_such_function");
}
