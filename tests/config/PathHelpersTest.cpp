#include "config/PathHelpers.h"

#include <gtest/gtest.h>

using namespace wc;

TEST(Scramble, KnownValuesAndRoundTrip)
{
    const QString key = QStringLiteral("Lumo-Bridge");
    EXPECT_EQ(Scramble("", key), "");
    EXPECT_EQ(Unscramble("A", key), "");
    // Worked by hand: k = 1047 (sum of the key's bytes), k >> 8 = 4, 'a' = 0x61 -> 0x65.
    EXPECT_TRUE(Scramble("a", key).startsWith("65"));
    for (const QString &text : {QStringLiteral("http://service.example/base"), QStringLiteral("p@ss wörd €"),
             QStringLiteral("日本語"), QString(QChar(0)) + "x"}) {
        const QString scrambled = Scramble(text, key);
        EXPECT_EQ(scrambled.size(), text.toUtf8().size() * 2);
        EXPECT_EQ(scrambled, scrambled.toUpper());
        EXPECT_EQ(Unscramble(scrambled, key), text);
        EXPECT_EQ(Unscramble(scrambled + "F", key), text) << "a trailing odd digit is ignored";
    }
    EXPECT_NE(Scramble("abc", key), Scramble("abc", "other"));
}

TEST(Scramble, InvalidPairsCountAsZero)
{
    const QString key = QStringLiteral("Lumo-Bridge");
    const QString scrambled = Scramble("xyz", key);
    const QString broken = "ZZ" + scrambled.mid(2);
    const QString result = Unscramble(broken, key);
    EXPECT_EQ(result.size(), 3);
    EXPECT_NE(result, "xyz");
    EXPECT_EQ(Unscramble("00" + scrambled.mid(2), key), result) << "ZZ reads exactly like 00";
}

TEST(Scramble, ValuesWrittenInTheOldSingleByteCodePageStillRead)
{
    // A password "Mü" scrambled byte-wise in Windows-1252 (0x4D 0xFC) by an
    // older installation: k=1047 -> c1 = 0x4D^4 = 0x49; k = (1047+0x49)*1234+2343.
    unsigned long long k = (1047ull + 0x49) * 1234 + 2343;
    const unsigned c2 = (0xFC ^ (k >> 8)) & 0xFF;
    const QString stored = QStringLiteral("49%1").arg(c2, 2, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(Unscramble(stored, "Lumo-Bridge"), QStringLiteral("Mü"));
}

TEST(PathHelpers, Backslashes)
{
    EXPECT_EQ(WithBackslash("/music"), "/music/");
    EXPECT_EQ(WithBackslash("/music/"), "/music/");
    EXPECT_EQ(WithBackslash("/music/song.mp3"), "/music/song.mp3");
    EXPECT_EQ(WithBackslash("/my.folder/sub"), "/my.folder/sub/");
    EXPECT_EQ(WithoutBackslash("/music/"), "/music");
    EXPECT_EQ(WithoutBackslash("/music"), "/music");
    EXPECT_EQ(WithoutBackslash("C:\\x\\"), "C:\\x");
}
