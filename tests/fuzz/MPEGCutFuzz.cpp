// The cut walks the frames of a file the user points it at, not necessarily
// one we wrote. Whatever the bytes: the tags at both ends stay as they are,
// only whole frames are kept, cutting at any moment splits the audio in two
// parts that together are the whole, and a failed cut leaves the file alone.
#include "metadata/MPEGCut.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr double kForever = 1e9;

// Where the audio lies, as the cut sees it: after an ID3v2 tag, before an
// ID3v1 tag.
struct Audio {
    qsizetype start = 0;
    qsizetype end = 0;
};

Audio AudioOf(const QByteArray &bytes)
{
    Audio audio;
    if (bytes.size() >= 10 && bytes.startsWith("ID3")) {
        qsizetype size = 10 + ((quint8(bytes[5]) & 0x10) ? 10 : 0);
        for (int i = 6; i < 10; ++i)
            size += qsizetype(quint8(bytes[i]) & 0x7F) << (7 * (9 - i));
        audio.start = qMin(size, bytes.size());
    }
    audio.end = bytes.size();
    if (audio.end - audio.start >= 128 && bytes.mid(audio.end - 128, 3) == "TAG")
        audio.end -= 128;
    return audio;
}

// The file after cutting [from, to) out of input; null when the cut failed.
QByteArray Cut(const QString &path, const QByteArray &input, double from, double to)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            std::abort();
    }
    const bool cut = wc::CutMpegAudio(path, from, to);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray output = file.readAll();
    if (!cut) {
        if (output != input)
            std::abort();
        return QByteArray();
    }
    return output.isNull() ? QByteArray("") : output;
}

// The kept audio of a cut result, between the unchanged tags.
QByteArray KeptAudio(const QByteArray &input, const QByteArray &output)
{
    if (output.isNull())
        return QByteArray("");
    const Audio audio = AudioOf(input);
    const QByteArray head = input.left(audio.start);
    const QByteArray tail = input.mid(audio.end);
    if (output.size() > input.size() || !output.startsWith(head) || !output.endsWith(tail)
        || output.size() < head.size() + tail.size())
        std::abort();
    return output.mid(head.size(), output.size() - head.size() - tail.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.mp3"));
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    const QByteArray whole = Cut(path, input, 0, kForever);
    if (whole.isNull())
        return 0; // no frame at all
    const QByteArray all = KeptAudio(input, whole);
    // The first frame of MPEG 1 at 44.1 kHz lasts 26 ms, of MPEG 2.5 at 8 kHz
    // 72 ms: the moment falls between frames of the common kinds.
    const double moment = 0.05;
    const QByteArray before = KeptAudio(input, Cut(path, input, 0, moment));
    const QByteArray after = KeptAudio(input, Cut(path, input, moment, kForever));
    if (before + after != all)
        std::abort();
    return 0;
}
