/*
 * Tests FileCopier::Copy, which goes through a temporary file so the target is either fully
 * replaced or left as it was, and which reports failures in an error string. The sizes cover
 * empty, one byte and just over nine MiB. The failures cover a missing source, a folder as source,
 * a missing target folder and a disk that fills midway. After each of these, no temporary file may
 * remain.
 */
#include "export/FileCopier.h"

#include "support/TempDir.h"
#include "support/WriteLimit.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::FilesIn;
using wc::test::TempDir;

namespace {

QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed 7 makes the content the same on every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xFF);
    return bytes;
}

} // namespace

TEST(FileCopier, CopiesEveryByteAndReplacesAnOldFile)
{
    TempDir dir;
    // 9 << 20 plus 3 bytes does not end on a power-of-two boundary, so a short last block gets
    // copied as well.
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(9 << 20) + 3}) {
        const QByteArray content = RandomBytes(size);
        const QString from = dir.write("from.bin", content);
        dir.write("out/to.MP3", "old");
        QString error;
        ASSERT_TRUE(FileCopier::Copy(from, dir.file("out/to.MP3"), &error)) << error.toStdString();
        EXPECT_EQ(TempDir::read(dir.file("out/to.MP3")), content) << size;
        EXPECT_EQ(FilesIn(dir.file("out")), QStringList {"to.MP3"}) << "no temporary file stays";
    }
}

TEST(FileCopier, AFailedCopyLeavesTheTargetAsItWas)
{
    TempDir dir;
    const QString target = dir.write("out/to.MP3", "old");
    QString error;
    EXPECT_FALSE(FileCopier::Copy(dir.file("missing.MP3"), target, &error));
    EXPECT_FALSE(error.isEmpty());
    // Each failed call leaves error set; only the first one is checked.
    EXPECT_FALSE(FileCopier::Copy(dir.file("out"), target, &error)) << "a folder is no song";
    EXPECT_FALSE(FileCopier::Copy(dir.write("a.MP3", "a"), dir.file("nofolder/to.MP3"), &error));
    EXPECT_EQ(TempDir::read(target), "old");
    EXPECT_EQ(FilesIn(dir.file("out")), QStringList {"to.MP3"});
}

// A disk that fills during the copy: the old file stays, no cut copy.
TEST(FileCopier, AFullDiskLeavesNoPartialFile)
{
    TempDir dir;
    const QString from = dir.write("from.bin", RandomBytes(3 << 20));
    const QString target = dir.write("out/to.MP3", "old");
    QString error;
    {
        // WriteLimit caps writes at 1 MiB while it is in scope, so the 3 MiB copy fails partway;
        // the braces end the limit before the checks run.
        wc::test::WriteLimit full(1 << 20);
        EXPECT_FALSE(FileCopier::Copy(from, target, FileCopier::Options {true}, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TempDir::read(target), "old");
    EXPECT_EQ(FilesIn(dir.file("out")), QStringList {"to.MP3"});
}

TEST(FileCopier, TellsItsTemporaryNames)
{
    // The pattern is .wc-copy- plus sixteen hex digits plus .tmp; DeviceSync's leftover cleanup
    // test uses names of this form.
    EXPECT_TRUE(FileCopier::IsTemporaryName(".wc-copy-0123456789abcdef.tmp"));
    EXPECT_FALSE(FileCopier::IsTemporaryName("A - B.MP3"));
}
