// The export hub's disc exits: once the burn command is set they are
// offered, and each opens its burn dialog with the hub's songs and name; a
// disc written counts as an export, a simulated one does not.
#include "gui/burning/BurnWindowFixture.h"

#include "gui/burning/BurnCommand.h"
#include "gui/burning/FormDialogBurn_Audio.h"
#include "gui/burning/FormDialogBurn_Data.h"
#include "gui/export/FormDialogExportMP3.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>

using namespace wc;

namespace {

class BurnHook : public test::BurnWindowTest { };

TEST_F(BurnHook, TheHubsDiscExitsOpenTheBurnDialogsWithItsSongsAndName)
{
    Songs({"A - One", "B - Two", "C - Three"});
    TFormDialogExportMP3 hub;
    // MusicServerAnswers returns false, so the hub runs as if no music server replies.
    hub.MusicServerAnswers = [] { return false; };
    hub.SetList(songs);
    hub.SetName("summer");
    hub.show();
    // Until BurnCommand is set the disc exits stay hidden; after setting it, UpdateExits must run
    // before they show.
    EXPECT_FALSE(hub.Action("ActionAudioCD")->isVisible());
    // The command hands the hub's own playlist and name, and the data-disc flag, to BurnPlaylist
    // together with the fixture's factory, so the dialog burns on the fake burner.
    hub.BurnCommand = [this](TFormDialogExportMP3 &from, bool dataDisc) {
        return BurnPlaylist(&from, *from.Playlist(), from.ListName(), dataDisc, Factory());
    };
    hub.UpdateExits();
    ASSERT_TRUE(hub.Action("ActionAudioCD")->isVisible());
    ASSERT_TRUE(hub.Action("ActionDVD")->isVisible());

    // Close shuts the dialog without burning, Simulate burns with Simulate ticked, and Write burns
    // for real.
    enum class Then { Close, Simulate, Write };
    struct Case {
        const char *action;
        const char *caption;
        bool data;
        Then then;
        bool exported; // the hub closes with OK
    };
    // Only the real data write is expected to leave the hub Accepted; the caption shows "summer"
    // as "Summer".
    const Case cases[] = {
        {"ActionAudioCD", "Write to audio CD [Summer]", false, Then::Close, false},
        {"ActionDVD", "Write to data CD/DVD [Summer]", true, Then::Simulate, false},
        {"ActionDVD", "Write to data CD/DVD [Summer]", true, Then::Write, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        bool seen = false;
        // The burn dialog runs modally inside trigger(), so the checks run from a timer that polls
        // every 5 ms for the active modal widget.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<TFormDialogBurn_Global *>(QApplication::activeModalWidget());
            // The timer waits until a burn dialog is up, has listed a writer and has no wait
            // window open; seen keeps the checks to a single pass per case.
            if (!dialog || seen || dialog->ComboBoxBurnDevices()->count() == 0 || MessageWnd().Depth() > 0)
                return;
            seen = true;
            EXPECT_EQ(dialog->windowTitle(), c.caption);
            EXPECT_EQ(dialog->SongList(), hub.Playlist()) << "the hub's own list";
            EXPECT_EQ(dialog->LabelTitleCount()->text(), "3");
            EXPECT_EQ(qobject_cast<TFormDialogBurn_Data *>(dialog) != nullptr, c.data);
            EXPECT_FALSE(hub.isVisible()) << "the hub steps aside";
            // The burn finishes before click() returns, which is why the disc count can be checked
            // right after it.
            if (c.then != Then::Close) {
                dialog->CheckBoxSimulate()->setChecked(c.then == Then::Simulate);
                dialog->ButtonOk()->click();
                EXPECT_EQ(dialog->LastBurn().discs, 1);
            }
            // Rejecting ends the dialog's modal loop, so trigger() returns.
            dialog->reject();
        });
        look.start(5);
        hub.Action(c.action)->trigger();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(hub.isVisible());
        hub.reject();
        // After a real write the hub's result stays Accepted even though reject is called; Close
        // and Simulate leave it Rejected.
        EXPECT_EQ(hub.result(), c.exported ? QDialog::Accepted : QDialog::Rejected);
        hub.show();
    }
}

} // namespace
