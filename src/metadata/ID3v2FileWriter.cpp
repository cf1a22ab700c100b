#include "metadata/ID3v2FileWriter.h"
#include "platform/FileOwner.h"
#include "platform/RegularFile.h"

#include "metadata/ID3v2Bytes.h"
#include "metadata/ID3v2Frames.h"
#include "metadata/SongFileAccess.h"

#include "platform/SaveFileCommit.h"
#include <QFile>

#include <QSaveFile>

namespace wc {

namespace {

constexpr qint64 kRebuildTagSize = 4096;
constexpr qint64 kMaxTagBody = 0x0FFFFFFF; // largest synchsafe 28-bit size
constexpr qint64 kCopyChunk = 64 * 1024;

qint64 gWriteFailureAfter = -1;

class CountingWriter {
public:
    explicit CountingWriter(QIODevice &device)
        : m_device(device)
    {
    }
    bool Write(const QByteArray &bytes)
    {
        qint64 count = bytes.size();
        bool fail = false;
        if (gWriteFailureAfter >= 0 && m_written + count > gWriteFailureAfter) {
            count = qMax<qint64>(0, gWriteFailureAfter - m_written);
            fail = true;
        }
        if (count > 0 && m_device.write(bytes.constData(), count) != count)
            return false;
        m_written += count;
        return !fail;
    }

private:
    QIODevice &m_device;
    qint64 m_written = 0;
};

} // namespace

ID3v2FileWriter::ID3v2FileWriter(const QString &fileName)
    : m_fileName(fileName)
{
}

bool ID3v2FileWriter::Write(const id3v2::TagBody &frames, qint64 oldTagSize) const
{
    const qint64 newSize = id3v2::kHeaderSize + frames.Size();
    const bool rebuild = oldTagSize < newSize || oldTagSize > kRebuildTagSize;
    const qint64 padding = qMax<qint64>(0, rebuild ? kRebuildTagSize - newSize : oldTagSize - newSize);
    const qint64 bodySize = frames.Size() + padding;
    if (bodySize > kMaxTagBody)
        return false;

    QByteArray header("ID3\x03\x00\x00", 6);
    header += id3v2::Synchsafe32(quint32(bodySize));

    if (!MakeOwnerWritable(m_fileName))
        return false;
    if (rebuild)
        return Rebuild(header, frames, padding, oldTagSize);
    // In place only within the room of a small old tag: the new one is small
    // too, and read whole before the old one is overwritten.
    const std::optional<QByteArray> bytes = frames.Bytes();
    if (!bytes)
        return false;
    return Overwrite(header + *bytes + QByteArray(padding, '\0'));
}

// Only small tags are written in place; the old bytes are kept to be put
// back when the write fails halfway (a full disk on a copy-on-write file
// system, say).
bool ID3v2FileWriter::Overwrite(const QByteArray &tag) const
{
    QFile file(m_fileName);
    if (!OpenRegularFile(file, QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    const QByteArray old = file.read(tag.size());
    if (old.size() != tag.size() || !file.seek(0))
        return false;
    if (file.write(tag) == tag.size())
        return true;
    if (file.seek(0))
        file.write(old);
    return false;
}

// The new file is written beside the song and takes its place by a rename,
// so the song exists whole at every moment and a failure leaves it as it was.
bool ID3v2FileWriter::Rebuild(
    const QByteArray &header, const id3v2::TagBody &frames, qint64 padding, qint64 audioFrom) const
{
    QFile song(m_fileName);
    if (!OpenRegularFile(song, QIODevice::ReadOnly))
        return false;
    QSaveFile replacement(m_fileName);
    if (!replacement.open(QIODevice::WriteOnly))
        return false;
    // The song keeps its owner, whoever rewrites its tag.
    if (const auto owner = FileOwner::Of(m_fileName))
        owner->GiveTo(replacement.handle());
    CountingWriter writer(replacement);
    const auto write = [&writer](const QByteArray &bytes) { return writer.Write(bytes); };
    bool ok = writer.Write(header) && frames.WriteTo(write) && writer.Write(QByteArray(padding, '\0'))
        && song.seek(audioFrom);
    while (ok && !song.atEnd()) {
        const QByteArray chunk = song.read(kCopyChunk);
        ok = !chunk.isEmpty() && writer.Write(chunk);
    }
    ok = ok && song.error() == QFileDevice::NoError;
    song.close();
    if (!ok) {
        replacement.cancelWriting();
        replacement.commit(); // discards the temporary file
        return false;
    }
    return CommitWhole(replacement);
}

void ID3v2FileWriter::SetWriteFailureForTesting(qint64 afterBytes) { gWriteFailureAfter = afterBytes; }

} // namespace wc
