#include "metadata/SongEndsFile.h"
#include "metadata/MPEGaudio.h"
#include "metadata/TagBytes.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/stat.h>

using wc::SongEndsFile;
using wc::TMPEGaudio;
using wc::test::TempDir;

namespace {

constexpr qint64 Head = SongEndsFile::HeadSize;
constexpr qint64 Tail = SongEndsFile::TailSize;
constexpr int FrameBytes = 417; // MPEG 1 Layer III, 128 kbit/s, 44.1 kHz

QByteArray RandomBytes(qint64 size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

using wc::test::BigEndian;

QByteArray TagFrame(const char *id, const QByteArray &data)
{
    return id + BigEndian(data.size()) + QByteArray(2, '\0') + data;
}

QByteArray TextFrame(const char *id, const QByteArray &latin1) { return TagFrame(id, '\0' + latin1); }

QByteArray Id3v2(const QByteArray &frames)
{
    QByteArray tag("ID3\3\0\0", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += char((frames.size() >> shift) & 0x7F);
    return tag + frames;
}

QByteArray Id3v1(const QByteArray &title) { return "TAG" + title.leftJustified(125, '\0'); }

// count frames, the first with a Xing header when xingFrames is given.
QByteArray Frames(int count, quint32 xingFrames = 0)
{
    QByteArray frame(FrameBytes, '\0');
    frame.replace(0, 3, "\xFF\xFB\x90");
    QByteArray audio;
    for (int i = 0; i < count; ++i)
        audio += frame;
    if (xingFrames > 0)
        audio.replace(36, 16, "Xing" + BigEndian(3) + BigEndian(xingFrames) + BigEndian(xingFrames * FrameBytes));
    return audio;
}

QByteArray Padded(QByteArray bytes, qint64 size)
{
    bytes.resize(size, '\0');
    return bytes;
}

void ExpectSameAnalysis(const TMPEGaudio &fromFile, const TMPEGaudio &fromMemory, const char *shape)
{
    EXPECT_EQ(fromFile.FileLength(), fromMemory.FileLength()) << shape;
    EXPECT_TRUE(fromFile.Frame().Found) << shape;
    EXPECT_EQ(fromFile.Frame().Position, fromMemory.Frame().Position) << shape;
    EXPECT_EQ(fromFile.VBR().Found, fromMemory.VBR().Found) << shape;
    EXPECT_EQ(fromFile.BitRate(), fromMemory.BitRate()) << shape;
    EXPECT_EQ(fromFile.SampleRate(), fromMemory.SampleRate()) << shape;
    EXPECT_DOUBLE_EQ(fromFile.Duration(), fromMemory.Duration()) << shape;
    EXPECT_EQ(fromFile.ID3v2().Size(), fromMemory.ID3v2().Size()) << shape;
    EXPECT_EQ(fromFile.ID3v2().Title(), fromMemory.ID3v2().Title()) << shape;
    EXPECT_EQ(fromFile.ID3v2().Artist(), fromMemory.ID3v2().Artist()) << shape;
    EXPECT_EQ(fromFile.ID3v1().Exists(), fromMemory.ID3v1().Exists()) << shape;
    EXPECT_EQ(fromFile.ID3v1().Title(), fromMemory.ID3v1().Title()) << shape;
}

} // namespace

// Whatever stretch of the file is asked for (inside an end held in memory,
// between the ends, across the border of one, past the end of the file),
// the bytes are the file's.
TEST(SongEndsFile, EveryReadGivesTheFileBytes)
{
    TempDir dir;
    for (const qint64 size : {qint64(100), Head, Head + 50, Head + Tail + 1, qint64(200000)}) {
        const QByteArray bytes = RandomBytes(size, quint32(size));
        SongEndsFile file;
        ASSERT_TRUE(file.Open(dir.write(QStringLiteral("song%1.mp3").arg(size), bytes)))
            << file.errorString().toStdString();
        EXPECT_EQ(file.size(), size);
        const struct {
            qint64 at;
            qint64 count;
        } reads[] = {{0, 10}, {0, size}, {Head - 100, 100}, {Head - 1, 2}, {Head - 5, 10}, {Head, 20}, {size / 2, 500},
            {size - Tail, Tail}, {size - Tail - 1, 10}, {size - 10, 100}, {size, 10}};
        for (const auto &read : reads) {
            if (read.at < 0 || read.at > size)
                continue;
            ASSERT_TRUE(file.seek(read.at));
            EXPECT_EQ(file.read(read.count), bytes.mid(read.at, read.count))
                << "size " << size << ", " << read.count << " bytes at " << read.at;
        }
    }
}

// The analysis of a song read through its two ends is the analysis of all
// its bytes, also where it must read beyond them: a picture in the tag
// before the texts, audio found only in the middle, an ID3v1 tag across the
// border of the head.
TEST(SongEndsFile, AnalysisIsThatOfTheWholeFile)
{
    const QByteArray smallTag = Id3v2(TextFrame("TIT2", "Small") + TextFrame("TPE1", "Band") + QByteArray(500, '\0'));
    const QByteArray pictureFirst = Id3v2(TagFrame("APIC", "\0image/jpeg\0\3\0" + RandomBytes(40000, 7))
        + TextFrame("TIT2", "Behind the picture") + QByteArray(1000, '\0'));
    const struct {
        const char *shape;
        QByteArray bytes;
    } songs[] = {
        {"small tag", Padded(smallTag + Frames(3, 5000), 300000) + Id3v1("Old title")},
        {"picture before the texts", Padded(pictureFirst + Frames(3, 5000), 300000) + Id3v1("Old title")},
        {"shorter than the head", smallTag + Frames(3)},
        {"ID3v1 across the border of the head", Padded(smallTag + Frames(3), Head + 60 - 128) + Id3v1("Border")},
        {"junk before the audio", QByteArray(6000, char(0x55)) + Frames(100) + Id3v1("Junk")},
    };
    TempDir dir;
    for (const auto &song : songs) {
        TMPEGaudio fromFile;
        ASSERT_TRUE(fromFile.LoadFromFile(dir.write(QStringLiteral("song.mp3"), song.bytes))) << song.shape;
        QByteArray bytes = song.bytes;
        QBuffer buffer(&bytes);
        TMPEGaudio fromMemory;
        ASSERT_TRUE(fromMemory.LoadFromDevice(buffer)) << song.shape;
        ASSERT_TRUE(fromMemory.Frame().Found) << song.shape;
        ExpectSameAnalysis(fromFile, fromMemory, song.shape);
    }
}

// Opening a FIFO for reading would wait for a writer; a folder or a device
// is no song. Each is refused at once, saying why.
TEST(SongEndsFile, WhatIsNoRegularFileIsRefused)
{
    TempDir dir;
    const QString fifo = dir.file("fifo.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.file("folder.mp3");
    QDir().mkpath(folder);
    const struct {
        QString path;
        bool folder;
        QString reason; // empty: the system's words
    } cases[] = {
        {dir.file("missing.mp3"), false, {}},
        {folder, true, "is a folder"},
        {fifo, false, "not a regular file"},
        {"/dev/null", false, "not a regular file"},
    };
    for (const auto &c : cases) {
        SongEndsFile file;
        EXPECT_FALSE(file.Open(c.path)) << c.path.toStdString();
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.IsFolder(), c.folder) << c.path.toStdString();
        EXPECT_FALSE(file.errorString().isEmpty());
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(file.errorString(), c.reason) << c.path.toStdString();
        }
    }
}
