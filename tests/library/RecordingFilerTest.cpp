#include "library/RecordingFiler.h"
#include "config/SettingsFixture.h"
#include "library/Mp3Fixture.h"
#include "library/PlayList.h"
#include "library/TemporaryRecording.h"
#include "metadata/ID3v2.h"
#include "metadata/MPEGaudio.h"
#include "support/TempDir.h"

#include <QDate>
#include <QDir>

#include <gtest/gtest.h>

using namespace wc;
using Outcome = RecordingFiler::Outcome;

namespace {

class Filing : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.writeProgramFile("Wavecatchery.Ini",
            QStringLiteral("[PATHES]\nMusic=%1\nPlayLists=%2\n[RECORDER]\nMinDuration=10\n")
                .arg(music(), fixture.home("Playlists"))
                .toUtf8());
        settings = fixture.load();
        InstallSettings(settings.get());
        filer.Prepare(QDate(2026, 12, 13));
    }
    void TearDown() override { InstallSettings(nullptr); }

    QString music() const { return fixture.home("Music"); }
    QString whole() const { return music() + "/Band - Song.MP3"; }
    QString recorded(double seconds) const { return test::WriteMp3(whole(), seconds); }
    QStringList listed() const
    {
        TPlayList list;
        list.LoadFromFile(filer.PlaylistPath());
        QStringList files;
        for (int i = 0; i < list.Count(); ++i) {
            list.SelectEntry(i);
            files << QFileInfo(list.FullPath()).fileName();
        }
        return files;
    }

    test::SettingsFixture fixture;
    std::unique_ptr<TZephraSettings> settings;
    RecordingFiler filer;
};

} // namespace

// A partial recording never takes the wished name: it is kept aside, marked,
// and the longer of two stays.
TEST_F(Filing, APartialRecordingIsKeptAsideAndMarked)
{
    const QString partial = PartialFileName(whole());
    EXPECT_EQ(PartialWord(), "partial") << "no language table here";
    EXPECT_EQ(QFileInfo(partial).fileName(), "Band - Song (partial).MP3");

    RecordingFiler::Result result = filer.File(recorded(30), Completeness::TunedInLate);
    EXPECT_EQ(result.outcome, Outcome::KeptPartial);
    EXPECT_EQ(result.file, partial);
    EXPECT_FALSE(QFile::exists(whole())) << "the wish stays open";
    EXPECT_EQ(listed(), QStringList {QFileInfo(partial).fileName()});
    TID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(partial));
    EXPECT_EQ(tag.Comment(), "partial: tuned in late");
    EXPECT_EQ(PartialReasonOf(tag.Comment()), "tuned in late");

    result = filer.File(recorded(20), Completeness::Dropped);
    EXPECT_EQ(result.outcome, Outcome::ShorterPartial);
    EXPECT_FALSE(QFile::exists(whole()));
    EXPECT_EQ(listed(), QStringList {QFileInfo(partial).fileName()});

    result = filer.File(recorded(40), Completeness::Dropped);
    EXPECT_EQ(result.outcome, Outcome::KeptPartial);
    EXPECT_EQ(result.replacedPartial, partial) << "the longer one takes the place";
    EXPECT_EQ(listed(), QStringList {QFileInfo(partial).fileName()});

    result = filer.File(recorded(5), Completeness::Stopped);
    EXPECT_EQ(result.outcome, Outcome::ShorterPartial);
}

// A recording whose filed name cannot be given (the file system refuses the
// rename) is left under its own name, and the partial recording kept before
// stays with its entry until a longer one has actually taken its place.
TEST_F(Filing, APartialRecordingThatCannotBeRenamedLosesNothing)
{
    const QString partial = PartialFileName(whole());
    const QString recording = TemporaryRecordingName(whole());
    const auto rename = filer.Rename;
    QStringList renames;
    const auto refuse = [&renames](const QString &, const QString &to, bool replace) {
        renames << QFileInfo(to).fileName() + (replace ? " (replace)" : "");
        return false;
    };
    filer.Rename = refuse;

    // Nothing kept before: nothing listed, the recording left alone.
    test::WriteMp3(recording, 30);
    RecordingFiler::Result result = filer.File(recording, Completeness::TunedInLate);
    EXPECT_EQ(result.outcome, Outcome::Refused);
    EXPECT_EQ(result.file, recording);
    EXPECT_TRUE(QFile::exists(recording));
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_TRUE(listed().isEmpty());

    filer.Rename = rename;
    ASSERT_EQ(filer.File(recording, Completeness::TunedInLate).outcome, Outcome::KeptPartial);
    ASSERT_EQ(listed(), QStringList {QFileInfo(partial).fileName()});

    // A longer one that cannot take the kept one's place.
    filer.Rename = refuse;
    test::WriteMp3(recording, 40);
    result = filer.File(recording, Completeness::Dropped);
    EXPECT_EQ(result.outcome, Outcome::Refused);
    EXPECT_TRUE(result.replacedPartial.isEmpty()) << "nothing was replaced";
    EXPECT_TRUE(QFile::exists(recording));
    EXPECT_EQ(listed(), QStringList {QFileInfo(partial).fileName()});
    TMPEGaudio &analyser = MPEGAnalyser();
    ASSERT_TRUE(QFile::exists(partial));
    analyser.LoadFromFile(partial);
    EXPECT_NEAR(analyser.Duration(), 30, 1) << "the kept one is still the first";
    TID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(partial));
    EXPECT_EQ(tag.Comment(), "partial: tuned in late");
    EXPECT_EQ(renames, QStringList({"Band - Song (partial).MP3", "Band - Song (partial).MP3 (replace)"}));

    // Once it can, the longer one takes the place, in one step.
    filer.Rename = rename;
    result = filer.File(recording, Completeness::Dropped);
    EXPECT_EQ(result.outcome, Outcome::KeptPartial);
    EXPECT_EQ(result.replacedPartial, partial);
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_EQ(listed(), QStringList {QFileInfo(partial).fileName()});
    analyser.LoadFromFile(partial);
    EXPECT_NEAR(analyser.Duration(), 40, 1);
    ASSERT_TRUE(tag.LoadFromFile(partial));
    EXPECT_EQ(tag.Comment(), "partial: dropped");
}

// The whole recording takes the wished name, and the partial one goes with
// its entry.
TEST_F(Filing, AWholeRecordingReplacesThePartialOne)
{
    filer.File(recorded(30), Completeness::TunedInLate);
    const QString partial = PartialFileName(whole());
    ASSERT_TRUE(QFile::exists(partial));
    const RecordingFiler::Result result = filer.File(recorded(200), Completeness::Whole);
    EXPECT_EQ(result.outcome, Outcome::Kept);
    EXPECT_EQ(result.replacedPartial, partial);
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_TRUE(QFile::exists(whole()));
    EXPECT_EQ(listed(), QStringList {"Band - Song.MP3"});

    // A partial recording that is too short is deleted like any other.
    const QString other = test::WriteMp3(music() + "/Band - Other.MP3", 4);
    EXPECT_EQ(filer.File(other, Completeness::Dropped).outcome, Outcome::TooShort);
    EXPECT_FALSE(QFile::exists(PartialFileName(other)));
    EXPECT_EQ(listed(), QStringList {"Band - Song.MP3"});
}

// The playlist view tells partial songs by their comment, whatever else the
// member wrote there.
TEST_F(Filing, ThePartialReasonIsReadFromTheComment)
{
    const struct {
        const char *comment;
        const char *reason; // nullptr: not partial
    } cases[] = {
        {"partial: tuned in late", "tuned in late"},
        {"Partial: dropped", "dropped"},
        {"partial:", ""},
        {"partially good", nullptr},
        {"my favourite", nullptr},
        {"", nullptr},
        {" partial: stopped", nullptr},
    };
    for (const auto &c : cases) {
        const QString reason = PartialReasonOf(QString::fromUtf8(c.comment));
        EXPECT_EQ(reason.isNull(), c.reason == nullptr) << c.comment;
        if (c.reason) {
            EXPECT_EQ(reason, QString::fromUtf8(c.reason)) << c.comment;
        }
    }
}

// A recording is written under its temporary name and takes the name it is
// filed under only at filing; nothing of it stays under the temporary name.
TEST_F(Filing, ARecordingTakesItsNameOnlyWhenFiled)
{
    const QString partial = PartialFileName(whole());
    const struct {
        double seconds;
        Completeness completeness;
        Outcome outcome;
        QString file; // where it ends up; empty: deleted
    } cases[] = {
        {30, Completeness::Whole, Outcome::Kept, whole()},
        {30, Completeness::Stopped, Outcome::KeptPartial, partial},
        {4, Completeness::Whole, Outcome::TooShort, QString()},
        {4, Completeness::Dropped, Outcome::TooShort, QString()},
    };
    for (const auto &c : cases) {
        const QString recording = test::WriteMp3(TemporaryRecordingName(whole()), c.seconds);
        const RecordingFiler::Result result = filer.File(recording, c.completeness);
        const std::string label = CompletenessText(c.completeness).toStdString() + " " + std::to_string(c.seconds);
        EXPECT_EQ(result.outcome, c.outcome) << label;
        EXPECT_FALSE(QFile::exists(recording)) << label;
        EXPECT_EQ(listed(), c.file.isEmpty() ? QStringList() : QStringList {QFileInfo(c.file).fileName()}) << label;
        EXPECT_EQ(QDir(music()).entryList(QDir::Files | QDir::Hidden),
            c.file.isEmpty() ? QStringList() : QStringList {QFileInfo(c.file).fileName()})
            << label;
        if (!c.file.isEmpty()) {
            EXPECT_EQ(result.file, c.file) << label;
            QFile::remove(c.file);
            filer.Playlist().SelectFile(c.file);
            filer.Playlist().DeleteCurrent();
            filer.Save();
        }
    }
}

// A whole recording never replaces a file that took its name meanwhile; it
// is left where it is, to be filed as a leftover.
TEST_F(Filing, AWholeRecordingLeavesAFileUnderItsNameAlone)
{
    QDir().mkpath(music());
    QFile taken(whole());
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("the member's own");
    taken.close();
    const QString recording = test::WriteMp3(TemporaryRecordingName(whole()), 30);
    EXPECT_EQ(filer.File(recording, Completeness::Whole).outcome, Outcome::Refused);
    EXPECT_EQ(test::TempDir::read(whole()), "the member's own");
    EXPECT_TRUE(QFile::exists(recording));
    EXPECT_TRUE(listed().isEmpty());
}

// What a run cut short left behind is filed on the next start as a stopped,
// partial recording, or deleted when too short; the wished names stay free.
TEST_F(Filing, LeftoversAreFiledAsStoppedPartialRecordings)
{
    const QString other = music() + "/Band - Other.MP3";
    const QString kept = test::WriteMp3(TemporaryRecordingName(whole()), 30);
    const QString tooShort = test::WriteMp3(TemporaryRecordingName(other), 4);
    const QString unrelated = test::WriteMp3(music() + "/.Band - Hidden.MP3", 30);

    const QList<RecordingFiler::Leftover> filed = filer.FileLeftovers();
    ASSERT_EQ(filed.size(), 2); // in the order of their names
    EXPECT_EQ(filed[0].recording, tooShort);
    EXPECT_EQ(filed[0].result.outcome, Outcome::TooShort);
    EXPECT_EQ(filed[1].recording, kept);
    EXPECT_EQ(filed[1].result.outcome, Outcome::KeptPartial);
    EXPECT_EQ(filed[1].result.file, PartialFileName(whole()));

    EXPECT_EQ(listed(), QStringList {"Band - Song (partial).MP3"});
    EXPECT_EQ(QDir(music()).entryList(QDir::Files | QDir::Hidden),
        QStringList({".Band - Hidden.MP3", "Band - Song (partial).MP3"}));
    TID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(PartialFileName(whole())));
    EXPECT_EQ(tag.Comment(), "partial: stopped");
    EXPECT_TRUE(filer.FileLeftovers().isEmpty()) << "nothing twice";
}
