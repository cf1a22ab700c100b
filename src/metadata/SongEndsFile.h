#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

namespace wc {

// A song file opened for its tags and first frames with as few calls to the
// system as they allow: one open, one fstat for the size, one read of the
// head (the ID3v2 tag and the first frames behind it) and one of the tail
// (the ID3v1 tag). Reads inside those come from memory; anything else (past
// a tag with a large picture in it) is read from the file where it lies.
// A folder, a FIFO, a device or a socket is refused without blocking.
// Read-only, random access, never changes the file. Single thread; blocks
// on the file system.
class SongEndsFile final : public QIODevice {
public:
    // Room for a tag of a few kilobytes and the block the frame search reads
    // behind it; a larger tag nearly always carries a picture, and a head
    // large enough for that would be copied in vain for all the others.
    static constexpr qint64 HeadSize = 8 * 1024;
    static constexpr qint64 TailSize = 128;

    SongEndsFile() = default;
    ~SongEndsFile() override;

    // The path as the file system spells it (QFile::encodeName). False when
    // the file cannot be opened or read, or is no regular file; then
    // errorString() says why and IsFolder() whether it is a folder.
    bool Open(const QByteArray &nativePath);
    bool Open(const QString &path) { return Open(QFile::encodeName(path)); }
    bool IsFolder() const { return m_folder; }

    void close() override;
    qint64 size() const override { return m_size; }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool Fail(const QString &reason);
    // Bytes read, fewer at the end of the file; -1 when the read fails.
    qint64 ReadAt(qint64 offset, char *data, qint64 count) const;
    bool ReadInto(QByteArray &bytes, qint64 offset, qint64 count) const;
    bool ReadEnds();
    static bool CopyFrom(const QByteArray &bytes, qint64 start, qint64 at, qint64 count, char *data);

    int m_fd = -1;
    qint64 m_size = 0;
    bool m_folder = false;
    QByteArray m_head; // from offset 0
    QByteArray m_tail; // from m_tailStart
    qint64 m_tailStart = 0;
};

} // namespace wc
