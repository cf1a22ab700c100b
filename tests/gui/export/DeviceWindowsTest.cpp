// The drive picker and the sound-card notice.
#include "gui/export/ExportWindowFixture.h"
#include "gui/export/FormDialogDevice.h"
#include "gui/export/FormDialogSelectUSB.h"

#include "export/RemovableDriveModel.h"

#include <QLabel>
#include <QListView>
#include <QTest>

using namespace wc;

namespace {

class DeviceWindowsTest : public test::ExportWindowTest {
protected:
    // Replaces the volume source of the picker's drive model so it sees exactly these volumes; the
    // test calls it before show().
    static void Stand(TFormDialogSelectUSB &picker, const QList<RemovableDrive> &volumes)
    {
        picker.Drives().MountedVolumes = [volumes] { return volumes; };
    }
};

TEST_F(DeviceWindowsTest, ThePickerListsRemovableDrivesAndGivesTheChosenOne)
{
    // Each entry is mount path, label, total bytes and free bytes; "/" is not removable and must
    // be left out.
    const QList<RemovableDrive> volumes {
        {"/media/anna/WALKMAN", "WALKMAN", 4LL << 30, 1LL << 30},
        {"/", "", 100LL << 30, 50LL << 30},
        {"/media/anna/CARD", "CARD", 2LL << 30, 2LL << 29},
        {"/run/media/anna/disk", "", 1LL << 30, 1LL << 20},
    };
    settings().SetLanguage(1);
    TFormDialogSelectUSB picker;
    EXPECT_EQ(picker.windowTitle(), "Select USB device");
    Stand(picker, volumes);
    picker.show();
    QListView &list = *picker.ListBoxDevices();
    // The rows come in path order here: the card, the player, then the unlabeled disk.
    ASSERT_EQ(list.model()->rowCount(), 3) << "only removable media";
    EXPECT_EQ(list.model()->index(0, 0).data().toString(), "/media/anna/CARD CARD");
    EXPECT_EQ(picker.SelectedDrive(), "/media/anna/CARD") << "the first is selected";
    EXPECT_TRUE(picker.BitBtnOk()->isEnabled());
    // 2 << 30 bytes is shown as 2048 MB total and 2 << 29 as 1024 MB free.
    EXPECT_EQ(picker.findChild<QLabel *>("LabelDriveSize")->text(),
        Format("TXT_DeviceSizeMB", QString("/media/anna/CARD"), 2048.0) + " / " + Format("TXT_DriveFreeMB", 1024.0));

    // A double click takes that drive; Return in the list too.
    const QRect second = list.visualRect(list.model()->index(1, 0));
    // The click selects the second row, the double click then accepts it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.SelectedDrive(), "/media/anna/WALKMAN");

    picker.show();
    list.setFocus();
    list.setCurrentIndex(list.model()->index(2, 0));
    // Return takes the current row, here index 2, and closes the picker.
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.SelectedDrive(), "/run/media/anna/disk");

    // No drive: nothing to take, only Cancel leaves.
    Stand(picker, {});
    picker.show();
    EXPECT_EQ(list.model()->rowCount(), 0);
    EXPECT_FALSE(picker.BitBtnOk()->isEnabled());
    EXPECT_TRUE(picker.SelectedDrive().isEmpty());
    // Return with no row does not close the picker.
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_TRUE(picker.isVisible());
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Rejected);
}

TEST_F(DeviceWindowsTest, TheSoundCardNoticeClosesItselfWithOkOnItsFourthTick)
{
    settings().SetLanguage(1);
    TFormDialogDevice notice;
    EXPECT_EQ(notice.windowTitle(), "Wavecatchery.FM");
    EXPECT_EQ(notice.findChild<QLabel *>("LabelDevice")->text(), "Detecting soundcard");
    EXPECT_EQ(notice.size(), QSize(344, 83));
    EXPECT_EQ(notice.Timer().interval(), 1000);
    // The interval is cut from 1000 ms to 5 ms, so the four ticks pass in about 20 ms.
    notice.Timer().setInterval(5);
    notice.show();
    // Escape is ignored; only the timer ends the notice.
    QTest::keyClick(&notice, Qt::Key_Escape);
    EXPECT_TRUE(notice.isVisible()) << "it ends by its timer only";
    // Waits up to 5000 ms for the timer to close it.
    ASSERT_TRUE(test::WaitUntil([&] { return !notice.isVisible(); }, 5000));
    EXPECT_EQ(notice.Ticks(), 4);
    EXPECT_EQ(notice.result(), QDialog::Accepted);
}

} // namespace
