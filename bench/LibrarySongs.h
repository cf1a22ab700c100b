#pragma once

// Song files shaped like those of a real library, for the benchmarks that
// read libraries: 3 to 6 MB each (sparse files, so the audio costs no
// disk), an ID3v2.3 tag with the usual frames and padding, every fourth with
// a 30 KB cover picture in it, every third with UTF-16 texts, half of them
// with a Xing header, all with an ID3v1 tag at the end. Song i is by
// "Artist <i/10>" (every third by "Mötley Crüe <i/10>") and called
// "Title number <i>".

#include <QByteArray>
#include <QFile>
#include <QString>

namespace wc::bench {

constexpr int kFrameBytes = 417; // MPEG 1 Layer III, 128 kbit/s, 44.1 kHz

inline QByteArray BigEndian(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((value >> shift) & 0xFF);
    return bytes;
}

inline QByteArray SyncSafe(quint32 value)
{
    QByteArray bytes;
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes += char((value >> shift) & 0x7F);
    return bytes;
}

inline QByteArray Frame(const char *id, const QByteArray &data)
{
    return id + BigEndian(data.size()) + QByteArray(2, '\0') + data;
}

inline QByteArray TextData(const QString &text, bool utf16)
{
    if (!utf16)
        return '\0' + text.toLatin1();
    QByteArray data("\x01\xFF\xFE", 3);
    data.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return data;
}

inline QByteArray Id3v2Tag(int i, const QString &artist, const QString &title, const QString &album)
{
    const bool utf16 = i % 3 == 0;
    QByteArray frames = Frame("TPE1", TextData(artist, utf16)) + Frame("TIT2", TextData(title, utf16))
        + Frame("TALB", TextData(album, utf16)) + Frame("TYER", TextData(QStringLiteral("2006"), false))
        + Frame("TCON", TextData(QStringLiteral("Rock"), false))
        + Frame("TRCK", TextData(QString::number(i % 10 + 1), false))
        + Frame("COMM", QByteArray("\0eng\0", 5) + "ripped for the benchmark")
        + Frame("TSSE", TextData(QStringLiteral("LAME 3.100"), false));
    if (i % 4 == 0)
        frames += Frame("APIC", QByteArray("\0image/jpeg\0\3\0", 14) + QByteArray(30 * 1024, char(0x5A)));
    frames += QByteArray(1024, '\0'); // padding, as taggers leave it
    return QByteArray("ID3\3\0\0", 6) + SyncSafe(quint32(frames.size())) + frames;
}

inline QByteArray Id3v1Tag(const QString &artist, const QString &title, const QString &album)
{
    const auto field
        = [](const QString &text, int size) { return text.toLatin1().left(size).leftJustified(size, '\0'); };
    return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + "2006" + QByteArray(30, '\0') + char(17);
}

inline QByteArray AudioFrame() { return QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(kFrameBytes - 4, '\0'); }

inline bool WriteSong(const QString &path, int i)
{
    const QString artist
        = i % 3 == 0 ? QStringLiteral("Mötley Crüe %1").arg(i / 10) : QStringLiteral("Artist %1").arg(i / 10);
    const QString title = QStringLiteral("Title number %1").arg(i);
    const QString album = QStringLiteral("Album %1").arg(i / 10);
    const qint64 audioBytes = (3 + i % 4) * qint64(1024 * 1024);
    QByteArray head = AudioFrame();
    if (i % 2 == 0) {
        const quint32 frames = quint32(audioBytes / kFrameBytes);
        head.replace(36, 16, "Xing" + BigEndian(3) + BigEndian(frames) + BigEndian(frames * kFrameBytes));
    }
    head += AudioFrame() + AudioFrame();
    const QByteArray tail = AudioFrame() + AudioFrame() + Id3v1Tag(artist, title, album);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray tag = Id3v2Tag(i, artist, title, album);
    bool written = file.write(tag + head) == tag.size() + head.size();
    // The stretch between is left a hole: it reads as zeros and takes no disk.
    written = written && file.seek(tag.size() + audioBytes - 2 * kFrameBytes);
    return written && file.write(tail) == tail.size();
}

// Both ends of a song, where every reader looks; reading the holes between
// would fill the page cache with gigabytes of zeros.
inline void ReadEnds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    constexpr qint64 end = 256 * 1024;
    file.read(end);
    file.seek(qMax<qint64>(0, file.size() - end));
    file.read(end);
}

} // namespace wc::bench
