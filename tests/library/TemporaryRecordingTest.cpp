/*
 * Checks how recordings still under way are named. TemporaryRecordingName turns a song's filed
 * path into a hidden name in the same folder that no song list takes for an MP3.
 * IsTemporaryRecording recognises such names, FiledRecordingName turns them back, and
 * TemporaryRecordingsIn lists those left in a folder.
 */
#include "library/TemporaryRecording.h"
#include "library/SongCompleteness.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace wc;

// A recording under way never passes for a filed song, and a filed song
// never for a recording under way, whatever the song is called.
TEST(TemporaryRecording, NeverMeetsAFiledName)
{
    // Names with dots, a ".recording" part, a partial mark, no folder or a hidden folder show that
    // the mapping works on the file name alone.
    const QString filed[] = {
        "/music/Beta Band - Second Song.MP3",
        "/music/Dr. X - Y.MP3",
        "/music/A - Live.recording.MP3",
        "/music/Beta Band - Second Song (partial).MP3",
        "Bare - Name.MP3",
        "/music.d/.hidden folder/A - B.MP3",
    };
    for (const QString &file : filed) {
        const QString temporary = TemporaryRecordingName(file);
        EXPECT_TRUE(IsTemporaryRecording(temporary)) << temporary.toStdString();
        EXPECT_FALSE(IsTemporaryRecording(file)) << file.toStdString();
        EXPECT_TRUE(QFileInfo(temporary).fileName().startsWith('.')) << "hidden: " << temporary.toStdString();
        EXPECT_EQ(QFileInfo(temporary).path(), QFileInfo(file).path()) << "same folder, so filing is a rename";
        EXPECT_NE(QFileInfo(temporary).suffix().toUpper(), "MP3") << "no song list takes it for a song";
        EXPECT_EQ(FiledRecordingName(temporary), file);
        EXPECT_EQ(FiledRecordingName(file), file) << "a filed name stays as it is";
        EXPECT_FALSE(IsPartialFile(temporary)) << temporary.toStdString();
    }
    // A bare hidden ".recording", a doubled dot, a visible name, a hidden MP3 without the suffix,
    // and a file under a folder named like a recording are not recordings.
    for (const char *other :
        {"/music/.recording", "/music/..recording", "/music/A.recording", "/music/.A.MP3", "/music/.A.recording/B.MP3"})
        EXPECT_FALSE(IsTemporaryRecording(QString::fromUtf8(other))) << other;
}

TEST(TemporaryRecording, OnlyTemporaryRecordingsAreFoundInAFolder)
{
    test::TempDir dir;
    dir.write("A - B.MP3", "filed");
    dir.write(".A - B.MP3.recording", "cut short");
    dir.write(".C - D.MP3.recording", "cut short");
    dir.write("E.recording", "not hidden");
    dir.write(".F.MP3", "hidden, but no recording");
    // A folder with a recording's name is not listed; only files are.
    QDir().mkpath(dir.file(".G.MP3.recording"));
    // The two hidden recording files come back with full paths; the visible "E.recording" and the
    // hidden MP3 are left out.
    EXPECT_EQ(TemporaryRecordingsIn(dir.path()),
        QStringList({dir.file(".A - B.MP3.recording"), dir.file(".C - D.MP3.recording")}));
    // A missing folder gives an empty list.
    EXPECT_TRUE(TemporaryRecordingsIn(dir.file("missing")).isEmpty());
}
