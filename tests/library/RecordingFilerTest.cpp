#include "library/RecordingFiler.h"
#include "config/SettingsFixture.h"
#include "library/Mp3Fixture.h"
#include "library/PlayList.h"
#include "metadata/ID3v2.h"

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
