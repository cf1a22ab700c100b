// The drawing box keeps a picture of its own size and shows it.
#include "gui/players/DrawBox.h"

#include <gtest/gtest.h>

using namespace wc;

TEST(DrawBox, ThePictureFollowsTheSizeAndShowsTheBackground)
{
    TDrawBox box;
    EXPECT_EQ(box.Picture().size(), QSize(50, 50));
    box.resize(20, 30);
    EXPECT_EQ(box.Picture().size(), QSize(20, 30));
    box.SetBackGroundColor(Qt::blue);
    EXPECT_EQ(box.Picture().pixelColor(10, 2), QColor(Qt::blue)) << "off the diagonals";
    EXPECT_NE(box.Picture().pixelColor(0, 0), QColor(Qt::blue)) << "on a diagonal";
}
