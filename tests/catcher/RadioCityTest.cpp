// A compressed day in a radio city: four stations on one clock (quiet gaps
// between songs, songs joined hard with titles early or late, a station
// that hangs up on its listeners, a station that never announces a title)
// and a service that lists a station only while a wished song is coming up
// there or has just begun. The catcher runs headless through the day with
// seven wishes. Afterwards every wish must be filed whole, nothing partial
// may be left beside a whole song, nothing under a wished name may be less
// than the song, nothing may be recorded that nobody wished for, an end at
// a quiet gap may hold at most 0.5 s of the neighbouring song, and no
// recording may run away. What happened is printed.

#include "RadioCity.h"
#include "catcher/Catcher.h"
#include "config/SettingsFixture.h"
#include "library/PlayList.h"
#include "library/SongCompleteness.h"
#include "recorder/ToneMeasure.h"
#include "support/Wait.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>

using namespace wc;
using wc::test::RadioCity;

namespace {

constexpr int kPadding = 2;
// Titles come at most this early or late on the station without gaps; where
// no change is heard there, the padding rule keeps up to this plus the
// padding of the neighbour.
constexpr double kMaxShift = 1.5;
constexpr int kTitleWaitMs = 6000; // the day is compressed; so is the wait for a title

using Kind = RadioCity::Kind;

// Tunes 0-6 are wished, 7-12 are what else the stations play.
QList<RadioCity::Tune> Tunes()
{
    QList<RadioCity::Tune> tunes;
    const char *wishes[][2] = {{"Ada Lux", "Morning Call"}, {"Ben Crow", "Quiet Street"}, {"Cleo Ray", "Drop Zone"},
        {"Dan Hale", "Hard Join"}, {"Eve Stone", "Late Show"}, {"Finn Vale", "No Names"},
        {"Gia Moss", "Second Chance"}};
    for (const auto &wish : wishes)
        tunes.append({QString::fromUtf8(wish[0]), QString::fromUtf8(wish[1]), 0, true});
    for (int i = 1; i <= 6; ++i)
        tunes.append({QStringLiteral("City Filler"), QStringLiteral("Tune %1").arg(i), 0, false});
    for (int i = 0; i < tunes.size(); ++i)
        tunes[i].hz = 320 + 60 * i;
    return tunes;
}

enum : int { W1, W2, W3, W4, W5, W6, W7, F1, F2, F3, F4, F5, F6 };

constexpr double kSongSeconds = 10;

// A wished song on a station's day: when it starts, and when the station
// announces it and the song after it (seconds after their starts).
struct Wished {
    int tune;
    double start;
    double announce = 0;
    double nextAnnounce = 0;
};

// A station's day: the wished songs at their times, fillers between them
// (taken in turn from the filler tunes, beginning at `filler`) up to `end`.
QList<RadioCity::Play> Day(const QList<Wished> &wished, double end, int filler)
{
    QList<RadioCity::Play> day;
    double at = 0;
    double nextAnnounce = 0;
    const auto fill = [&](double until) {
        if (until > at) {
            day.append({F1 + filler++ % 6, until - at, nextAnnounce});
            at = until;
        }
    };
    for (const Wished &song : wished) {
        fill(song.start);
        day.append({song.tune, kSongSeconds, song.announce});
        at += kSongSeconds;
        nextAnnounce = song.nextAnnounce;
    }
    fill(end);
    return day;
}

// The day. Every wish comes round on a station with titles at a time the
// catcher is free; some come first where they cannot be had whole (tuned in
// late, dropped, no titles), so that the day goes through those too.
QList<RadioCity::Station> Stations()
{
    // A recording ends about 12 s after its song (padding, the search
    // window and the network buffer); each whole chance comes at least 8 s
    // after the catcher is free again, even on a slow machine.
    constexpr double kEnd = 280;
    return {
        {QStringLiteral("Gap FM"), Kind::Gaps, Day({{W1, 12}, {W2, 76}, {W3, 106}, {W6, 198}, {W7, 250}}, kEnd, 0)},
        {QStringLiteral("Seamless FM"), Kind::NoGaps,
            Day({{W4, 52, 1, -1.5}, {W4, 136, 1.5, -1}, {W5, 166, -1.5, 1}, {W7, 214, 1, -1}}, kEnd, 2)},
        {QStringLiteral("Drop FM"), Kind::Drops, Day({{W3, 45}}, kEnd, 4)},
        {QStringLiteral("Quiet FM"), Kind::TitleLess, Day({{W2, 36}, {W6, 190}}, kEnd, 1)},
    };
}

class RadioCityDay : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.writeProgramFile("Wavecatchery.Ini",
            QStringLiteral(
                "[GLOBAL]\nFirstStart=0\nAutoUpdate=0\n"
                "[PATHES]\nMusic=%1\nPlayLists=%2\n"
                "[RECORDER]\nMinDuration=2\nSongPadding=%3\nCutSearchSeconds=4\nMaxSongMinutes=2\nNetBuffer=2000\n"
                "VirtualDevice=1\nAutoBitrate=0\nBitrate=3\n")
                .arg(music(), fixture.home("Playlists"))
                .arg(kPadding)
                .toUtf8());
        settings = fixture.loadWithInstalledPrograms();
        InstallSettings(settings.get());
        ASSERT_TRUE(settings->LameExists()) << "lame is installed by the install script";
    }
    void TearDown() override
    {
        catcher.reset();
        InstallSettings(nullptr);
    }

    QString music() const { return fixture.home("Music/Recordings"); }

    test::SettingsFixture fixture;
    std::unique_ptr<TZephraSettings> settings;
    std::unique_ptr<Catcher> catcher;
};

// A filed song and the station it was recorded from.
struct Filed {
    QString file;
    int station = -1;
};

} // namespace

TEST_F(RadioCityDay, EveryWishIsFiledWholeAndNothingElse)
{
    RadioCity city(Tunes(), Stations());
    ASSERT_TRUE(city.Open());
    catcher = std::make_unique<Catcher>(city.ServiceLink());
    catcher->Session().Radio().Player().SelectOutputDevice(0);
    catcher->Session().TitleWaitMs = kTitleWaitMs;
    catcher->Filer().Prepare(QDate::currentDate());
    catcher->Online = true;
    catcher->LoggedIn = true;

    const auto say = [&city](const QString &what) {
        std::cout << "[ city     ] " << QString::number(city.Now(), 'f', 1).rightJustified(6).toStdString() << " s  "
                  << what.toStdString() << std::endl;
    };
    QList<Filed> filed;
    int tunedStation = -1;
    int titleLessLeft = 0, partialsReplaced = 0;
    QObject::connect(
        catcher.get(), &Catcher::stationTuned, [&](const QString &artist, const QString &title, const QString &url) {
            tunedStation = city.StationOfUrl(url);
            say(QStringLiteral("tuned %1 for %2 - %3").arg(city.Stations().value(tunedStation).name, artist, title));
        });
    QObject::connect(catcher.get(), &Catcher::songFiled, [&](int outcome, const QString &file, int seconds) {
        filed.append({file, tunedStation});
        say(QStringLiteral("filed %1 (outcome %2, %3 s) %4")
                .arg(QFileInfo(file).fileName())
                .arg(outcome)
                .arg(seconds)
                .arg(catcher->LastFiledReason()));
    });
    QObject::connect(catcher.get(), &Catcher::partialReplaced, [&](const QString &partial, const QString &) {
        ++partialsReplaced;
        say(QStringLiteral("replaced %1").arg(QFileInfo(partial).fileName()));
    });
    QObject::connect(
        catcher.get(), &Catcher::stationLeft, [&](const QString &, const QString &title, const QString &reason) {
            say(QStringLiteral("left the station for %1: %2").arg(title, reason));
        });
    QObject::connect(catcher.get(), &Catcher::titleLessStationLeft, [&](const QString &, const QString &title) {
        ++titleLessLeft;
        say(QStringLiteral("left a title-less station for %1").arg(title));
    });
    QObject::connect(catcher.get(), &Catcher::failure, [&](const QString &text) { say("failure: " + text); });

    // The cycle, compressed: a tick every second instead of every 30.
    QTimer cycle;
    cycle.setInterval(1000);
    QObject::connect(&cycle, &QTimer::timeout, catcher.get(), &Catcher::Tick);
    cycle.start();
    catcher->Tick();
    ASSERT_TRUE(test::WaitUntil([&] { return city.Now() > city.DayLength() + 2 && !catcher->RadioPlaying; },
        int((city.DayLength() + 60) * 1000)))
        << "a recording ran away";
    cycle.stop();

    // Every wish whole, cut cleanly at its quiet gaps.
    const std::vector<double> tones = city.Tones();
    QSet<QString> wishedFiles;
    for (int wish = W1; wish <= W7; ++wish) {
        const RadioCity::Tune &tune = city.Tunes()[wish];
        const QString file = RecordingSession::TargetFile(tune.artist, tune.title);
        wishedFiles << QFileInfo(file).fileName();
        ASSERT_TRUE(QFile::exists(file)) << tune.title.toStdString() << " was not filed whole";
        EXPECT_FALSE(QFile::exists(PartialFileName(file))) << tune.title.toStdString() << ": a partial file is left";
        const auto it = std::find_if(filed.crbegin(), filed.crend(), [&](const Filed &f) { return f.file == file; });
        ASSERT_NE(it, filed.crend());
        const RadioCity::Station &station = city.Stations()[it->station];
        const bool gaps = station.kind != Kind::NoGaps;
        double seconds = 0;
        for (const RadioCity::Play &play : station.day) {
            if (play.tune == wish)
                seconds = play.seconds - (gaps ? RadioCity::GapSeconds : 0);
        }
        const test::ToneMeasure m = test::MeasureTones(test::ClassifyTones(file, tones, 0.03), wish);
        std::cout << "[ cut      ] " << tune.title.toStdString() << " from " << station.name.toStdString() << ": song "
                  << m.wished << " of " << seconds << " s, before " << m.foreignBefore << " s, after " << m.foreignAfter
                  << " s, file " << m.length << " s" << std::endl;
        EXPECT_GE(m.wished, seconds - 0.2) << tune.title.toStdString() << ": the file holds all of the song";
        const double neighbour = gaps ? 0.5 : kPadding + kMaxShift + 0.3;
        EXPECT_LE(m.foreignBefore, neighbour) << tune.title.toStdString();
        EXPECT_LE(m.foreignAfter, neighbour) << tune.title.toStdString();
        EXPECT_LE(m.length, seconds + 2 * kPadding + 2) << tune.title.toStdString() << ": nothing runs away";
    }

    // Nothing recorded that nobody wished for, and the day's playlist lists
    // exactly the whole songs.
    QStringList present = QDir(music()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : present)
        EXPECT_TRUE(wishedFiles.contains(name)) << name.toStdString() << " is not a whole wished song";
    TPlayList list;
    list.LoadFromFile(catcher->Filer().PlaylistPath());
    EXPECT_EQ(list.Count(), int(wishedFiles.size()));

    // The day went through what it was made for.
    EXPECT_GE(titleLessLeft, 1) << "the title-less station was tried and left";
    std::cout << "[ city     ] " << filed.size() << " songs filed, " << partialsReplaced << " partial ones replaced, "
              << titleLessLeft << " title-less station(s) left" << std::endl;
}

// A station that loops three short songs: the wished one comes round again
// ten seconds after it ended. The catcher tunes in while it plays (a
// partial), gives way when it comes again too soon to be had whole, and
// files its next whole play in place of the partial; a title coming again
// after the song's end belongs to the next play and takes nothing from the
// recording that ended.
TEST_F(RadioCityDay, ASongPlayedAgainSoonAfterItsEndIsFiledWhole)
{
    constexpr double kShort = 5;
    QList<RadioCity::Play> loop;
    for (int round = 0; round < 12; ++round)
        loop << RadioCity::Play {W1, kShort, 0} << RadioCity::Play {F1, kShort, 0} << RadioCity::Play {F2, kShort, 0};
    RadioCity city(Tunes(), {{QStringLiteral("Loop FM"), Kind::Gaps, loop}});
    ASSERT_TRUE(city.Open());
    catcher = std::make_unique<Catcher>(city.ServiceLink());
    catcher->Session().Radio().Player().SelectOutputDevice(0);
    catcher->Session().TitleWaitMs = kTitleWaitMs;
    catcher->Filer().Prepare(QDate::currentDate());
    catcher->Online = true;
    catcher->LoggedIn = true;

    QStringList events;
    const auto say = [&](const QString &what) {
        events << QStringLiteral("%1 s %2").arg(city.Now(), 0, 'f', 1).arg(what);
        std::cout << "[ loop     ] " << events.last().toStdString() << std::endl;
    };
    int whole = 0, tooShort = 0, replaced = 0;
    QObject::connect(catcher.get(), &Catcher::songFiled, [&](int outcome, const QString &file, int seconds) {
        whole += outcome == int(RecordingFiler::Outcome::Kept);
        tooShort += outcome == int(RecordingFiler::Outcome::TooShort);
        say(QStringLiteral("filed %1 (outcome %2, %3 s) %4")
                .arg(QFileInfo(file).fileName())
                .arg(outcome)
                .arg(seconds)
                .arg(catcher->LastFiledReason()));
    });
    QObject::connect(catcher.get(), &Catcher::partialReplaced, [&](const QString &, const QString &) { ++replaced; });
    QObject::connect(
        catcher.get(), &Catcher::stationTuned, [&](const QString &, const QString &title, const QString &) {
            say(QStringLiteral("tuned for %1").arg(title));
        });
    QObject::connect(catcher.get(), &Catcher::stationLeft,
        [&](const QString &, const QString &, const QString &reason) { say(QStringLiteral("left: ") + reason); });

    QTimer cycle;
    cycle.setInterval(1000);
    QObject::connect(&cycle, &QTimer::timeout, catcher.get(), &Catcher::Tick);
    cycle.start();
    catcher->Tick();
    // The second play is too soon after the partial; the third is had whole.
    // Two more rounds show that nothing is recorded again.
    test::WaitUntil([&] { return city.Now() > 75; }, 90000);
    cycle.stop();

    const std::string log = events.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(whole, 1) << log;
    EXPECT_EQ(tooShort, 0) << log;
    EXPECT_EQ(replaced, 1) << log;
    const RadioCity::Tune &tune = city.Tunes()[W1];
    const QString file = RecordingSession::TargetFile(tune.artist, tune.title);
    ASSERT_TRUE(QFile::exists(file)) << log;
    EXPECT_FALSE(QFile::exists(PartialFileName(file)));
    const test::ToneMeasure m = test::MeasureTones(test::ClassifyTones(file, city.Tones(), 0.03), W1);
    EXPECT_GE(m.wished, kShort - RadioCity::GapSeconds - 0.2) << "the file holds all of the song";
    EXPECT_LE(m.foreignBefore, 0.5);
    EXPECT_LE(m.foreignAfter, 0.5);
}
