// The export hub's disc exits: once the burn command is set they are
// offered, and each opens its burn dialog with the hub's songs and name.
#include "gui/burning/BurnWindowFixture.h"

#include "gui/burning/BurnCommand.h"
#include "gui/burning/FormDialogBurn_Audio.h"
#include "gui/burning/FormDialogBurn_Data.h"
#include "gui/export/FormDialogExportMP3.h"

#include <QAction>
#include <QApplication>

using namespace wc;

namespace {

class BurnHook : public test::BurnWindowTest { };

TEST_F(BurnHook, TheHubsDiscExitsOpenTheBurnDialogsWithItsSongsAndName)
{
    Songs({"A - One", "B - Two", "C - Three"});
    TFormDialogExportMP3 hub;
    hub.MusicServerAnswers = [] { return false; };
    hub.SetList(songs);
    hub.SetName("summer");
    hub.show();
    EXPECT_FALSE(hub.Action("ActionAudioCD")->isVisible());
    hub.BurnCommand = [this](TFormDialogExportMP3 &from, bool dataDisc) {
        BurnPlaylist(&from, *from.Playlist(), from.ListName(), dataDisc, Factory());
    };
    hub.UpdateExits();
    ASSERT_TRUE(hub.Action("ActionAudioCD")->isVisible());
    ASSERT_TRUE(hub.Action("ActionDVD")->isVisible());

    struct Case {
        const char *action;
        const char *caption;
        bool data;
    };
    const Case cases[] = {
        {"ActionAudioCD", "Write to audio CD [Summer]", false},
        {"ActionDVD", "Write to data CD/DVD [Summer]", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        bool seen = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<TFormDialogBurn_Global *>(QApplication::activeModalWidget());
            if (!dialog || seen || dialog->ComboBoxBurnDevices()->count() == 0 || MessageWnd().Depth() > 0)
                return;
            seen = true;
            EXPECT_EQ(dialog->windowTitle(), c.caption);
            EXPECT_EQ(dialog->SongList(), hub.Playlist()) << "the hub's own list";
            EXPECT_EQ(dialog->LabelTitleCount()->text(), "3");
            EXPECT_EQ(qobject_cast<TFormDialogBurn_Data *>(dialog) != nullptr, c.data);
            EXPECT_FALSE(hub.isVisible()) << "the hub steps aside";
            dialog->reject();
        });
        look.start(5);
        hub.Action(c.action)->trigger();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(hub.isVisible());
    }
}

} // namespace
