// The my-music window follows its folder without being told, and names its
// columns in the chosen language.
#include "gui/library/FormMyMusic.h"
#include "gui/base/AppFixture.h"
#include "support/Wait.h"

#include <QHeaderView>
#include <QTreeView>

using namespace wc;

namespace {

// Uses the shared app fixture, which supplies the temporary files, `writeFile` and the
// `settings()` object the form reads.
class FormMyMusicTest : public test::AppTest { };

TEST_F(FormMyMusicTest, SongsFiledOrRemovedOutsideShowWithoutARefresh)
{
    const QString music = file("music");
    writeFile(music + "/Band - Old.mp3", "x");
    TFormMyMusic form;
    // Comparing as QDir rather than as strings lets two spellings of the same folder match, for
    // example one with a trailing slash.
    EXPECT_EQ(QDir(form.Folder()), QDir(settings().MusicDir())) << "it starts with the music folder";
    form.SetFolder(music);
    form.show();
    // `RowCount` is polled for up to 5000 ms because the form notices folder changes on its own
    // schedule, so a single immediate check would race it.
    const auto rows = [&form](int count) { return test::WaitUntil([&] { return form.RowCount() == count; }, 5000); };
    EXPECT_TRUE(rows(1));

    // No `SetFolder` or refresh call comes between writing the file and waiting, so the new row
    // can only come from the form watching its folder.
    writeFile(music + "/Band - New.mp3", "x");
    EXPECT_TRUE(rows(2)) << "a new song shows";
    QFile::remove(music + "/Band - Old.mp3");
    EXPECT_TRUE(rows(1)) << "a removed song goes";
}

TEST_F(FormMyMusicTest, ColumnsAreNamedInTheChosenLanguage)
{
    // The language is set before the form is built, so the headers must already be named in it at
    // construction, without a `Translate` call.
    settings().SetLanguage(1);
    TFormMyMusic form;
    form.show();
    QAbstractItemModel *model = form.FileListView()->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), settings().Text("TXT_MyMusicListView0"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "Date modified");
    settings().SetLanguage(0);
    // Switching the language and calling `Translate` must rename the headers of the same model;
    // the `EXPECT_NE` catches the English "Size" left behind.
    form.Translate();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), settings().Text("TXT_MyMusicListView1"));
    EXPECT_NE(model->headerData(1, Qt::Horizontal).toString(), "Size");
}

} // namespace
