// The burn dialogs before a burn: writers, the medium and what may be
// burnt on it, speeds, the size bar, captions, the information dialog,
// and the answers when there is no writer, no library or no disc.
#include "gui/burning/BurnWindowFixture.h"

#include "gui/burning/BurnSizeBar.h"
#include "gui/burning/DriveChangeWatcher.h"
#include "gui/burning/DropDownComboBox.h"
#include "gui/burning/FormDialogBurn_Audio.h"
#include "gui/burning/FormDialogBurn_Data.h"
#include "gui/burning/FormDialogBurnerInfo.h"

#include <QAction>
#include <QCheckBox>

using namespace wc;
using wc::test::CancelWhen;

namespace {

// The fixture builds the audio or data dialog over the fixture's song list, with the list name
// "Summer" that the caption test expects.
class BurnDialogs : public test::BurnWindowTest {
protected:
    std::unique_ptr<TFormDialogBurn_Global> Make(bool data)
    {
        std::unique_ptr<TFormDialogBurn_Global> dialog;
        if (data)
            dialog = std::make_unique<TFormDialogBurn_Data>(nullptr, Factory());
        else
            dialog = std::make_unique<TFormDialogBurn_Audio>(nullptr, Factory());
        dialog->SetSongList(&songs);
        dialog->SetListName(QStringLiteral("Summer"));
        return dialog;
    }
};

// Builds a present medium with the given type, status and byte counts.
BurnerMedium Medium(const QString &type, MediumStatus status, qint64 sizeBytes, qint64 freeBytes)
{
    BurnerMedium medium;
    medium.present = true;
    medium.type = type;
    medium.status = status;
    medium.sizeBytes = sizeBytes;
    medium.freeBytes = freeBytes;
    return medium;
}

// Every medium case runs in both dialogs, with configure loading the fake burner before the dialog
// opens. The audio dialog refuses the DVD+R, and both dialogs refuse the closed CD-R.
TEST_F(BurnDialogs, ShowTheMediumAndAllowBurningWhereTheDiscTakesIt)
{
    Songs({"A - One", "B - Two"});
    struct Case {
        const char *what;
        BurnerMedium medium;
        const char *status;
        const char *size;
        bool audio; // the audio dialog may burn
        bool data;
    };
    // The sizes are counts of 2048-byte sectors: 359847 * 2048 = 736,966,656 bytes, divided by
    // 1,048,576 gives 702.83 MB; the DVD gives 4,482.63 MB.
    const qint64 cd = 359847LL * 2048;
    const qint64 dvd = 2295104LL * 2048;
    const Case cases[] = {
        {"empty CD-R", Medium("CD-R", MediumStatus::Empty, cd, cd), "TXT_EmptyDisc", "702.83 MB", true, true},
        {"empty DVD+R", Medium("DVD+R", MediumStatus::Empty, dvd, dvd), "TXT_EmptyDisc", "4,482.63 MB", false, true},
        {"appendable CD-RW", Medium("CD-RW", MediumStatus::Appendable, cd, cd / 2), "TXT_IncompleteDisc", "702.83 MB",
            true, true},
        {"closed CD-R", Medium("CD-R", MediumStatus::Complete, cd, 0), "TXT_CompleteDisc", "702.83 MB", false, false},
    };
    for (const Case &c : cases) {
        for (const bool data : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (data ? " in the data dialog" : " in the audio dialog"));
            configure = [&c](test::FakeBurner &burner) { burner.medium = c.medium; };
            auto dialog = Make(data);
            ASSERT_TRUE(Open(*dialog));
            EXPECT_EQ(
                test::BurnWindowTest::Lines(dialog->ComboBoxBurnDevices()), QStringList {"/dev/sr0 (FAKE WRITER 52X)"});
            EXPECT_EQ(dialog->LabelMediumType()->text(), c.medium.type);
            EXPECT_EQ(dialog->LabelMediumStatus()->text(), Msg(c.status));
            EXPECT_EQ(dialog->LabelMediumSize()->text(), c.size);
            // FreeBytes follows the medium, so the appendable CD-RW reports half its size.
            EXPECT_EQ(dialog->FreeBytes(), c.medium.freeBytes);
            EXPECT_EQ(dialog->ActionBurn()->isEnabled(), data ? c.data : c.audio);
            EXPECT_EQ(dialog->ButtonOk()->isEnabled(), data ? c.data : c.audio);
            EXPECT_TRUE(dialog->ActionInfo()->isEnabled());
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
        }
    }
}

// Captions and check-box defaults are checked before the dialog is opened; the title count comes
// from the 25 songs, and Joliet and finalize differ between the audio and data dialogs.
TEST_F(BurnDialogs, CaptionsCountAndBoxesAsEachDialogStarts)
{
    Songs(QStringList(25, QStringLiteral("A - Song")));
    auto audio = Make(false);
    auto data = Make(true);
    EXPECT_EQ(audio->windowTitle(), "Write to audio CD [Summer]");
    EXPECT_EQ(data->windowTitle(), "Write to data CD/DVD [Summer]");
    for (TFormDialogBurn_Global *dialog : {audio.get(), data.get()}) {
        EXPECT_EQ(dialog->LabelTitleCount()->text(), "25");
        EXPECT_TRUE(dialog->CheckBoxEject()->isChecked());
        EXPECT_TRUE(dialog->CheckBoxBurnProof()->isChecked());
        EXPECT_FALSE(dialog->CheckBoxSimulate()->isChecked());
        EXPECT_TRUE(dialog->CheckBoxBurnProof()->isHidden());
        EXPECT_TRUE(dialog->CheckBoxJoliet()->isHidden());
        EXPECT_TRUE(dialog->ButtonHelp()->isHidden());
        EXPECT_EQ(dialog->ButtonOk()->text(), "write");
        EXPECT_EQ(dialog->ButtonBack()->text(), "Cancel");
    }
    EXPECT_FALSE(audio->CheckBoxJoliet()->isChecked());
    EXPECT_TRUE(audio->CheckBoxFinalize()->isHidden());
    EXPECT_TRUE(data->CheckBoxJoliet()->isChecked());
    EXPECT_FALSE(data->CheckBoxFinalize()->isHidden());
    EXPECT_TRUE(data->CheckBoxFinalize()->isChecked());

    // After the language setting changes, ApplyLanguage retranslates the caption and keeps the
    // list name.
    settings().SetLanguage(0);
    ApplyLanguage(audio.get());
    EXPECT_EQ(audio->windowTitle(), "Audio CD brennen [Summer]");
    EXPECT_EQ(audio->ButtonOk()->text(), "Brennen");
}

// At first the speed list holds only the maximum entry; dropping it down fills in the drive's
// speeds, a second drop-down adds no duplicates, and ChooseWriter brings it back to one entry.
TEST_F(BurnDialogs, SpeedListHoldsTheMaximumAndTheDrivesSpeedsOnceDroppedDown)
{
    Songs({"A - One"});
    auto dialog = Make(true);
    ASSERT_TRUE(Open(*dialog));
    EXPECT_EQ(Lines(dialog->ComboBoxDriveSpeed()), QStringList {"max [40x]"});
    const QStringList all {"max [40x]", "40x", "32x", "24x", "10x"};
    for (int drop = 0; drop < 2; ++drop) {
        dialog->ComboBoxDriveSpeed()->showPopup();
        dialog->ComboBoxDriveSpeed()->hidePopup();
        EXPECT_EQ(Lines(dialog->ComboBoxDriveSpeed()), all) << "drop-down " << drop + 1;
    }
    EXPECT_EQ(dialog->ComboBoxDriveSpeed()->currentIndex(), 0);
    // Choosing the writer again starts from the maximum.
    dialog->ChooseWriter();
    EXPECT_EQ(Lines(dialog->ComboBoxDriveSpeed()), QStringList {"max [40x]"});
}

// With two writers, opening selects the first one (shown by the log); activating index 1 selects
// /dev/sr1 on the SDK.
TEST_F(BurnDialogs, EveryWriterIsListedAndTheChosenOneIsRead)
{
    Songs({"A - One"});
    configure = [](test::FakeBurner &burner) {
        burner.drives = {test::FakeDrive("/dev/sr0"), test::FakeDrive("/dev/sr1")};
    };
    auto dialog = Make(true);
    ASSERT_TRUE(Open(*dialog));
    EXPECT_EQ(dialog->WriterCount(), 2);
    EXPECT_EQ(Lines(dialog->ComboBoxBurnDevices()),
        (QStringList {"/dev/sr0 (FAKE WRITER 52X)", "/dev/sr1 (FAKE WRITER 52X)"}));
    EXPECT_TRUE(log->calls.contains("Select /dev/sr0"));
    dialog->ComboBoxBurnDevices()->setCurrentIndex(1);
    emit dialog->ComboBoxBurnDevices()->activated(1);
    EXPECT_EQ(log->calls.last(), "Select /dev/sr1");
    EXPECT_EQ(dialog->Sdk().CurrentDevice(), "/dev/sr1");
}

// Without any writer, the list holds one message line, no wait window appears, and Burn starts no
// job and shows no box.
TEST_F(BurnDialogs, WithoutAWriterTheListSaysSoAndNothingCanBeBurnt)
{
    Songs({"A - One"});
    configure = [](test::FakeBurner &burner) { burner.drives.clear(); };
    for (const bool data : {false, true}) {
        auto dialog = Make(data);
        ASSERT_TRUE(Open(*dialog));
        EXPECT_EQ(Lines(dialog->ComboBoxBurnDevices()), QStringList {Msg("TXT_NoBurningDevice")});
        EXPECT_EQ(Msg("TXT_NoBurningDevice"), "No CD/DVD writer found");
        EXPECT_EQ(dialog->LabelMediumType()->text(), Msg("TXT_NoMedium"));
        EXPECT_EQ(dialog->LabelMediumStatus()->text(), "-----");
        EXPECT_FALSE(dialog->ActionBurn()->isEnabled());
        EXPECT_FALSE(dialog->ActionInfo()->isEnabled());
        EXPECT_FALSE(dialog->ButtonInfo()->isEnabled());
        EXPECT_EQ(MessageWnd().Depth(), 0) << "no disc to wait for without a writer";
        dialog->Burn();
        EXPECT_TRUE(log->jobs.empty());
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    }
}

// The failing start is reported only after show, so the test waits for the error box; the message
// joins its two parts with "\n\r".
TEST_F(BurnDialogs, ALibraryThatWillNotStartIsReportedWithTheBurnErrorMessage)
{
    Songs({"A - One"});
    configure = [](test::FakeBurner &burner) { burner.initializeFails = true; };
    auto dialog = Make(false);
    dialog->show();
    ASSERT_TRUE(test::WaitUntil([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes, QStringList {"error:Burning error (1)\n\r-> the fake library will not start"});
    EXPECT_EQ(dialog->ComboBoxBurnDevices()->count(), 0);
    EXPECT_FALSE(dialog->ActionBurn()->isEnabled());
    EXPECT_FALSE(dialog->ActionInfo()->isEnabled());
}

// Without a disc, opening shows a wait window. CancelWhen presses its cancel button once the
// window shows MSG_DeviceProperties, and it is scoped so that its timer stops before the next
// phase.
TEST_F(BurnDialogs, WithoutADiscTheDialogWaitsUntilOneComesOrTheMemberCancels)
{
    Songs({"A - One"});
    configure = [](test::FakeBurner &burner) { burner.medium = {}; };
    auto dialog = Make(false);
    {
        CancelWhen cancel([] { return MessageWnd().GetText() == Msg("MSG_DeviceProperties"); });
        ASSERT_TRUE(Open(*dialog));
        ASSERT_TRUE(test::WaitUntil([&] { return cancel.Pressed() && MessageWnd().Depth() == 0; }));
    }
    EXPECT_EQ(dialog->LabelMediumType()->text(), "No medium inserted");
    EXPECT_EQ(dialog->LabelMediumStatus()->text(), "-----");
    EXPECT_EQ(dialog->LabelMediumSize()->text(), "-----");
    EXPECT_FALSE(dialog->ActionBurn()->isEnabled());
    EXPECT_TRUE(boxes.filter("error:").isEmpty()) << boxes.join(" | ").toStdString();

    // A disc comes: the drive event reads the writer again; the disc is
    // found while the wait window stands.
    bool sawWait = false;
    // The blank CD is inserted only once a wait window is up, so sawWait shows that the disc is
    // read while the window stands.
    QTimer insert;
    QObject::connect(&insert, &QTimer::timeout, [&] {
        if (MessageWnd().Depth() > 0 && !sawWait) {
            sawWait = true;
            Burner()->medium = test::BlankCd();
        }
    });
    insert.start(5);
    dialog->DriveWatcher()->Notify();
    ASSERT_TRUE(test::WaitUntil([&] { return dialog->ActionBurn()->isEnabled(); }));
    EXPECT_TRUE(sawWait);
    EXPECT_EQ(dialog->LabelMediumType()->text(), "CD-R");
    EXPECT_EQ(dialog->LabelMediumStatus()->text(), "Empty");
}

// DeviceChanged reads the writers again: an added writer keeps index 0 and burning enabled, while
// removing all writers leaves only the no-writer line.
TEST_F(BurnDialogs, AWriterComingOrGoingIsListedAgainKeepingTheChosenOne)
{
    Songs({"A - One"});
    auto dialog = Make(true);
    ASSERT_TRUE(Open(*dialog));
    Burner()->drives.push_back(test::FakeDrive("/dev/sr1"));
    dialog->DeviceChanged();
    EXPECT_EQ(dialog->WriterCount(), 2);
    EXPECT_EQ(dialog->ComboBoxBurnDevices()->currentIndex(), 0);
    EXPECT_TRUE(dialog->ActionBurn()->isEnabled());
    Burner()->drives.clear();
    dialog->DeviceChanged();
    EXPECT_EQ(Lines(dialog->ComboBoxBurnDevices()), QStringList {Msg("TXT_NoBurningDevice")});
    EXPECT_FALSE(dialog->ActionBurn()->isEnabled());
}

// The capabilities passed to FakeDrive are ones the drive lacks, as the information test below
// also shows: without WriteTest and UnderrunProtection, simulate is disabled and burnproof is
// unchecked.
TEST_F(BurnDialogs, SimulationAndUnderrunProtectionFollowTheWriter)
{
    Songs({"A - One"});
    for (const bool capable : {true, false}) {
        configure = [capable](test::FakeBurner &burner) {
            burner.drives = {capable
                    ? test::FakeDrive("/dev/sr0")
                    : test::FakeDrive("/dev/sr0", {BurnerCapability::WriteTest, BurnerCapability::UnderrunProtection})};
        };
        auto dialog = Make(true);
        ASSERT_TRUE(Open(*dialog));
        EXPECT_EQ(dialog->CheckBoxSimulate()->isEnabled(), capable);
        EXPECT_EQ(dialog->CheckBoxBurnProof()->isChecked(), capable);
    }
}

TEST_F(BurnDialogs, InformationDialogShowsTheWritersCapabilities)
{
    Songs({"A - One"});
    configure = [](test::FakeBurner &burner) {
        burner.drives = {test::FakeDrive(
            "/dev/sr0", {BurnerCapability::ReadDvdRam, BurnerCapability::WriteDvdRam, BurnerCapability::WriteTest})};
    };
    auto dialog = Make(false);
    ASSERT_TRUE(Open(*dialog));
    int shown = 0;
    // RunDialog replaces running the information dialog, so its state can be checked
    // synchronously; every capability box is checked except the three the fake drive lacks.
    dialog->RunDialog = [&shown](QDialog &window) {
        ++shown;
        auto &info = dynamic_cast<TFormDialogBurnerInfo &>(window);
        EXPECT_EQ(info.windowTitle(), "Device info [FAKE - WRITER 52X]");
        EXPECT_TRUE(info.ButtonBack()->isHidden());
        for (int i = 0; i < BurnerCapabilityCount; ++i) {
            const auto c = BurnerCapability(i);
            const bool off = c == BurnerCapability::ReadDvdRam || c == BurnerCapability::WriteDvdRam
                || c == BurnerCapability::WriteTest;
            EXPECT_EQ(info.CapabilityBox(c)->isChecked(), !off) << info.CapabilityBox(c)->text().toStdString();
        }
        EXPECT_EQ(info.CapabilityBox(BurnerCapability::WriteTest)->text(), "Simulate");
        EXPECT_EQ(info.CapabilityBox(BurnerCapability::UnderrunProtection)->text(), "Burnproof");
        return int(QDialog::Accepted);
    };
    dialog->ButtonInfo()->click();
    EXPECT_EQ(shown, 1);
}

// For audio, Used counts seconds with 2 seconds per song: 2 * (1800 + 2) = 3604 stays under the
// 4800 limit, while 3 songs give 5406, which is over. For data, Used is SongBytes against the free
// bytes, and 1000 bytes is too little.
TEST_F(BurnDialogs, SizeBarShowsWhatTheSongsTakeAndWhenTheyNeedAnotherDisc)
{
    struct Case {
        bool data;
        int songs;
        double minutes;
        qint64 freeBytes;
        bool over;
    };
    const Case cases[] = {
        {false, 2, 30, 0, false}, // 60 minutes and gaps
        {false, 3, 30, 0, true},  // 90 minutes: a second disc
        {true, 2, 3, 100LL * 1048576, false},
        {true, 2, 3, 1000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.data ? "data, " : "audio, ") << c.songs << " songs");
        songs.Clear();
        Songs(QStringList(c.songs, QStringLiteral("A - Song")), c.minutes);
        configure = [&c](test::FakeBurner &burner) {
            // A freeBytes of 0 keeps the fake burner's default medium.
            if (c.freeBytes > 0)
                burner.medium.sizeBytes = burner.medium.freeBytes = c.freeBytes;
        };
        auto dialog = Make(c.data);
        ASSERT_TRUE(Open(*dialog));
        BurnSizeBar *bar = dialog->SizeBar();
        EXPECT_EQ(bar->size(), QSize(473, 39));
        EXPECT_EQ(bar->AudioScale(), !c.data);
        EXPECT_EQ(bar->OverCapacity(), c.over);
        if (!c.data) {
            EXPECT_DOUBLE_EQ(bar->Used(), c.songs * (c.minutes * 60 + 2));
            EXPECT_DOUBLE_EQ(bar->Limit(), 80 * 60);
        } else {
            EXPECT_DOUBLE_EQ(bar->Used(), double(static_cast<TFormDialogBurn_Data &>(*dialog).SongBytes()));
            EXPECT_DOUBLE_EQ(bar->Limit(), double(c.freeBytes));
        }
        // A non-null grab shows that the bar can paint at its fixed size.
        EXPECT_FALSE(bar->grab().isNull());
    }
}

// A kernel event message: its fields, each ended by a zero byte.
QByteArray Event(std::initializer_list<const char *> fields)
{
    // Every field, the last one included, is followed by a zero byte, as the kernel message format
    // expects.
    QByteArray message;
    for (const char *field : fields)
        message.append(field).append('\0');
    return message;
}

// Block-device events for sr0 and sr1 count as drive events; a block disk named sdb, a
// scsi_generic event even with DEVNAME=sr0, and an empty message do not.
TEST(DriveChangeWatcher, TellsEventsOfOpticalDrivesOnly)
{
    struct Case {
        QByteArray message;
        bool drive;
    };
    const Case cases[] = {
        {Event({"change@/devices/pci0000:00/ata2/host1/block/sr0", "ACTION=change", "SUBSYSTEM=block", "DEVNAME=sr0",
             "DEVTYPE=disk", "DISK_MEDIA_CHANGE=1"}),
            true},
        {Event({"add@/devices/usb1/block/sr1", "ACTION=add", "SUBSYSTEM=block", "DEVNAME=sr1", "DEVTYPE=disk"}), true},
        {Event({"add@/devices/usb1/block/sdb", "ACTION=add", "SUBSYSTEM=block", "DEVNAME=sdb", "DEVTYPE=disk"}), false},
        {Event({"change@/devices/scsi_generic/sg0", "ACTION=change", "SUBSYSTEM=scsi_generic", "DEVNAME=sr0"}), false},
        {QByteArray(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DriveChangeWatcher::IsDriveEvent(c.message), c.drive) << c.message.constData();
}

} // namespace
