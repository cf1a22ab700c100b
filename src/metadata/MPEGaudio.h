#pragma once

#include "metadata/ID3v1.h"
#include "metadata/ID3v2.h"

#include <QString>
#include <QtGlobal>

class QIODevice;

namespace wc {

// The variable-bit-rate header ("Xing" or "VBRI") inside the first frame.
struct VBRData {
    bool Found = false;
    QString ID;
    qint32 Frames = 0;
    qint32 Bytes = 0;
};

// The first valid frame header. The defaults are the "none" values: reserved
// version, reserved sampling index, and a mode beyond the four real ones.
struct FrameInfo {
    bool Found = false;
    qint32 Position = 0; // offset within the block it was found in
    quint8 Version = 1;  // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
    quint8 Layer = 0;    // 0 reserved, 1 Layer III, 2 Layer II, 3 Layer I
    quint16 BitrateIndex = 0;
    quint16 SamplingIndex = 3;
    quint8 PaddingBit = 0;
    quint8 Mode = 4; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
};

// Analyses an MP3 file: both tags, the first frame, a VBR header, and from
// these bit rate, sample rate, channel mode and duration. Whatever the file's
// size, no more than two blocks of audio are read besides the tags, and the
// duration of a file without a VBR header is estimated from its size.
class TMPEGaudio {
public:
    // The size of each audio block searched for the first frame.
    static constexpr qint64 BlockSize = 3458;

    TMPEGaudio();
    void Reset();

    // False when a tag could not be read (files under 128 bytes) or the file
    // failed; without a frame the analyser is left reset.
    bool LoadFromFile(const QString &fileName);
    // The same on a seekable device, opened here for reading when it is not
    // open yet; both tags are read from it too.
    bool LoadFromDevice(QIODevice &device);

    qint64 FileLength() const { return FFileLength; }
    const VBRData &VBR() const { return FVBR; }
    const FrameInfo &Frame() const { return FFrame; }
    TID3v1 &ID3v1() { return FID3v1; }
    const TID3v1 &ID3v1() const { return FID3v1; }
    TID3v2 &ID3v2() { return FID3v2; }
    const TID3v2 &ID3v2() const { return FID3v2; }

    quint16 BitRate() const;     // kbit/s; the average for VBR files
    quint16 SampleRate() const;  // Hz
    QString ChannelMode() const; // "Unknown" without a frame
    double Duration() const;     // seconds

private:
    bool ReadBlock(QIODevice &device, qint64 offset, QByteArray &block, bool &complete);
    void FindFrame(const QByteArray &block);

    qint64 FFileLength = 0;
    VBRData FVBR;
    FrameInfo FFrame;
    TID3v1 FID3v1;
    TID3v2 FID3v2;
};

} // namespace wc
