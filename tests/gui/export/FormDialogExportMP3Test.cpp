// The export hub: its list and name, the exits it offers, the windows each
// exit runs with the hub's songs, and the playlist view's export command.
#include "gui/export/FormDialogExportMP3.h"
#include "gui/export/ExportWindowFixture.h"

#include "export/DeviceSync.h"
#include "export/RemovableDriveModel.h"
#include "gui/export/ExportCommand.h"
#include "gui/export/FormDialogExportCopy.h"
#include "gui/export/FormDialogExportItunes.h"
#include "gui/export/FormDialogExportSync.h"
#include "gui/export/FormDialogSelectUSB.h"
#include "gui/library/StringPlayList.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

using namespace wc;

namespace {

// Tests the export hub TFormDialogExportMP3: what SetList and SetName carry into it, which exits
// it shows, and how it runs the window behind each exit. The fixture adds only Paths, which
// flattens a TPlayList into full file paths so that two lists are compared by content and order
// rather than by identity. Each hub takes callbacks (MusicServerAnswers, BurnCommand, RunDialog)
// in place of the server probe, the burning windows and the modal runs of child windows, so each
// test decides what they return. The last test goes in through the playlist view's ExportCommand
// and reaches the modal hub from a polling timer.
class ExportHubTest : public test::ExportWindowTest {
protected:
    // Path and FileName are joined as they stand, with no separator added between them.
    static QStringList Paths(const TPlayList &list)
    {
        QStringList paths;
        for (int i = 0; i < list.Count(); ++i)
            paths << list.EntryAt(i)->Path + list.EntryAt(i)->FileName;
        return paths;
    }
};

// A list file named "summer hits.2024.M3U" loses everything from its first dot, so the list name
// is "summer hits" and the hub shows it capitalised as "Summer Hits".
TEST_F(ExportHubTest, TakesTheSongsAndNameAndOffersTheExitsThatCanBeTaken)
{
    TPlayList songs;
    Songs(songs, {"A - One", "B - Two"});
    const QString listFile = m_dir.file("summer hits.2024.M3U");
    // The paths are joined with CRLF; the ASSERT below stops the test if loading through
    // SetFileName did not give both songs back.
    writeFile(listFile, Paths(songs).join("\r\n").toUtf8());
    TPlayList source;
    source.SetFileName(listFile);
    ASSERT_EQ(source.Count(), 2);
    TFormDialogExportMP3 hub;
    // The probe answers false, so the iTunes exit must stay hidden, and no real server is asked.
    hub.MusicServerAnswers = [] { return false; };
    // Before SetList the hub holds no songs, so the USB action starts disabled.
    EXPECT_FALSE(hub.Action("ActionUSB")->isEnabled()) << "no songs yet";
    hub.SetList(source);
    EXPECT_EQ(Paths(*hub.Playlist()), Paths(source));
    EXPECT_EQ(hub.StringPlayList()->ListName(), "summer hits");
    EXPECT_EQ(hub.ListName(), "Summer Hits");
    // MenuSet and ButtonSet are compared as exact values, so any change to what the hub's list
    // offers must update these expectations.
    EXPECT_EQ(hub.StringPlayList()->MenuSet(), 507920u);
    EXPECT_EQ(hub.StringPlayList()->ButtonSet(), 262u);
    EXPECT_EQ(hub.StringPlayList()->CurrentLine(), 0);

    // The visibility checks come after show(), because hidden widgets never report isVisible() as
    // true.
    hub.show();
    EXPECT_TRUE(hub.Action("ActionUSB")->isEnabled());
    EXPECT_TRUE(hub.Button("ButtonFile")->isVisible());
    EXPECT_FALSE(hub.Button("ButtoniTunes")->isVisible()) << "no music server answers";
    EXPECT_FALSE(hub.Button("ButtonAudioCD")->isVisible()) << "no burning windows yet";
    EXPECT_FALSE(hub.Button("ButtonDataCD")->isVisible());
    // Once a burn hook is set, UpdateExits re-evaluates the exits and both CD buttons appear.
    hub.BurnCommand = [](TFormDialogExportMP3 &, bool) { return false; };
    hub.UpdateExits();
    EXPECT_TRUE(hub.Button("ButtonAudioCD")->isVisible());
    EXPECT_TRUE(hub.Button("ButtonDataCD")->isVisible());

    // A second hub that never gets songs: its iTunes button shows because the probe answers true,
    // but the action stays disabled.
    TFormDialogExportMP3 withServer;
    withServer.MusicServerAnswers = [] { return true; };
    withServer.show();
    EXPECT_TRUE(withServer.Button("ButtoniTunes")->isVisible());
    EXPECT_FALSE(withServer.Action("ActionItunes")->isEnabled()) << "no songs";

    // The Part's texts, in the member's language, each control with a key.
    settings().SetLanguage(1);
    // Language 1 gives the English captions checked below; ApplyLanguage puts them into the hub
    // that already exists.
    ApplyLanguage(&hub);
    EXPECT_EQ(hub.windowTitle(), "Export Music");
    const QStringList captions {"MP3-Player", "Audio", "MP3 CD", "Copy", "ITunes", "Cancel"};
    QStringList shown, keys;
    // For each button this collects the caption with its '&' removed, and the lower-cased letter
    // after the first '&' as its shortcut key.
    for (const char *name :
        {"BitBtnOk", "ButtonAudioCD", "ButtonDataCD", "ButtonFile", "ButtoniTunes", "BitBtnCancel"}) {
        shown << QString(hub.Button(name)->text()).remove('&');
        keys << hub.Button(name)->text().section('&', 1).left(1).toLower();
    }
    EXPECT_EQ(shown, captions);
    // Six keys left after removing duplicates means no two buttons share a shortcut; on failure
    // the keys are printed.
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 6) << keys.join(',').toStdString();
    EXPECT_EQ(hub.Button("ButtonFile")->toolTip(), "Copy files");
}

// Each exit runs its window with the hub's songs and name; the hub closes
// with OK once something left the library.
TEST_F(ExportHubTest, EachExitRunsItsWindowWithTheHubsSongs)
{
    TPlayList source;
    Songs(source, {"A - One", "B - Two"});
    TFormDialogExportMP3 hub;
    hub.SetList(source);
    hub.SetName("road trip");
    const QString media = Folder("media");
    const QString player = Folder("media/PLAYER");
    QStringList ran;
    int result = QDialog::Rejected;
    // Every child window's modal run lands here. The callback records the window's object name,
    // checks what the window was given, and returns `result`, which the test changes later. The
    // USB picker alone is answered Accepted, after its drive model has been pointed at the test
    // folder.
    hub.RunDialog = [&](QDialog &dialog) {
        ran << dialog.objectName();
        if (auto *copy = qobject_cast<TFormDialogExportCopy *>(&dialog)) {
            EXPECT_EQ(copy->EditPlaylistname()->text(), "Road Trip");
            EXPECT_TRUE(copy->ActionOK()->isEnabled());
        } else if (auto *handOver = qobject_cast<TFormDialogExportItunes *>(&dialog)) {
            EXPECT_EQ(handOver->Options().playlistName, "Road Trip");
            EXPECT_EQ(handOver->Options().album, "Road Trip");
        } else if (auto *picker = qobject_cast<TFormDialogSelectUSB *>(&dialog)) {
            // The drive model sees one mounted volume, the PLAYER folder under media, so after
            // Refresh that drive is the one chosen, and the sync window opens on it.
            picker->Drives().MediaFolders = {media};
            picker->Drives().MountedVolumes = [player] {
                return QList<RemovableDrive> {{player, "PLAYER", 1 << 30, 1 << 29}};
            };
            picker->Refresh();
            return int(QDialog::Accepted);
        } else if (auto *sync = qobject_cast<TFormDialogExportSync *>(&dialog)) {
            EXPECT_EQ(sync->Sync().Root().Path(), player);
            // ReadDevice(false) reads the folder at once; the hub's list then shows under its
            // display name with LibraryMarker appended.
            sync->ReadDevice(false);
            EXPECT_EQ(sync->Sync().Lists().Name(0), QString("Road Trip") + DeviceSync::LibraryMarker);
            EXPECT_EQ(Paths(sync->Sync().Songs()), Paths(source));
        }
        return result;
    };
    // Three triggers give four windows, because the USB exit runs the picker first and then the
    // sync window.
    hub.Action("ActionUSB")->trigger();
    hub.Action("ActionItunes")->trigger();
    hub.Action("ActionFile")->trigger();
    EXPECT_EQ(ran,
        (QStringList {
            "FormDialogSelectUSB", "FormDialogExportSync", "FormDialogExportItunes", "FormDialogExportCopy"}));
    // Every window except the picker answered Rejected, so nothing counts as exported and reject()
    // leaves the result Rejected.
    EXPECT_FALSE(hub.Exported());
    hub.reject();
    EXPECT_EQ(hub.result(), QDialog::Rejected);

    // Once a run answers Accepted, Exported() becomes true, and even reject() ends the hub with
    // Accepted, so the caller still learns of the export.
    result = QDialog::Accepted; // the copy was made
    hub.Action("ActionFile")->trigger();
    EXPECT_TRUE(hub.Exported());
    hub.reject();
    EXPECT_EQ(hub.result(), QDialog::Accepted);
}

// The view's command opens the hub modally with all songs or the selected
// ones, puts the view back as it was, and tells the main window after an
// export.
TEST_F(ExportHubTest, ThePlaylistViewsExportCommandOpensTheHub)
{
    TStringPlayList view;
    Songs(*view.Playlist(), {"A - One", "B - Two", "C - Three", "D - Four"});
    // The songs went straight into the playlist, so OnClear is emitted by hand to make the view
    // take them up.
    emit view.Playlist()->OnClear();
    view.SetListName("mixed");
    // The command hands the view and the selected-only flag to ExportFromView; the export actions
    // are expected to be offered once this hook and the transport button set are in place.
    view.ExportCommand = [](TStringPlayList &songs, bool selectedOnly) { ExportFromView(songs, selectedOnly); };
    view.SetButtonSet(1u << TStringPlayList::bbTransport);
    ASSERT_TRUE(view.Action("ActionBtnExportAll")->isVisible()) << "offered once set";
    // Code and argument of each main-window notification are collected in pairs, so each case can
    // check exactly what was sent.
    QList<int> notified;
    QObject::connect(&settings(), &TZephraSettings::MainWindowNotification,
        [&](int code, int argument) { notified << code << argument; });

    struct Case {
        const char *action;
        QStringList songs;
        bool exported;
    } cases[] = {
        {"ActionBtnExportAll", {"One", "Two", "Three", "Four"}, false},
        {"ActionBtnExportSelected", {"Two", "Four"}, true},
    };
    for (const Case &c : cases) {
        // Each case starts from the same selection and puts the current line on 3 without touching
        // the selection, so the test can check that both come back afterwards.
        view.SelectLines({1, 3});
        view.ListBox()->selectionModel()->setCurrentIndex(view.ViewIndex(3), QItemSelectionModel::NoUpdate);
        ASSERT_EQ(view.CurrentLine(), 3);
        QStringList seen;
        QString name;
        // Once the hub is up (the wait window of its list comes before).
        QTimer poll;
        // The hub is modal, so trigger() below returns only after it closes. The timer keeps
        // ticking inside that modal loop: it skips ticks until the hub is visible and no wait
        // window is on top. It then records the songs and the name, answers the copy, and presses
        // Cancel.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *hub = qobject_cast<TFormDialogExportMP3 *>(QApplication::activeModalWidget());
            if (!hub || !hub->isVisible() || MessageWnd().TopWindow())
                return;
            poll.stop();
            for (int i = 0; i < hub->Playlist()->Count(); ++i)
                seen << hub->Playlist()->EntryAt(i)->Title;
            name = hub->ListName();
            hub->RunDialog = [&](QDialog &) { return int(c.exported ? QDialog::Accepted : QDialog::Rejected); };
            hub->Action("ActionFile")->trigger();
            // After an Accepted copy, Cancel still closes the hub with Accepted, and that is what
            // leads to the notification.
            hub->Button("BitBtnCancel")->click();
        });
        poll.start(5);
        notified.clear();
        view.Action(c.action)->trigger();
        EXPECT_EQ(seen, c.songs) << c.action;
        EXPECT_EQ(name, "Mixed");
        EXPECT_EQ(view.SelectedLines(), (QList<int> {1, 3})) << "the view is as it was";
        EXPECT_EQ(view.CurrentLine(), 3);
        // An export sends NotifyExportDone with argument 1; a run with no export sends nothing at
        // all.
        EXPECT_EQ(notified, c.exported ? (QList<int> {NotifyExportDone, 1}) : QList<int> {}) << c.action;
    }
}

} // namespace
