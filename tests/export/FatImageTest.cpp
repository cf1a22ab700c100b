// A sync written onto a real FAT32 file system: an image made and filled by
// mtools (no mount needed), listed back name for name.
#include "export/DeviceSync.h"

#include "export/ExportFixture.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::ExportFixture;
using wc::test::TempDir;

namespace {

struct ToolRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs one mtools program with a 30-second limit. A timeout returns the default ToolRun with code
// -1; an abnormal exit also gives -1 but keeps the output.
ToolRun Mtools(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // MTOOLS_SKIP_CHECK turns off mtools' file system sanity checks, and the UTF-8 locale lets
    // non-ASCII names pass through unchanged.
    env.insert("MTOOLS_SKIP_CHECK", "1");
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice()); // a question would fail, not hang
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        process.readAllStandardError()};
}

} // namespace

TEST(FatImage, SyncedNamesAndTheListFileSurviveFat32Unchanged)
{
    ExportFixture fixture;
    DeviceSync sync;
    sync.DiskFree = [] { return qint64(1) << 30; };
    sync.SetLibraryList("Rock: Live/Loud", {fixture.Song("A - B"), fixture.Song("C - D"), fixture.Song("E - F")});
    ASSERT_TRUE(sync.SetDevice(fixture.Device()));
    ASSERT_TRUE(sync.ReadDevice(false));
    sync.SetNumbers(true);
    const struct {
        QString artist;
        QString title;
    } names[] = {
        {"AC/DC", "What? \"Yes\" <No>: *|\\"},
        {"Motörhead", QString("é").repeated(200)},
        {QString::fromUtf8("宇多田ヒカル"), QString::fromUtf8("😀 tab\there.")},
    };
    for (int i = 0; i < 3; ++i) {
        sync.Songs().Select(i);
        sync.Songs().SetArtist(names[i].artist);
        sync.Songs().SetTitle(names[i].title);
    }
    ASSERT_EQ(sync.Synchronize().copied, 3);
    const QStringList written = ExportFixture::FilesBelow(fixture.Device());
    // Three songs plus the list file.
    ASSERT_EQ(written.size(), 4);

    const QString image = fixture.m_dir.file("player.img");
    QFile(image).open(QIODevice::WriteOnly);
    // A 64 MiB image; -F formats it as FAT32 and -v sets the volume label.
    ASSERT_TRUE(QFile(image).resize(qint64(64) << 20));
    ToolRun made = Mtools("mformat", {"-i", image, "-F", "-v", "PLAYER", "::"});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // -s copies the list folder recursively, and -Q stops at the first error.
    ToolRun copied = Mtools("mcopy",
        {"-i", image, "-s", "-Q", fixture.Device() + "/DeVoL.dpl", fixture.Device() + "/Rock_ Live_Loud", "::/"});
    ASSERT_EQ(copied.code, 0) << copied.err.toStdString();

    // -/ lists recursively, and -b prints bare paths one per line, with folders ending in '/'.
    const ToolRun listed = Mtools("mdir", {"-i", image, "-/", "-b", "::/"});
    ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
    QStringList onImage;
    for (const QString &line : QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts))
        if (!line.endsWith('/'))
            onImage << line.mid(3); // after "::/"
    onImage.sort();
    // Equal lists mean FAT32 kept every name exactly as the sync wrote it.
    EXPECT_EQ(ExportFixture::Text(onImage), ExportFixture::Text(written));

    const QString back = fixture.m_dir.file("DeVoL.back");
    // -n overwrites the local target without asking.
    ASSERT_EQ(Mtools("mcopy", {"-i", image, "-n", "::/DeVoL.dpl", back}).code, 0);
    EXPECT_EQ(TempDir::read(back), TempDir::read(fixture.Device() + "/DeVoL.dpl"));
    // The list keeps its full name inside the file, while its folder on the image is Rock_
    // Live_Loud.
    EXPECT_TRUE(TempDir::read(back).contains("Name=Rock: Live/Loud\r\n"));
}
