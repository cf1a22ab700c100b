// The playlist view's preview: the preview player on the current line.
#include "gui/base/AppFixture.h"
#include "gui/library/StringPlayList.h"
#include "gui/players/FormDialogPreviewPlayer.h"
#include "gui/players/FormMP3Player4.h"
#include "library/PlayList.h"
#include "support/Signals.h"
#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::WaitUntil;

namespace {

class PreviewCommandTest : public test::AppTest {
protected:
    // Playable songs "Band - A.mp3", ... of `seconds` each, and a view of them.
    void loadSongs(TStringPlayList &view, const QStringList &titles, double seconds)
    {
        QByteArray lines;
        for (const QString &title : titles) {
            const QString path = file("music/Band - " + title + ".mp3");
            // Each file holds encoded audio generated from a sine tone, so the preview player has
            // real sound to decode and play for `seconds`.
            writeFile(path, test::EncodeMp3(test::Sine(440, seconds, 44100, 2, 0.3), 44100, 2, 128));
            lines += path.toUtf8() + "\r\n";
        }
        writeFile(file("list.m3u"), lines);
        view.LoadList(file("list.m3u"));
        ASSERT_EQ(view.Playlist()->Count(), titles.size());
    }

    // Runs the preview of the current line; `during` gets the dialog once it
    // shows, and must close it. False when no dialog showed.
    static bool preview(TStringPlayList &view, const std::function<void(TFormDialogPreviewPlayer &)> &during)
    {
        bool shown = false;
        QTimer poll;
        poll.setInterval(20);
        // The dialog runs modally inside `trigger()`, so this timer, served by the dialog's event
        // loop, is the only way to act while it is open.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<TFormDialogPreviewPlayer *>(QApplication::activeModalWidget());
            // `shown` makes sure `during` runs once, even if a tick is already queued when the
            // timer stops.
            if (!dialog || !dialog->isVisible() || shown)
                return;
            shown = true;
            poll.stop();
            during(*dialog);
        });
        poll.start();
        // Returns only after the dialog closes; if no dialog was shown, it returns without the
        // callback and `shown` stays false.
        view.Action("ActionBtnPlayMP3")->trigger();
        return shown;
    }

    // The entry's `Playing` flag marks the line being heard in the preview.
    static bool playing(TStringPlayList &view, int line) { return view.Playlist()->EntryAt(line)->Playing; }
};

} // namespace

TEST_F(PreviewCommandTest, PlaysTheLineMarkedAndKeepsTheCuePosition)
{
    TStringPlayList view;
    loadSongs(view, {"A", "B"}, 20.0);
    view.SetCurrentLine(1);
    view.Playlist()->SelectEntry(1)->StartPosition = 4;
    EXPECT_TRUE(preview(view, [&](TFormDialogPreviewPlayer &dialog) {
        EXPECT_EQ(dialog.FileName, file("music/Band - B.mp3"));
        EXPECT_EQ(dialog.Player()->Decks().Banner(0), dialog.Artist + " - B");
        EXPECT_TRUE(playing(view, 1)) << "marked while it plays";
        EXPECT_GE(dialog.Player()->Player().ChannelPosition(1), 4) << "from the song's start position";
        // Escape closes the dialog without reporting a cue, so the start position stays 4.
        QTest::keyClick(dialog.Player(), Qt::Key_Escape);
    }));
    EXPECT_FALSE(playing(view, 1));
    EXPECT_EQ(view.Playlist()->EntryAt(1)->StartPosition, 4) << "Escape reports no cue";
    EXPECT_EQ(view.CurrentLine(), 1);

    EXPECT_TRUE(preview(view, [&](TFormDialogPreviewPlayer &dialog) {
        dialog.Player()->Decks().SeekBy(5);
        // Seeking 5 seconds from the start of 4 and cueing reports 9, which becomes the line's new
        // start.
        dialog.Player()->Action("ActionCue")->trigger();
    }));
    EXPECT_EQ(view.Playlist()->EntryAt(1)->StartPosition, 9) << "the cue becomes the start";
    EXPECT_FALSE(playing(view, 1));
}

TEST_F(PreviewCommandTest, WithAutoplayTheNextLineFollows)
{
    TStringPlayList view;
    // Songs of 2.5 s let autoplay reach the next line well within the 8000 ms wait.
    loadSongs(view, {"A", "B", "C"}, 2.5);
    view.SetCurrentLine(0);
    EXPECT_TRUE(preview(view, [&](TFormDialogPreviewPlayer &dialog) {
        dialog.Player()->SetAutoPlay(true);
        EXPECT_TRUE(WaitUntil([&] { return playing(view, 1); }, 8000));
        EXPECT_FALSE(playing(view, 0));
        EXPECT_EQ(view.CurrentLine(), 1);
        EXPECT_EQ(dialog.FileName, file("music/Band - B.mp3"));
        QTest::keyClick(dialog.Player(), Qt::Key_Escape);
    }));
    EXPECT_FALSE(playing(view, 1));
    EXPECT_EQ(view.CurrentLine(), 1) << "the line heard last stays current";
}

TEST_F(PreviewCommandTest, ASongWhoseFileIsGoneShowsNoDialog)
{
    TStringPlayList view;
    loadSongs(view, {"A"}, 2.0);
    ASSERT_TRUE(QFile::remove(file("music/Band - A.mp3")));
    view.SetCurrentLine(0);
    // If a dialog did appear, the callback rejects it so the test cannot hang in the modal loop.
    EXPECT_FALSE(preview(view, [](TFormDialogPreviewPlayer &dialog) { dialog.reject(); }));
    EXPECT_FALSE(playing(view, 0));
}
