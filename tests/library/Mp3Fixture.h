#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cmath>

namespace wc::test {

// A tiny MPEG 1 Layer III file (128 kbit/s, 44.1 kHz, stereo): a first frame
// carrying a Xing header that states the song's length, and one more frame so
// that the first one is recognised. Lengths of hours cost a few hundred bytes.
inline QByteArray MakeMp3Audio(double seconds)
{
    constexpr int frameLength = 417; // 144 * 128000 / 44100
    const quint32 frames = quint32(std::llround(seconds * 44100.0 / 1152.0));
    QByteArray frame(frameLength, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x00);
    QByteArray audio = frame;
    const quint32 bytes = frames * frameLength;
    QByteArray xing("Xing");
    xing += QByteArray("\x00\x00\x00\x03", 4);
    for (quint32 value : {frames, bytes})
        for (int shift = 24; shift >= 0; shift -= 8)
            xing += char((value >> shift) & 0xFF);
    audio.replace(36, xing.size(), xing);
    audio += frame;
    return audio;
}

inline QString WriteMp3(const QString &path, double seconds)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(MakeMp3Audio(seconds));
    return path;
}

} // namespace wc::test
