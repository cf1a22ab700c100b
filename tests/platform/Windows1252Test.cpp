/*
 * Checks the Windows1252 codec: all 256 byte values survive a decode and re-encode, high-range
 * bytes and characters map both ways, and characters outside the code page fail canEncode and are
 * encoded as '?'.
 */
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

namespace cp = wc::Windows1252;

TEST(Windows1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(cp::encode(cp::decode(all)), all);
}

TEST(Windows1252, HighRangeMapsToItsCharacters)
{
    EXPECT_EQ(cp::decode("\x80\x93\x94\xFC"), QStringLiteral("€“”ü"));
    EXPECT_EQ(cp::encode(QStringLiteral("€ü")), QByteArray("\x80\xFC"));
    EXPECT_TRUE(cp::canEncode(QStringLiteral("Größe – “x”")));
    EXPECT_FALSE(cp::canEncode(QStringLiteral("日本")));
    EXPECT_EQ(cp::encode(QStringLiteral("a日b")), QByteArray("a?b"));
}
