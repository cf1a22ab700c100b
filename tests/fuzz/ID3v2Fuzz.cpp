// Feeds arbitrary bytes to the ID3v2 reader, and through a save to the
// carrying-over of foreign frames. Whatever the old tag holds, a save must
// leave the audio after it untouched and produce a tag that reads back.
#include "metadata/ID3v2.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 DeclaredTagSize(const QByteArray &bytes)
{
    if (bytes.size() < 10 || !bytes.startsWith("ID3"))
        return 0;
    qint64 size = 10;
    for (int i = 6; i < 10; ++i)
        size = (size - 10) * 128 + (quint8(bytes[i]) & 0x7F) + 10;
    if (quint8(bytes[5]) & 0x10)
        size += 10;
    return size <= bytes.size() ? size : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    QByteArray copy = input;
    QBuffer buffer(&copy);
    wc::TID3v2 tag;
    tag.LoadFromDevice(buffer);
    (void)tag.Title().size();

    const QString path = dir.filePath("song.mp3");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(input);
    }
    tag.SetTitle(QStringLiteral("Björk – 日本語 ☃"));
    if (!tag.SaveToFile(path))
        return 0;

    const QByteArray output = ReadAll(path);
    const qint64 oldTag = DeclaredTagSize(input);
    const qint64 newTag = DeclaredTagSize(output);
    if (!output.startsWith("ID3\x03") || newTag == 0 || output.mid(newTag) != input.mid(oldTag))
        std::abort();
    wc::TID3v2 back;
    if (!back.LoadFromFile(path) || back.Title() != QStringLiteral("Björk – 日本語 ☃"))
        std::abort();
    return 0;
}
