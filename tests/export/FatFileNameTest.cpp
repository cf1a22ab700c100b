/*
 * Tests the FAT name helpers with tables. FatSafeName turns refused, control and non-BMP
 * characters into underscores and trims blanks and dots from both ends. It cuts long names to
 * FatNameMaxBytes of UTF-8 without splitting a character or losing the extension. FatSongFileName
 * joins artist and title with " - " before applying the same rules.
 */
#include "export/FatFileName.h"

#include <gtest/gtest.h>

using namespace wc;

// Every character FAT refuses, and what FAT would silently drop, as a table.
TEST(FatFileName, RefusedCharactersAndEndsAreReplacedOrDropped)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"AC/DC - Back In Black", "AC_DC - Back In Black"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {QString("tab\there\nnew") + QChar(0x7F) + QChar(0x85), "tab_here_new__"},
        {" .hidden and trailing. ", "hidden and trailing"},
        {"...", "_"},
        {"", "_"},
        {"Motörhead - Ace", "Motörhead - Ace"},
        {QString::fromUtf8("宇多田 😀 🎸x"), QString::fromUtf8("宇多田 _ _x")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FatSafeName(c.in), c.out) << c.in.toStdString();
}

TEST(FatFileName, LongNamesAreCutAtACharacterBoundaryAndKeepTheExtension)
{
    const struct {
        QString character;
        int bytes;
    } cases[] = {{"a", 1}, {"é", 2}, {"€", 3}, {QString::fromUtf8("宇"), 3}};
    for (const auto &c : cases) {
        const QString name = FatSafeName(c.character.repeated(300), ".MP3");
        const QByteArray utf8 = name.toUtf8();
        EXPECT_LE(utf8.size(), FatNameMaxBytes) << c.bytes;
        EXPECT_LE(name.size(), 255) << "UTF-16 units FAT allows";
        EXPECT_TRUE(name.endsWith(".MP3"));
        EXPECT_EQ(QString::fromUtf8(utf8), name) << "no character cut in half";
        // For "é" at two bytes each, (FatNameMaxBytes - 4) / 2 characters fit before the four-byte
        // extension.
        EXPECT_EQ(name.chopped(4), c.character.repeated((FatNameMaxBytes - 4) / c.bytes));
    }
}

TEST(FatFileName, ACutNeverEndsTheNameInABlankOrADot)
{
    // The cut falls inside " . tail", and the blank and dot left at the end are trimmed as well.
    const QString name = FatSafeName(QString(250, 'x') + " . tail", ".MP3");
    EXPECT_EQ(name, QString(250, 'x') + ".MP3");
}

TEST(FatFileName, SongNamesAreSafeAsAWhole)
{
    EXPECT_EQ(FatSongFileName("AC/DC", "What? \"Yes\" <No>", ".MP3"), "AC_DC - What_ _Yes_ _No_.MP3");
    // With empty artist and title, trimming the blanks leaves only the joining dash.
    EXPECT_EQ(FatSongFileName("", "", ".MP3"), "-.MP3");
}
