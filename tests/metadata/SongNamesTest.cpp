/*
 * Tests how `SongNamesFromFileName` combines a file name with tag title and artist, including
 * default names and compilation artists.
 */
#include "metadata/SongNames.h"

#include <gtest/gtest.h>

using namespace wc;

namespace {

// One input file name with its tag title and artist, and the title and artist expected from them.
struct NameCase {
    QString name, title, artist;
    QString expectedTitle, expectedArtist;
};

} // namespace

// The artist is upper-cased but keeps Ö, while the title folds ó to o. A numbered "NN - Artist -
// Title" name overrides a compilation artist in the tags.
TEST(SongNames, NameTagsAndDefaults)
{
    const NameCase cases[] = {
        {"Abba - Waterloo.mp3", "", "", "Waterloo", "ABBA"},
        {"Waterloo.mp3", "", "", "Waterloo", "VARIOUS"},
        {"Abba - x.mp3", "Waterloo", "", "Waterloo", "ABBA"},
        {"x - y.mp3", QStringLiteral("jóga"), QStringLiteral("Björk"), "Joga", QStringLiteral("BJÖRK")},
        {"01 - Queen - Bohemian Rhapsody.mp3", "Anything", "Various Artists", "Bohemian Rhapsody", "QUEEN"},
        // A compilation without the numbered name: the tag's own
        // "Artist - Title" still gives the title.
        {"07.mp3", "Abba - Waterloo", "VA", "Waterloo", "VARIOUS"},
        {".mp3", "", "", "Unknown Title", "VARIOUS"},
    };
    for (const NameCase &c : cases) {
        const SongNames names = SongNamesFromFileName(c.name, c.title, c.artist);
        EXPECT_EQ(names.Title, c.expectedTitle) << c.name.toStdString();
        EXPECT_EQ(names.Artist, c.expectedArtist) << c.name.toStdString();
    }
}
