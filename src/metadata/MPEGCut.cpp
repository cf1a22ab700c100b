/*
 * Cuts an MP3 file down to a time range by copying whole Layer III frames, never decoding them.
 * CutMpegAudio reads the whole file, skips a leading ID3v2 tag measured by id3v2Size and stops
 * before a trailing 128-byte ID3v1 tag. Between them it walks frames with parseHeader, adding up
 * each frame's duration and keeping the frames whose start time falls in the range. The first
 * frame is dropped when isInformationFrame finds an encoder header in it, and the kept bytes,
 * framed by both tags, replace the file through a QSaveFile given the old file's owner.
 */
#include "metadata/MPEGCut.h"
#include "platform/FileOwner.h"
#include "platform/RegularFile.h"

#include "platform/SaveFileCommit.h"
#include <QByteArray>
#include <QFile>

#include <QSaveFile>

#include <array>

namespace wc {

namespace {

struct FrameHeader {
    int size = 0;
    int samples = 0;
    int sampleRate = 0;
    int sideInfo = 0; // bytes of side information after the 4-byte header
};

// Layer III headers only: that is what the encoder writes.
bool parseHeader(const uchar *p, FrameHeader &frame)
{
    // Frame sync: eleven set bits across the first two bytes.
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = (p[1] >> 1) & 3;   // 1: III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    const bool mono = (p[3] >> 6) == 3;
    // Version 1 is reserved, bit-rate index 0 is free format and 15 is invalid, and sampling index
    // 3 is reserved; all of these are refused.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static constexpr std::array<int, 15> v1 = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr std::array<int, 15> v2 = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr std::array<int, 3> rates = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int bitrate = (mpeg1 ? v1 : v2)[size_t(bitrateIndex)] * 1000;
    // MPEG 2 halves the table rate and MPEG 2.5 quarters it: index 0 under version 0 gives 44100
    // >> 2 = 11025 Hz.
    frame.sampleRate = rates[size_t(rateIndex)] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    frame.samples = mpeg1 ? 1152 : 576;
    // MPEG 1 at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 = 417 bytes after truncation, 418
    // with padding.
    frame.size = (mpeg1 ? 144 : 72) * bitrate / frame.sampleRate + padding;
    frame.sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return frame.size > 4;
}

bool isInformationFrame(const QByteArray &bytes, qsizetype at, const FrameHeader &frame)
{
    // Xing/Info follows the side information, while VBRI sits at the fixed offset 36; mid returns
    // fewer bytes near the end, so the comparison then fails.
    const QByteArray tag = bytes.mid(at + 4 + frame.sideInfo, 4);
    return tag == "Xing" || tag == "Info" || bytes.mid(at + 36, 4) == "VBRI";
}

// The 28-bit size spreads over bytes 6 to 9 at seven bits each: 00 00 02 01 gives (2 << 7) | 1 =
// 257, so the tag spans 267 bytes, 277 with a footer.
qsizetype id3v2Size(const QByteArray &bytes)
{
    if (bytes.size() < 10 || !bytes.startsWith("ID3"))
        return 0;
    const auto b = [&bytes](int i) { return qsizetype(uchar(bytes[i]) & 0x7F); };
    const qsizetype footer = (uchar(bytes[5]) & 0x10) ? 10 : 0;
    return 10 + footer + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9));
}

} // namespace

bool CutMpegAudio(const QString &path, double fromSeconds, double toSeconds)
{
    QFile in(path);
    if (!OpenRegularFile(in, QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    in.close();

    // A tag size larger than the file is clamped, leaving no audio to walk.
    const qsizetype audioStart = std::min(id3v2Size(bytes), bytes.size());
    qsizetype audioEnd = bytes.size();
    // The 128-byte minimum keeps an ID3v1 tag from overlapping the ID3v2 tag.
    if (audioEnd - audioStart >= 128 && bytes.mid(audioEnd - 128, 3) == "TAG")
        audioEnd -= 128;

    QByteArray kept = bytes.left(audioStart);
    double time = 0;
    int frames = 0;
    qsizetype at = audioStart;
    FrameHeader frame;
    while (at + 4 <= audioEnd) {
        if (!parseHeader(reinterpret_cast<const uchar *>(bytes.constData() + at), frame)) {
            ++at; // resynchronise on junk
            continue;
        }
        // A frame cut short at the end stops the walk; its bytes are not kept.
        if (at + frame.size > audioEnd)
            break;
        const bool information = frames == 0 && isInformationFrame(bytes, at, frame);
        if (!information) {
            // `time` is the frame's start time, so a frame starting before toSeconds is kept
            // whole.
            if (time >= fromSeconds && time < toSeconds)
                kept.append(bytes.constData() + at, frame.size);
            time += double(frame.samples) / frame.sampleRate;
        }
        ++frames;
        at += frame.size;
    }
    if (kept.size() == audioStart)
        return false; // nothing of the audio would remain
    // Appends the ID3v1 tag, if one was found.
    kept.append(bytes.mid(audioEnd));

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (const auto owner = FileOwner::Of(path))
        owner->GiveTo(out.handle());
    out.write(kept);
    return CommitWhole(out);
}

} // namespace wc
