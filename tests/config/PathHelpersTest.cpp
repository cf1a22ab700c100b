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
    // Scrambled byte-wise in Windows-1252 by an older installation.
    const auto oldScramble = [](const QByteArray &bytes) {
        unsigned long long k = 1047; // the sum of the key's bytes
        QString out;
        for (char byte : bytes) {
            const unsigned c = (static_cast<unsigned char>(byte) ^ (k >> 8)) & 0xFF;
            k = (k + c) * 1234 + 2343;
            out += QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
        }
        return out;
    };
    // Worked by hand for "Mü": c1 = 0x4D ^ 4 = 0x49.
    EXPECT_TRUE(oldScramble("M\xFC").startsWith("49"));
    const struct {
        const char *bytes;
        const char *text;
    } cases[] = {
        {"M\xFC", "Mü"}, {"Ma\xDF", "Maß"}, // ends in what UTF-8 would take for the start of a pair
        {"Caf\xE9", "Café"},                // ... of a triple
        {"\xC3\xA9t\xE9", "Ã©té"},          // a valid pair first, then a cut one
    };
    for (const auto &c : cases)
        EXPECT_EQ(Unscramble(oldScramble(c.bytes), "Lumo-Bridge"), QString::fromUtf8(c.text)) << c.text;
}
