#include "burning/BurnController.h"
#include "burning/BurningSDK.h"

#include "library/PlayList.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace wc {
namespace {

QString RunTool(const QString &program, const QStringList &arguments, bool latin1 = false)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " failed";
    const QByteArray output = process.readAll();
    return latin1 ? QString::fromLatin1(output) : QString::fromUtf8(output);
}

QByteArray RandomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &b : bytes)
        b = char(random.generate() & 0xff);
    return bytes;
}

// Data discs burnt by libburn onto its stdio: pseudo-drive (an image file),
// then read back by xorriso and isoinfo.
class DataDiscImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdk.SetActive(true);
        ASSERT_TRUE(sdk.Active()) << sdk.ErrorText().toStdString();
    }

    bool Select(const QString &image)
    {
        if (!sdk.SelectDevice("stdio:" + image))
            return false;
        BurnerMedium medium;
        EXPECT_TRUE(sdk.MediumInformation(medium)) << sdk.ErrorText().toStdString();
        EXPECT_EQ(medium.status, MediumStatus::Empty);
        controller.SetFreeBytes(medium.freeBytes);
        return sdk.CreateProject(TBurningSDK::ProjectData);
    }

    BurnResult Burn(const QString &image, BurnSettings settings)
    {
        if (!Select(image))
            return {};
        BurnProgress progress;
        progress.OnError = [](int code, const QString &text) { ADD_FAILURE() << code << ": " << text.toStdString(); };
        progress.OnGauge = [this](int percent) { gauge.append(percent); };
        return controller.Run(list, settings, progress);
    }

    test::TempDir dir;
    TPlayList list;
    TBurningSDK sdk;
    BurnController controller {sdk};
    QList<int> gauge;
};

// Names (two songs of one name from two folders, letters beyond ASCII),
// sizes and every byte of every file as the image holds them.
TEST_F(DataDiscImage, TheImageHoldsEverySongByteForByteUnderItsName)
{
    list.AllowDuplicatePaths = list.AllowDuplicateTitles = true;
    const std::vector<std::pair<QString, int>> songs {{"a/Blur - Song 2.mp3", 300000}, {"b/Blur - Song 2.mp3", 12345},
        {"a/Motörhead - Ace of Spades.mp3", 2048 * 7}, {"a/empty.mp3", 1}};
    std::vector<QByteArray> contents;
    for (size_t i = 0; i < songs.size(); ++i) {
        contents.push_back(RandomBytes(songs[i].second, quint32(i + 1)));
        list.AddFile(dir.write(songs[i].first, contents.back()));
    }
    const QString image = dir.file("disc.iso");
    BurnSettings settings {BurnKind::Data};
    settings.listName = "Road Trip";
    const BurnResult result = Burn(image, settings);
    ASSERT_EQ(result.discs, 1) << result.errors.join("; ").toStdString();
    EXPECT_EQ(result.songs, 4);
    ASSERT_FALSE(gauge.isEmpty());
    EXPECT_EQ(gauge.last(), 100);

    const QString info = RunTool("isoinfo", {"-d", "-i", image});
    EXPECT_TRUE(info.contains("Volume id: Road Trip")) << info.toStdString();
    EXPECT_TRUE(info.contains("Joliet")) << info.toStdString();

    const QString out = dir.file("out");
    RunTool("xorriso", {"-osirrox", "on", "-indev", image, "-extract", "/", out});
    const QStringList expected {
        "Blur - Song 2.mp3", "Blur - Song 2 (2).mp3", "Motörhead - Ace of Spades.mp3", "empty.mp3"};
    QStringList names = QDir(out).entryList(QDir::Files, QDir::Name);
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    for (size_t i = 0; i < size_t(expected.size()); ++i) {
        const QByteArray read = test::TempDir::read(out + "/" + expected[qsizetype(i)]);
        EXPECT_EQ(read.size(), contents[i].size()) << expected[qsizetype(i)].toStdString();
        EXPECT_TRUE(read == contents[i]) << expected[qsizetype(i)].toStdString();
    }
    // The Joliet tree names the songs for other systems.
    const QString joliet = RunTool("isoinfo", {"-J", "-j", "iso8859-1", "-f", "-i", image}, true);
    EXPECT_TRUE(joliet.contains("/Motörhead - Ace of Spades.mp3")) << joliet.toStdString();
}

// Cancelled while the image is written (once the burn has reported its
// first progress): the burn stops without an error, and the next burn,
// started at once, writes its disc whole; libburn refuses it while the
// cancelled burn's thread still ends, which once passed for a disc written.
TEST_F(DataDiscImage, ACancelledBurnStopsAndTheNextOneIsWhole)
{
    // Songs of 100 MB each, as holes: the file system reads them fast, but
    // the image takes long enough to be stopped half-way.
    for (int i = 1; i <= 3; ++i) {
        QFile song(dir.file(QStringLiteral("big/Song %1.mp3").arg(i)));
        QDir().mkpath(dir.file("big"));
        ASSERT_TRUE(song.open(QIODevice::WriteOnly) && song.resize(100 * 1024 * 1024));
        song.close();
        list.AddFile(song.fileName());
    }
    ASSERT_TRUE(Select(dir.file("cancelled.iso")));
    bool burning = false;
    BurnProgress progress;
    progress.OnText
        = [&burning](const QString &key, const QVariantList &) { burning = burning || key == "MSG_StartBurn"; };
    progress.OnGauge = [&](int percent) {
        if (burning)
            gauge.append(percent);
    };
    progress.Cancelled = [&] { return !gauge.isEmpty(); };
    progress.OnError = [](int code, const QString &text) { ADD_FAILURE() << code << ": " << text.toStdString(); };
    BurnSettings settings {BurnKind::Data};
    const BurnResult cancelled = controller.Run(list, settings, progress);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.discs, 0);
    EXPECT_LT(QFileInfo(dir.file("cancelled.iso")).size(), 300LL * 1024 * 1024);

    list.Clear();
    list.AddFile(dir.write("small/song.mp3", RandomBytes(50000, 3)));
    gauge.clear();
    const BurnResult next = Burn(dir.file("next.iso"), settings);
    EXPECT_EQ(next.discs, 1) << next.errors.join("; ").toStdString();
    EXPECT_TRUE(RunTool("isoinfo", {"-f", "-J", "-i", dir.file("next.iso")}).contains("/song.mp3"));
}

TEST_F(DataDiscImage, ASimulatedBurnWritesNoImage)
{
    list.AddFile(dir.write("a/song.mp3", RandomBytes(100000, 7)));
    const QString image = dir.file("dummy.iso");
    BurnSettings settings {BurnKind::Data};
    settings.simulate = true;
    const BurnResult result = Burn(image, settings);
    EXPECT_EQ(result.discs, 1) << result.errors.join("; ").toStdString();
    EXPECT_LT(QFileInfo(image).size(), 2048);
}

TEST_F(DataDiscImage, NoWriterAndNoDriveAtAnAddressAreAnswersNotCrashes)
{
    ASSERT_TRUE(sdk.ReadDevices());
    // This machine has no burner; the list may still name one elsewhere.
    for (int i = 1; i <= sdk.DeviceCount(); ++i)
        EXPECT_FALSE(sdk.DeviceAddress(i).startsWith("stdio:"));
    EXPECT_FALSE(sdk.SelectDevice("/dev/sr97"));
    EXPECT_EQ(sdk.LastError(), TBurningSDK::ErrDevice);
    EXPECT_FALSE(sdk.ErrorText().isEmpty());
    EXPECT_FALSE(sdk.DeviceReady());
    ASSERT_TRUE(sdk.CreateProject(TBurningSDK::ProjectData));
    EXPECT_FALSE(sdk.Burn());
    EXPECT_EQ(sdk.LastError(), TBurningSDK::ErrBurn);
}

} // namespace
} // namespace wc
