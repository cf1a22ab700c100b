#include "metadata/MPEGaudio.h"
#include "metadata/SongEndsFile.h"

#include <QIODevice>

#include <cmath>

namespace wc {

namespace {

constexpr quint8 MPEG25 = 0;
constexpr quint8 MPEG1 = 3;
constexpr quint8 LayerIII = 1;
constexpr quint8 LayerI = 3;
constexpr quint8 Mono = 3;

// The last offset at which a frame may start in a block; the rest of the
// block is there for the following header and the VBR header.
constexpr qint64 LastStart = TMPEGaudio::BlockSize / 2;

// kbit/s by [MPEG 1 / MPEG 2 and 2.5][Layer I, II, III][bit-rate index].
constexpr quint16 BitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

// Hz by [version][sampling index]; the reserved version and index 3 give 0.
constexpr quint16 SampleRates[4][4] = {
    {11025, 12000, 8000, 0},
    {0, 0, 0, 0},
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
};

bool IsValidVersion(const FrameInfo &f) { return f.Version <= MPEG1 && f.Version != 1; }

bool IsValidLayer(const FrameInfo &f) { return f.Layer >= LayerIII && f.Layer <= LayerI; }

quint16 TableBitRate(const FrameInfo &f)
{
    if (!IsValidVersion(f) || !IsValidLayer(f) || f.BitrateIndex > 15)
        return 0;
    return BitRates[f.Version == MPEG1 ? 0 : 1][LayerI - f.Layer][f.BitrateIndex];
}

quint16 TableSampleRate(const FrameInfo &f)
{
    if (f.Version > MPEG1 || f.SamplingIndex > 3)
        return 0;
    return SampleRates[f.Version][f.SamplingIndex];
}

// Samples per frame divided by 8.
int Coefficient(const FrameInfo &f)
{
    if (!IsValidVersion(f) || !IsValidLayer(f))
        return 0;
    if (f.Layer == LayerI)
        return 48;
    if (f.Layer == LayerIII && f.Version != MPEG1)
        return 72;
    return 144;
}

int PaddingBytes(const FrameInfo &f)
{
    if (f.PaddingBit == 0)
        return 0;
    return f.Layer == LayerI ? 4 : 1;
}

qint64 FrameLength(const FrameInfo &f)
{
    const qint64 sampleRate = TableSampleRate(f);
    if (sampleRate == 0)
        return 0;
    return qint64(Coefficient(f)) * TableBitRate(f) * 1000 / sampleRate + PaddingBytes(f);
}

bool IsFrameHeader(const uchar *b)
{
    const int version = (b[1] >> 3) & 3;
    const int layer = (b[1] >> 1) & 3;
    const int samplingIndex = (b[2] >> 2) & 3;
    const int emphasis = b[3] & 3;
    return b[0] == 0xFF && b[1] >= 0xE0 && version != 1 && layer != 0 && b[2] >= 0x10 && b[2] <= 0xEF
        && samplingIndex != 3 && emphasis != 2;
}

FrameInfo DecodeHeader(const uchar *b)
{
    FrameInfo f;
    f.Version = (b[1] >> 3) & 3;
    f.Layer = (b[1] >> 1) & 3;
    f.BitrateIndex = b[2] >> 4;
    f.SamplingIndex = (b[2] >> 2) & 3;
    f.PaddingBit = (b[2] >> 1) & 1;
    f.Mode = b[3] >> 6;
    return f;
}

// Where the encoder puts a VBR header: after the header and the side
// information, whose size depends on version and channel count.
int VBRDeviation(const FrameInfo &f)
{
    if (f.Version == MPEG1)
        return f.Mode == Mono ? 21 : 36;
    return f.Mode == Mono ? 13 : 21;
}

qint32 BigEndian32(const uchar *b)
{
    return qint32((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]));
}

VBRData FindVBR(const QByteArray &block, qint64 p)
{
    VBRData vbr;
    const auto *b = reinterpret_cast<const uchar *>(block.constData());
    const qint64 size = block.size();
    if (p + 16 <= size && block.mid(p, 4) == "Xing") {
        vbr.Found = true;
        vbr.ID = QStringLiteral("Xing");
        vbr.Frames = BigEndian32(b + p + 8);
        vbr.Bytes = BigEndian32(b + p + 12);
    } else if (p + 18 <= size && block.mid(p, 4) == "VBRI") {
        vbr.Found = true;
        vbr.ID = QStringLiteral("VBRI");
        vbr.Bytes = BigEndian32(b + p + 10);
        vbr.Frames = BigEndian32(b + p + 14);
    }
    return vbr;
}

} // namespace

TMPEGaudio::TMPEGaudio() { Reset(); }

void TMPEGaudio::Reset()
{
    FFileLength = 0;
    FVBR = VBRData();
    FFrame = FrameInfo();
    FID3v1.Reset();
    FID3v2.Reset();
}

bool TMPEGaudio::LoadFromFile(const QString &fileName)
{
    // Both tags and the frame search are served from the file's two ends,
    // read at once after one open; a FIFO is refused without waiting.
    SongEndsFile file;
    if (!file.Open(fileName)) {
        Reset();
        return false;
    }
    return LoadFromDevice(file);
}

bool TMPEGaudio::LoadFromDevice(QIODevice &device)
{
    Reset();
    const bool openedHere = !device.isOpen();
    if (openedHere && !device.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    bool ok = device.isReadable() && !device.isSequential();
    if (ok)
        ok = FID3v2.LoadFromDevice(device) && FID3v1.LoadFromDevice(device);
    if (ok) {
        FFileLength = device.size();
        QByteArray block;
        bool complete = false;
        ok = ReadBlock(device, FID3v2.Size(), block, complete);
        if (ok) {
            FindFrame(block);
            // Long runs of junk before the audio (or a tag size that is off)
            // hide the first frame; the middle of the file is audio if anything is.
            if (!FFrame.Found && complete) {
                ok = ReadBlock(device, (FFileLength - FID3v2.Size()) / 2, block, complete);
                if (ok)
                    FindFrame(block);
            }
        }
    }
    if (openedHere)
        device.close();
    if (!FFrame.Found)
        Reset();
    return ok;
}

bool TMPEGaudio::ReadBlock(QIODevice &device, qint64 offset, QByteArray &block, bool &complete)
{
    block.fill('\0', BlockSize);
    complete = false;
    if (offset < 0 || offset > device.size() || !device.seek(offset))
        return false;
    // Nothing lies beyond the end of the file: no read is asked past it.
    const qint64 wanted = qMin(BlockSize, device.size() - offset);
    qint64 got = 0;
    while (got < wanted) {
        const qint64 n = device.read(block.data() + got, wanted - got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    complete = got == BlockSize;
    return true;
}

void TMPEGaudio::FindFrame(const QByteArray &block)
{
    FFrame = FrameInfo();
    const auto *b = reinterpret_cast<const uchar *>(block.constData());
    const qint64 size = block.size();
    for (qint64 start = 0; start <= LastStart && start + 4 <= size; ++start) {
        if (!IsFrameHeader(b + start))
            continue;
        FrameInfo frame = DecodeHeader(b + start);
        // A lone 0xFF 0xEx in the audio data looks like a header; only one
        // followed by another header exactly one frame later is taken. When
        // that one would lie beyond the block it cannot be checked, so the
        // candidate is passed over.
        const qint64 next = start + FrameLength(frame);
        if (next + 4 > size || !IsFrameHeader(b + next))
            continue;
        frame.Found = true;
        frame.Position = qint32(start);
        FFrame = frame;
        FVBR = FindVBR(block, start + VBRDeviation(frame));
        return;
    }
}

quint16 TMPEGaudio::BitRate() const
{
    const int coefficient = Coefficient(FFrame);
    const quint16 sampleRate = TableSampleRate(FFrame);
    if (FVBR.Found && FVBR.Frames > 0 && coefficient > 0) {
        const double average
            = (double(FVBR.Bytes) / FVBR.Frames - PaddingBytes(FFrame)) * sampleRate / coefficient / 1000;
        // Ties go to the even neighbour; nearbyint does so in the default
        // rounding mode. Header values are not trusted to give a sane range.
        return quint16(qBound(0.0, std::nearbyint(average), 65535.0));
    }
    return TableBitRate(FFrame);
}

quint16 TMPEGaudio::SampleRate() const { return TableSampleRate(FFrame); }

QString TMPEGaudio::ChannelMode() const
{
    switch (FFrame.Mode) {
    case 0: return QStringLiteral("Stereo");
    case 1: return QStringLiteral("Joint Stereo");
    case 2: return QStringLiteral("Dual Channel");
    case 3: return QStringLiteral("Mono");
    default: return QStringLiteral("Unknown");
    }
}

double TMPEGaudio::Duration() const
{
    const quint16 sampleRate = TableSampleRate(FFrame);
    const quint16 bitRate = TableBitRate(FFrame);
    if (!FFrame.Found || sampleRate == 0 || bitRate == 0)
        return 0;
    if (FVBR.Found && FVBR.Frames > 0)
        return double(FVBR.Frames) * Coefficient(FFrame) * 8 / sampleRate;
    // Only a crafted file can put its first frame inside the ID3v1 tag; it
    // lasts no time rather than a negative one.
    const qint64 audioBytes
        = qMax<qint64>(0, FFileLength - FID3v2.Size() - (FID3v1.Exists() ? 128 : 0) - FFrame.Position);
    return double(audioBytes) / bitRate / 1000 * 8;
}

} // namespace wc
