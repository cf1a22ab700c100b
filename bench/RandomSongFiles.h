#pragma once

// Song files of 4 to 6 MB for the benchmarks that move whole files (export,
// data discs): MP3 frame headers over random bytes, real bytes on disk, not
// sparse, so copying them costs what copying music costs. Song i is
// "Artist i - Title i.mp3".

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <cstring>

namespace wc::bench {

inline QStringList WriteRandomSongs(const QString &folder, qint64 totalBytes)
{
    QDir().mkpath(folder);
    QStringList paths;
    QRandomGenerator generator(11);
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    for (qint64 written = 0, i = 0; written < totalBytes; ++i) {
        const qint64 size = (4 + i % 3) * 1024 * 1024;
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 at = 0; at + 417 <= size; at += 417) {
            std::memcpy(bytes.data() + at, frame.constData(), 4);
            for (int k = 4; k < 417; k += 4) {
                const quint32 value = generator.generate();
                std::memcpy(bytes.data() + at + k, &value, qMin(4, 417 - k));
            }
        }
        const QString path = QStringLiteral("%1/Artist %2 - Title %2.mp3").arg(folder).arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        paths << path;
        written += size;
    }
    return paths;
}

} // namespace wc::bench
