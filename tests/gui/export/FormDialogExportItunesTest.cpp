// The hand-over to the music server: a real server (mpd) on loopback takes
// the songs into a playlist; without a server one message and no change.
#include "gui/export/FormDialogExportItunes.h"
#include "gui/export/ExportWindowFixture.h"

#include "export/MusicServer.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

using namespace wc;

namespace {

class ExportItunesTest : public test::ExportWindowTest {
protected:
    void TearDown() override
    {
        // Both variables are removed so the next test reaches no server left from this one.
        qunsetenv("MPD_HOST");
        qunsetenv("MPD_PORT");
        test::ExportWindowTest::TearDown();
    }
};

TEST_F(ExportItunesTest, HandsTheSongsToTheServersPlaylist)
{
    test::MusicServer server;
    // The server's log is printed if it does not answer.
    ASSERT_TRUE(server.Answers()) << server.Log().toStdString();
    // MPD_HOST is set to the server's socket, so the dialog reaches it there.
    qputenv("MPD_HOST", server.Socket().toUtf8());
    TPlayList songs;
    Songs(songs, {"A - One", "B - Two"});
    TFormDialogExportItunes dialog;
    dialog.SetPlaylist(&songs);
    dialog.SetName("Road Trip");
    // Empty playlist is ticked from the start, the album field is off until its box is ticked.
    EXPECT_TRUE(dialog.CheckBoxEmptyPlaylist()->isChecked());
    EXPECT_FALSE(dialog.EditAlbumname()->isEnabled());
    dialog.CheckBoxAlbumname()->setChecked(true);
    EXPECT_TRUE(dialog.EditAlbumname()->isEnabled());
    // Playlist only: the album box is off, its tick still holds.
    dialog.CheckBoxNoCopy()->setChecked(true);
    EXPECT_FALSE(dialog.CheckBoxAlbumname()->isEnabled());
    EXPECT_TRUE(dialog.Options().setAlbum);
    dialog.CheckBoxNoCopy()->setChecked(false);

    dialog.ActionOK()->trigger();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Result().ok) << dialog.Result().error.toStdString();
    EXPECT_EQ(dialog.Result().count, 2);
    const QByteArray stored = server.PlaylistFile("Road Trip");
    // Two lines in the stored playlist, one per song handed over.
    EXPECT_EQ(stored.count('\n'), 2) << stored.toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(ExportItunesTest, WithoutAServerOneMessageAndTheWindowCloses)
{
    qputenv("MPD_HOST", "127.0.0.1");
    // Nothing listens on port 1, so the connection fails at once.
    qputenv("MPD_PORT", "1"); // nothing listens there
    TPlayList songs;
    Songs(songs, {"A - One"});
    TFormDialogExportItunes dialog;
    dialog.SetPlaylist(&songs);
    dialog.SetName("List");
    dialog.ActionOK()->trigger();
    EXPECT_FALSE(dialog.Result().ok);
    ASSERT_EQ(boxes.size(), 1);
    // The box starts with the iTunes error message; more text may follow it.
    EXPECT_TRUE(boxes.first().startsWith("error:" + Msg("MSG_ErrorIniTunes"))) << boxes.first().toStdString();
    // The window closes with Accepted even though nothing was handed over.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result().copied, 0);
}

} // namespace
