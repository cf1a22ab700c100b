/*
 * Checks DropSelectedEntries, which moves the entries flagged as selected onto a target line and
 * returns the line where the first moved entry ends up, or -1 when nothing moves. Each case builds
 * a fresh ten-song list and reads its order back as a string of digits, so a moved block shows as
 * digits out of place.
 */
#include "library/PlayListDrop.h"
#include "library/Mp3Fixture.h"
#include "library/PlayList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using wc::DropSelectedEntries;
using wc::TPlayList;
using wc::test::TempDir;

namespace {

// A list of songs named "A", "B", ... in their order.
void fill(TPlayList &list, const TempDir &dir, int count)
{
    for (int i = 0; i < count; ++i) {
        // Letters from A onward give each song a one-letter title, so up to 26 songs can be told
        // apart.
        const QString name = QChar(u'A' + i);
        wc::test::WriteMp3(dir.file("Band - " + name + ".mp3"), 60);
        list.AddFile(dir.file("Band - " + name + ".mp3"));
    }
}

QString order(TPlayList &list)
{
    QString out;
    for (int i = 0; i < list.Count(); ++i)
        out += QChar(u'0' + (list.SelectEntry(i)->Title.at(0).unicode() - u'A')); // "A" is line 0
    return out;
}

QList<bool> flags(int count, std::initializer_list<int> selected)
{
    QList<bool> out(count, false);
    for (int line : selected)
        out[line] = true;
    return out;
}

} // namespace

TEST(PlayListDrop, SelectedLinesTakeTheTargetsPlace)
{
    TempDir dir;
    // Moving down puts the block after the target: 2 and 3 onto 7 give 0145672389, with the block
    // starting at 6. Moving up puts it before the target.
    const struct {
        const char *what;
        std::initializer_list<int> selected;
        int target;
        bool playing;
        const char *order;
        int first;
    } cases[] = {
        {"three lines up onto line 0", {2, 3, 4}, 0, false, "2340156789", 0},
        {"two lines down", {2, 3}, 7, false, "0145672389", 6},
        {"one line down to the last", {0}, 9, false, "1234567890", 9},
        {"lines from above and below", {1, 8}, 5, false, "0234581679", 6},
        {"a playing first song stays first", {3}, 0, true, "0312456789", 1},
        {"the playing song is never moved", {0, 4}, 2, true, "0142356789", 2},
        {"only the target selected", {5}, 5, false, "0123456789", -1},
        {"nothing selected", {}, 3, false, "0123456789", -1},
        {"below the list", {2}, 10, false, "0123456789", -1},
        {"no line", {2}, -1, false, "0123456789", -1},
    };
    for (const auto &c : cases) {
        TPlayList list;
        fill(list, dir, 10);
        // The playing cases mark the selected entry, so selecting entry 0 first makes song 0 the
        // one playing.
        list.SelectEntry(0);
        list.SetPlaying(c.playing);
        EXPECT_EQ(DropSelectedEntries(list, flags(10, c.selected), c.target), c.first) << c.what;
        EXPECT_EQ(order(list), c.order) << c.what;
    }
}

TEST(PlayListDrop, ShortSelectionFlagsAndTheCursor)
{
    TempDir dir;
    TPlayList list;
    fill(list, dir, 4);
    list.SelectEntry(1);
    // Flags for fewer lines than the list has: the others are not selected.
    EXPECT_EQ(DropSelectedEntries(list, {false, false, true}, 0), 0);
    EXPECT_EQ(list.CurrentIndex(), 1) << "the list's cursor stays on its line";
    EXPECT_EQ(order(list), "2013");
}
