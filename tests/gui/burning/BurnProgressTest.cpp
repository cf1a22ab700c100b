// Burning from the dialogs: the member's choices reach the burner, the
// wait window shows the progress and its cancel aborts the burn, failures
// are shown with the burn error message, and a data disc burnt through the
// dialog onto an image file holds the songs.
#include "gui/burning/BurnWindowFixture.h"

#include "gui/burning/DropDownComboBox.h"
#include "gui/burning/FormDialogBurn_Audio.h"
#include "gui/burning/FormDialogBurn_Data.h"
#include "gui/burning/ImageDriveBurner.h"

#include <QAction>
#include <QCheckBox>
#include <QProcess>

using namespace wc;
using wc::test::CancelWhen;

namespace {

class BurnFromDialog : public test::BurnWindowTest {
protected:
    // Gauge positions and texts of the wait window while anything runs.
    struct Watch {
        // A Watch records only while it lives, from its construction on.
        Watch()
        {
            // The timer sees a new window's gauge start again; the signals
            // see every text and position as it is shown, however briefly it
            // stands on a busy machine.
            QObject::connect(&timer, &QTimer::timeout, [this] {
                // Depth is above zero only while a wait window stands, so the timer samples
                // positions only then.
                if (MessageWnd().Depth() > 0)
                    AddPosition(MessageWnd().GetPosition(-1));
            });
            timer.start(2);
            QObject::connect(
                &MessageWnd(), &TMessageWnd::positionShown, &timer, [this](int value) { AddPosition(value); });
            QObject::connect(&MessageWnd(), &TMessageWnd::textShown, &timer, [this](const QString &text) {
                if (!texts.contains(text))
                    texts << text;
            });
        }
        void AddPosition(int position)
        {
            // Repeats in a row are dropped: shown positions 0, 0, 5, 5, 20 are stored as 0, 5, 20,
            // so a return to 0 marks a new gauge.
            if (gauge.isEmpty() || gauge.last() != position)
                gauge << position;
        }
        QTimer timer;
        QList<int> gauge;
        QStringList texts;
    };
};

TEST_F(BurnFromDialog, TheChoicesOfTheDialogReachTheBurner)
{
    // Two songs of half a second whose list entries each claim three minutes.
    Songs({"A - One", "B - Two"}, 3, 0.5);
    struct Case {
        bool data;
        bool simulate;
        bool eject;
        bool finalize;
        bool automatic; // audio
        int speedLine;
        int speed; // kB/s the job gets; -1: chosen by measuring
    };
    // speedLine is the row picked in the speed box, speed the kB/s the job must carry; in the last
    // case automatic speed is on, so only a positive speed is required.
    const Case cases[] = {
        {true, false, true, true, false, 0, 0},
        {true, true, false, false, false, 2, 5645},
        {false, true, true, true, false, 3, 4234},
        {false, false, true, true, true, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.data ? "data" : "audio") << ", speed line " << c.speedLine);
        // Cleared so the case sees only the job its own dialog starts.
        log->jobs.clear();
        std::unique_ptr<TFormDialogBurn_Global> dialog;
        if (c.data)
            dialog = std::make_unique<TFormDialogBurn_Data>(nullptr, Factory());
        else
            dialog = std::make_unique<TFormDialogBurn_Audio>(nullptr, Factory());
        dialog->SetSongList(&songs);
        dialog->SetListName("Summer");
        ASSERT_TRUE(Open(*dialog));
        if (!c.data)
            static_cast<TFormDialogBurn_Audio &>(*dialog).CheckBoxAutoSpeed()->setChecked(c.automatic);
        // The speed box is disabled only on an audio dialog with automatic speed ticked.
        EXPECT_EQ(dialog->ComboBoxDriveSpeed()->isEnabled(), c.data || !c.automatic);
        dialog->CheckBoxSimulate()->setChecked(c.simulate);
        dialog->CheckBoxEject()->setChecked(c.eject);
        dialog->CheckBoxFinalize()->setChecked(c.finalize);
        dialog->ComboBoxDriveSpeed()->showPopup();
        dialog->ComboBoxDriveSpeed()->hidePopup();
        dialog->ComboBoxDriveSpeed()->setCurrentIndex(c.speedLine);
        dialog->ButtonOk()->click();
        ASSERT_EQ(log->jobs.size(), 1u);
        const BurnJob &job = log->jobs.front();
        EXPECT_EQ(job.kind, c.data ? BurnKind::Data : BurnKind::Audio);
        EXPECT_EQ(job.simulate, c.simulate);
        EXPECT_EQ(job.eject, c.eject);
        // Audio jobs are finalized whatever the Finalize box says.
        EXPECT_EQ(job.finalize, c.data ? c.finalize : true);
        EXPECT_TRUE(job.joliet || !c.data);
        EXPECT_TRUE(job.underrunProtection);
        if (c.speed >= 0) {
            EXPECT_EQ(job.speedKBps, c.speed);
        } else {
            EXPECT_GT(job.speedKBps, 0);
        }
        EXPECT_EQ(c.data ? job.files.size() : job.tracks.size(), 2u);
        if (c.data) {
            EXPECT_EQ(job.volumeLabel, "Summer");
        } else {
            EXPECT_FALSE(job.cdText.isEmpty()) << "titles and artists on the disc";
        }
        EXPECT_TRUE(dialog->BurnDone());
        EXPECT_EQ(dialog->LastBurn().discs, 1);
        // A disc really burnt is not burnt again until it is read again.
        EXPECT_EQ(dialog->ActionBurn()->isEnabled(), c.simulate);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
        EXPECT_EQ(MessageWnd().Depth(), 0);
    }
}

TEST_F(BurnFromDialog, TheWaitWindowShowsTheProgressAndItsCancelAbortsTheBurn)
{
    Songs({"A - One", "B - Two"});
    // Forty polls keep the burn running long enough for the cancel to catch the gauge at 20 or
    // more.
    configure = [](test::FakeBurner &burner) { burner.polls = 40; };
    TFormDialogBurn_Data dialog(nullptr, Factory());
    dialog.SetSongList(&songs);
    ASSERT_TRUE(Open(dialog));
    Watch watch;
    // CancelWhen presses the wait window's cancel once the gauge has reached 20 and a job has been
    // started.
    CancelWhen cancel([&] { return !watch.gauge.isEmpty() && watch.gauge.last() >= 20 && !log->jobs.empty(); });
    dialog.ButtonOk()->click();
    EXPECT_TRUE(cancel.Pressed());
    EXPECT_TRUE(log->calls.contains("Cancel"));
    EXPECT_TRUE(dialog.LastBurn().cancelled);
    EXPECT_EQ(dialog.LastBurn().discs, 0);
    EXPECT_FALSE(dialog.BurnDone());
    EXPECT_TRUE(watch.texts.contains(Msg("MSG_AddFiles")));
    EXPECT_TRUE(watch.texts.contains(Msg("MSG_StartBurn")));
    EXPECT_TRUE(watch.texts.contains(Msg("MSG_StopBurn")));
    // The search starts at index 1 for the gauge's restart at 0, the burn's own window: for 0, 40,
    // 0, 10, 30 it checks 0, 10, 30.
    EXPECT_TRUE(std::is_sorted(watch.gauge.begin() + watch.gauge.indexOf(0, 1), watch.gauge.end()))
        << "the burn's gauge only rises";
    // A cancel shows no error box, whatever else it may show.
    EXPECT_TRUE(boxes.filter("error:").isEmpty()) << "a cancel is no failure: " << boxes.join(" | ").toStdString();
    EXPECT_EQ(MessageWnd().Depth(), 0);
    EXPECT_TRUE(dialog.ActionBurn()->isEnabled()) << "the disc is still empty";

    // Without a cancel the burn runs to its end with the gauge at 100.
    Watch again;
    dialog.ButtonOk()->click();
    EXPECT_TRUE(dialog.BurnDone());
    EXPECT_EQ(again.gauge.last(), 100);
}

TEST_F(BurnFromDialog, FailuresAreShownWithTheBurnErrorMessage)
{
    Songs({"A - One"});
    struct Case {
        std::function<void(test::FakeBurner &)> configure;
        QString box;
    };
    // Both failures give exactly one error box holding the burn error message followed by the
    // burner's own text.
    const Case cases[] = {
        {[](test::FakeBurner &b) { b.burnFails = true; }, "error:Burning error (6)\n\r-> write error"},
        {[](test::FakeBurner &b) { b.startFails = true; },
            "error:Burning error (6)\n\r-> the fake drive will not start"},
    };
    for (const Case &c : cases) {
        boxes.clear();
        configure = c.configure;
        TFormDialogBurn_Data dialog(nullptr, Factory());
        dialog.SetSongList(&songs);
        ASSERT_TRUE(Open(dialog));
        dialog.ButtonOk()->click();
        EXPECT_EQ(boxes, QStringList {c.box});
        EXPECT_FALSE(dialog.BurnDone());
        EXPECT_EQ(MessageWnd().Depth(), 0);
    }
}

TEST_F(BurnFromDialog, ADataDiscBurntOntoAnImageHoldsTheSongs)
{
    Songs({"A - One", "B - Two", "C - Three"}, 3, 2);
    const QString image = file("disc.iso");
    // This dialog's factory yields an ImageDriveBurner writing to disc.iso instead of the fake
    // burner.
    TFormDialogBurn_Data dialog(nullptr, [image] { return std::make_unique<test::ImageDriveBurner>(image); });
    dialog.SetSongList(&songs);
    dialog.SetListName("Summer");
    ASSERT_TRUE(Open(dialog));
    // The image pseudo-drive is the only writer.
    ASSERT_EQ(dialog.WriterCount(), 1);
    // An image file not yet written reads as an empty medium.
    EXPECT_EQ(dialog.LabelMediumStatus()->text(), "Empty");
    ASSERT_TRUE(dialog.ActionBurn()->isEnabled());
    dialog.ButtonOk()->click();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    ASSERT_TRUE(dialog.BurnDone());
    dialog.reject();

    // Read back as a reader of the disc sees it: the names and the bytes.
    const QString out = file("read back");
    QProcess xorriso;
    // xorriso extracts the image's root into the folder out; the wait is capped at 60 s.
    xorriso.start("xorriso", {"-osirrox", "on", "-indev", image, "-extract", "/", out});
    ASSERT_TRUE(xorriso.waitForFinished(60000) && xorriso.exitCode() == 0) << xorriso.readAll().toStdString();
    const QStringList names = FilesBelow(out);
    ASSERT_EQ(names, (QStringList {"A - One.mp3", "B - Two.mp3", "C - Three.mp3"}));
    for (int i = 0; i < songs.Count(); ++i) {
        const TPlayListType *song = songs.EntryAt(i);
        // Each extracted name is compared with the song at the same index, so the names must come
        // back in list order.
        EXPECT_EQ(test::TempDir::read(out + '/' + names[i]), test::TempDir::read(song->Path + song->FileName))
            << names[i].toStdString();
    }
}

} // namespace
