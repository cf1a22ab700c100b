/*
 * Tests RemovableDriveModel with MountedVolumes replaced by a fixed list, so that Refresh works on
 * known volumes and the rows, roles and selection helpers can be checked.
 */
#include "export/RemovableDriveModel.h"

#include <gtest/gtest.h>

using namespace wc;

// Only volumes under /media/ or /run/media/ are kept; "/" and "/mediatheque" are dropped. A row
// shows the path, followed by the label after a blank when there is one. SelectedDrive returns an
// empty string for a row that does not exist.
TEST(RemovableDriveModel, ListsRemovableMediaOnlySortedByTheirLine)
{
    RemovableDriveModel model;
    model.MountedVolumes = [] {
        return QList<RemovableDrive> {
            {"/", "", 100, 50},
            {"/run/media/anna/PLAYER", "PLAYER", 4000, 1000},
            {"/media/anna/STICK", "STICK", 2000, 500},
            {"/mediatheque", "NAS", 1, 1},
            {"/media/anna/NOLABEL", "", 10, 5},
        };
    };
    model.Refresh();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0)).toString(), "/media/anna/NOLABEL");
    EXPECT_EQ(model.data(model.index(1)).toString(), "/media/anna/STICK STICK");
    EXPECT_EQ(model.data(model.index(2)).toString(), "/run/media/anna/PLAYER PLAYER");
    EXPECT_EQ(model.data(model.index(2), RemovableDriveModel::BytesFreeRole).toLongLong(), 1000);
    EXPECT_EQ(model.data(model.index(1), RemovableDriveModel::LabelRole).toString(), "STICK");
    EXPECT_EQ(model.FirstRow(), 0);
    EXPECT_EQ(model.SelectedDrive(1), "/media/anna/STICK");
    EXPECT_EQ(model.SelectedDrive(3), "");
}

TEST(RemovableDriveModel, NoDriveNoRow)
{
    RemovableDriveModel model;
    model.MountedVolumes = [] { return QList<RemovableDrive> {{"/", "", 1, 1}}; };
    model.Refresh();
    EXPECT_EQ(model.rowCount(), 0);
    // With no rows, FirstRow is -1.
    EXPECT_EQ(model.FirstRow(), -1);
    EXPECT_EQ(model.SelectedDrive(-1), "");
}
