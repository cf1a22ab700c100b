/*
 * Checks CutMpegAudio on real lame output. A cut must keep the ID3v2 and ID3v1 tags around the
 * chosen span of frames and drop the information frame. A missing file, a file with no audio, or a
 * span past the end must return false and leave the bytes unchanged. Both tests take their audio
 * from encodedSeconds, so they need lame on the path.
 */
#include "metadata/MPEGCut.h"
#include "metadata/MPEGaudio.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wc;

namespace {

// Seconds of 44.1 kHz stereo silence encoded by lame with its information
// frame (as recordings are written); empty when lame is missing.
QByteArray encodedSeconds(int seconds)
{
    const QString lame = QStandardPaths::findExecutable("lame");
    if (lame.isEmpty())
        return {};
    QProcess process;
    process.start(lame,
        {"-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-b", "128", "--quiet", "-", "-"});
    // Four bytes per sample pair (16-bit stereo), so 10 seconds are 1,764,000 zero bytes.
    process.write(QByteArray(seconds * 44100 * 4, '\0'));
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

double frameSeconds(const QByteArray &bytes)
{
    // CBR 128 kbit/s at 44.1 kHz: 417 or 418 bytes per 26.12 ms frame.
    return bytes.size() / 16000.0;
}

} // namespace

TEST(MPEGCut, KeepsThePartAndTheTags)
{
    const QByteArray audio = encodedSeconds(10);
    ASSERT_FALSE(audio.isEmpty()) << "lame is needed";
    QTemporaryDir dir;
    const QString path = dir.filePath("song.MP3");
    // A ten-byte header whose size field says ten bytes follow, supplied by the zero bytes
    // appended next.
    QByteArray id3v2("ID3\x03\0\0\0\0\0\x0A", 10);
    id3v2 += QByteArray(10, '\0');
    QByteArray id3v1 = "TAG" + QByteArray(125, ' ');
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(id3v2 + audio + id3v1);
    file.close();

    // The cut works in place: the same path is read back below to see the result.
    ASSERT_TRUE(CutMpegAudio(path, 2.0, 5.0));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray cut = file.readAll();
    file.close();
    EXPECT_TRUE(cut.startsWith(id3v2));
    EXPECT_TRUE(cut.endsWith(id3v1));
    // Everything between the two tags, which should be only the kept frames.
    const QByteArray frames = cut.mid(id3v2.size(), cut.size() - id3v2.size() - id3v1.size());
    EXPECT_NEAR(frameSeconds(frames), 3.0, 0.05);
    EXPECT_EQ(uchar(frames.at(0)), 0xFF) << "the part begins with a frame";
    EXPECT_FALSE(frames.left(64).contains("Info")) << "the information frame is dropped";
}

TEST(MPEGCut, FailuresLeaveTheFileAlone)
{
    QTemporaryDir dir;
    EXPECT_FALSE(CutMpegAudio(dir.filePath("missing.MP3"), 0, 1));
    const QString path = dir.filePath("text.MP3");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no audio in here");
    file.close();
    EXPECT_FALSE(CutMpegAudio(path, 0, 1));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "no audio in here");
    file.close();

    const QByteArray audio = encodedSeconds(2);
    ASSERT_FALSE(audio.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(audio);
    file.close();
    // The file holds about 2 seconds, so a span from 5 to 9 seconds lies wholly past the end.
    EXPECT_FALSE(CutMpegAudio(path, 5, 9)) << "a part beyond the end would leave no audio";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), audio);
}
