// Memory of reading and rewriting a song whose ID3v2 tag is huge.
//   tag_memory_bench [MB]   builds a song with a 2.3 tag of MB (256) megabytes,
//                           unsynchronised, holding one picture, then loads
//                           its tag and rewrites it with a new title,
//                           printing the peak resident memory of each step.

#include "metadata/ID3v2.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

long PeakResidentMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

QByteArray Synchsafe(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 7)
        bytes[i] = char(value & 0x7F);
    return bytes;
}

QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 8)
        bytes[i] = char(value & 0xFF);
    return bytes;
}

// Writes the song in blocks, so the bench itself stays small. The picture
// bytes need no unsynchronisation (no 0xFF), so stored and read sizes agree.
bool WriteSong(const QString &path, qint64 tagBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray title = QByteArray("TIT2") + BigEndian32(4) + QByteArray(2, '\0') + QByteArray("\0Old", 4);
    const QByteArray pictureStart = QByteArray("\0image/jpeg\0\x03\0", 14);
    const qint64 pictureData = tagBytes - 10 - title.size() - 10;
    file.write(QByteArray("ID3\x03\x00\x80", 6) + Synchsafe(quint32(tagBytes - 10)));
    file.write(QByteArray("APIC") + BigEndian32(quint32(pictureData)) + QByteArray(2, '\0'));
    file.write(pictureStart);
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i % 251);
    for (qint64 left = pictureData - pictureStart.size(); left > 0; left -= block.size())
        file.write(block.constData(), qMin<qint64>(left, block.size()));
    file.write(title);
    file.write(QByteArray(100000, '\x55')); // audio stand-in
    return file.error() == QFileDevice::NoError;
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    QTemporaryDir dir;
    const QString path = dir.filePath("song.mp3");
    if (!WriteSong(path, megabytes << 20)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("tag: %lld MB, unsynchronised, one picture\n", static_cast<long long>(megabytes));
    std::printf("before:  peak %ld MB\n", PeakResidentMB());

    QElapsedTimer timer;
    timer.start();
    wc::TID3v2 tag;
    const bool loaded = tag.LoadFromFile(path);
    std::printf("load:    peak %ld MB, %lld ms, title \"%s\"%s\n", PeakResidentMB(),
        static_cast<long long>(timer.elapsed()), qPrintable(tag.Title()), loaded ? "" : " (failed)");

    timer.restart();
    tag.SetTitle(QStringLiteral("New"));
    const bool saved = tag.SaveToFile(path);
    std::printf("rewrite: peak %ld MB, %lld ms%s\n", PeakResidentMB(), static_cast<long long>(timer.elapsed()),
        saved ? "" : " (failed)");
    wc::TID3v2 back;
    back.LoadFromFile(path);
    std::printf("after:   title \"%s\", file %lld bytes\n", qPrintable(back.Title()),
        static_cast<long long>(QFile(path).size()));
    return loaded && saved && back.Title() == QLatin1String("New") ? 0 : 1;
}
