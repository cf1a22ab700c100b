#include "platform/RegularFile.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wc;

// Paths that would block an open (or read for ever) are told apart from
// files and from paths that do not exist, also behind a symbolic link.
TEST(RegularFile, SpecialFilesAreRefusedBeforeTheyAreOpened)
{
    test::TempDir dir;
    const QString song = dir.write("song.mp3", "ID3");
    const QString fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFifo = dir.file("link.mp3");
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    const struct {
        QString path;
        bool special;
    } cases[] = {
        {song, false},
        {dir.file("missing.mp3"), false},
        {QString(), false},
        {fifo, true},
        {linkToFifo, true},
        {QStringLiteral("/dev/null"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSpecialFile(c.path), c.special) << c.path.toStdString();

    QFile blocking(fifo);
    EXPECT_FALSE(OpenRegularFile(blocking, QIODevice::ReadOnly)) << "refused, not waited for";
    EXPECT_FALSE(blocking.isOpen());
    QFile regular(song);
    EXPECT_TRUE(OpenRegularFile(regular, QIODevice::ReadOnly));
}
