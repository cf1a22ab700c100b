#include "library/SongFilter.h"

#include <gtest/gtest.h>

using wc::SongFilter;

TEST(SongFilter, ArtistThenTitleExactOrContained)
{
    const struct {
        const char *artist;
        bool exactArtist;
        const char *title;
        bool exactTitle;
        bool passes; // for the song "THE BEATLES" - "Let It Be"
    } cases[] = {
        {"", false, "", false, true}, {"", true, "", true, true}, // empty fields pass, exact or not
        {"BEATLES", false, "", false, true}, {"BEATLES", true, "", false, false},
        {"THE BEATLES", true, "", false, true}, {"beatles", false, "", false, false}, // letter case counts
        {"THE BEATLES ", true, "", false, false}, {"STONES", false, "", false, false}, {"", false, "It", false, true},
        {"", false, "It", true, false}, {"", false, "Let It Be", true, true}, {"", false, "let it be", false, false},
        {"BEATLES", false, "Be", false, true}, {"BEATLES", false, "Help", false, false},
        {"STONES", false, "Let It Be", true, false}, // the title does not save a failed artist
    };
    for (const auto &c : cases) {
        const SongFilter filter {c.artist, c.exactArtist, c.title, c.exactTitle};
        EXPECT_EQ(filter.Passes(QStringLiteral("THE BEATLES"), QStringLiteral("Let It Be")), c.passes)
            << '"' << c.artist << "\" exact " << c.exactArtist << ", \"" << c.title << "\" exact " << c.exactTitle;
    }
}
