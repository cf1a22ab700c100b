/*
 * Checks the per-character case mappings and the normalisers built on them. Each character maps to
 * exactly one character, so ß, ligatures and ŉ stay as they are, İ stays İ in lower case, and
 * characters beyond the Basic Multilingual Plane change as whole surrogate pairs. The artist,
 * upper-form, token and title normalisers are checked to keep the same rule.
 */
#include "metadata/CharacterCase.h"
#include "metadata/Normalise.h"

#include <functional>

#include <gtest/gtest.h>

using namespace wc;

namespace {

// Builds a string from one code point, which takes two UTF-16 units above U+FFFF.
QString Ucs4(char32_t code) { return QString::fromUcs4(&code, 1); }

} // namespace

// Every case change keeps one character per character, so a text keeps its
// length and its dash fields; the full mappings would change both.
TEST(CharacterCase, OneCharacterForEachCharacter)
{
    const struct {
        const char *name;
        // std::function lets plain functions and lambdas that fix extra arguments share one table.
        std::function<QString(const QString &)> function;
        QString input;
        QString expected;
    } cases[] = {
        {"upper ASCII", UpperPerCharacter, "abc XYZ 09-", "ABC XYZ 09-"},
        {"upper sharp s stays", UpperPerCharacter, QStringLiteral("straße"), QStringLiteral("STRAßE")},
        {"upper umlauts", UpperPerCharacter, QStringLiteral("äöüé"), QStringLiteral("ÄÖÜÉ")},
        {"upper ligature stays", UpperPerCharacter, QStringLiteral("ﬁx"), QStringLiteral("ﬁX")},
        {"upper apostrophe n stays", UpperPerCharacter, QStringLiteral("ŉa"), QStringLiteral("ŉA")},
        {"upper Greek final sigma", UpperPerCharacter, QStringLiteral("ς"), QStringLiteral("Σ")},
        {"upper beyond the BMP", UpperPerCharacter, Ucs4(0x10428) + "a", Ucs4(0x10400) + "A"},
        {"upper lone surrogate kept", UpperPerCharacter, QString(QChar(0xD801)) + "a", QString(QChar(0xD801)) + "A"},
        {"lower dotted capital I stays", LowerPerCharacter, QStringLiteral("İSTANBUL"), QStringLiteral("İstanbul")},
        {"lower beyond the BMP", LowerPerCharacter, Ucs4(0x10400), Ucs4(0x10428)},
        {"artist", NormaliseArtist, QStringLiteral("Ärger - ößchen"), QStringLiteral("ÄRGER ÖßCHEN")},
        {"upper normal form", [](const QString &t) { return NormaliseUpper(t, false); }, QStringLiteral(" groß-ﬂöte "),
            QStringLiteral("GROß-ﬂÖTE")},
        {"token after sharp s", [](const QString &t) { return Token(t, 2); }, QStringLiteral("Weiß - straße"),
            QStringLiteral("STRAßE")},
        {"title", NormaliseTitle, QStringLiteral("GRÜßE aus İZMIR"), QStringLiteral("Grüße Aus İzmir")},
        {"title starting beyond the BMP", NormaliseTitle, Ucs4(0x10428) + Ucs4(0x10400), Ucs4(0x10400) + Ucs4(0x10428)},
    };
    // The artist form turns " - " into a space and uppercases; NormaliseTitle capitalises the
    // first letter of each word and lowers the rest, so "GRÜßE aus İZMIR" gives "Grüße Aus İzmir".
    for (const auto &c : cases) {
        const QString result = c.function(c.input);
        EXPECT_EQ(result, c.expected) << c.name;
    }
}
