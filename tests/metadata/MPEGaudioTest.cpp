/*
 * Tests TMPEGaudio's analysis against hand-built byte arrays. Helpers write frame headers, ID3
 * tags and Xing or VBRI blocks at chosen offsets, and Analysis runs LoadFromDevice over a
 * read-only buffer of the result. The tests cover header validation and the rule that a candidate
 * counts only with another header exactly one frame later. They also cover bit rate and duration
 * from file size or a VBR header, the search behind an ID3v2 tag and in a middle block, how much
 * of a device is read, and random input. CountingDevice records reads so tests can check which
 * offsets were visited.
 */
#include "metadata/MPEGaudio.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TempDir;

namespace {

// Header field values as they stand in the bits.
enum : quint8 { V25 = 0, V2 = 2, V1 = 3 };
enum : quint8 { L3 = 1, L2 = 2, L1 = 3 };
enum : quint8 { Stereo = 0, JointStereo = 1, DualChannel = 2, Mono = 3 };

// Defaults give MPEG 1 Layer III, 128 kbit/s, 44100 Hz, unpadded stereo, whose frames are 417
// bytes (144 * 128000 / 44100 = 417.96, rounded down).
struct Header {
    quint8 version = V1;
    quint8 layer = L3;
    quint8 bitrateIndex = 9;  // 128 kbit/s for MPEG 1 Layer III
    quint8 samplingIndex = 0; // 44100 Hz for MPEG 1
    quint8 padding = 0;
    quint8 mode = Stereo;
};

QByteArray HeaderBytes(const Header &h)
{
    QByteArray b(4, '\0');
    b[0] = char(0xFF);
    // 0xE0 supplies the last three sync bits after the 0xFF byte; version sits in bits 3-4, layer
    // in bits 1-2, and the low protection bit set to 1 means no CRC follows.
    b[1] = char(0xE0 | (h.version << 3) | (h.layer << 1) | 1); // 1: no CRC
    // Bit-rate index in the high nibble, sampling index in bits 2-3, padding in bit 1; the private
    // bit stays 0.
    b[2] = char((h.bitrateIndex << 4) | (h.samplingIndex << 2) | (h.padding << 1));
    b[3] = char(h.mode << 6);
    return b;
}

// Overwrites bytes at the given offset, growing data with zeros first when the write would run
// past its end.
void Put(QByteArray &data, qint64 at, const QByteArray &bytes)
{
    if (data.size() < at + bytes.size())
        data.resize(at + bytes.size(), '\0');
    data.replace(at, bytes.size(), bytes);
}

QByteArray BigEndian(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

// count frame headers of frameLength bytes each from offset at; the audio
// payload stays zero.
void PutFrames(QByteArray &data, qint64 at, const Header &h, qint64 frameLength, int count)
{
    for (int i = 0; i < count; ++i)
        Put(data, at + i * frameLength, HeaderBytes(h));
    // Resizes to cover the whole last frame, not just its header.
    if (data.size() < at + count * frameLength)
        data.resize(at + count * frameLength, '\0');
}

QByteArray ID3v2Tag(qint64 wholeSize)
{
    // The stored size excludes the 10-byte header and is written as four 7-bit syncsafe bytes, so
    // a wholeSize of 1000 stores 990 as 0, 0, 7, 94.
    const quint32 s = quint32(wholeSize - 10);
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag += char((s >> shift) & 0x7F);
    tag.resize(wholeSize, '\0');
    return tag;
}

QByteArray ID3v1Tag()
{
    // A 128-byte tag with only the marker and a last byte of 255 set.
    QByteArray tag("TAG");
    tag.resize(128, '\0');
    tag[127] = char(255);
    return tag;
}

// Analyses bytes through a read-only buffer.
struct Analysis {
    explicit Analysis(const QByteArray &data)
        : bytes(data)
    {
        // The bytes were copied into the member so the buffer reads an array owned by this object;
        // the buffer is local, so LoadFromDevice has to finish with it before the constructor
        // returns.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ok = mpeg.LoadFromDevice(buffer);
    }
    QByteArray bytes;
    TMPEGaudio mpeg;
    bool ok = false;
};

// The values an analyser must hold when nothing was found or loading failed.
void ExpectReset(const TMPEGaudio &mpeg)
{
    EXPECT_EQ(mpeg.FileLength(), 0);
    EXPECT_FALSE(mpeg.Frame().Found);
    EXPECT_FALSE(mpeg.VBR().Found);
    EXPECT_EQ(mpeg.BitRate(), 0);
    EXPECT_EQ(mpeg.SampleRate(), 0);
    EXPECT_EQ(mpeg.Duration(), 0.0);
    EXPECT_EQ(mpeg.ChannelMode(), "Unknown");
    EXPECT_FALSE(mpeg.ID3v1().Exists());
    EXPECT_FALSE(mpeg.ID3v2().Exists());
}

// A device over a byte array that counts what is read through it, so that a
// test can see how much of a file the analysis touches.
class CountingDevice : public QIODevice {
public:
    explicit CountingDevice(QByteArray data)
        : m_data(std::move(data))
    {
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    qint64 bytesRead = 0;
    QList<qint64> readOffsets;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Clamps to what is left from the current position, so a read at or past the end returns 0
        // rather than a negative count.
        const qint64 n = qBound<qint64>(0, m_data.size() - pos(), maxSize);
        memcpy(data, m_data.constData() + pos(), size_t(n));
        bytesRead += n;
        // pos() is still the offset where this read starts, so readOffsets lists the start of each
        // nonempty read; the tests open the device Unbuffered so these are the analyser's own
        // reads, not QIODevice buffer refills.
        if (n > 0)
            readOffsets << pos();
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

} // namespace

TEST(MPEGaudio, FilesTooShortForTheTagsFailAndLeaveTheAnalyserReset)
{
    QByteArray good;
    PutFrames(good, 0, Header(), 417, 4);
    Analysis first(good);
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(first.mpeg.Frame().Found);

    // The analyser is reused for many files; a failed load must not keep the last one's values.
    QByteArray tiny;
    PutFrames(tiny, 0, Header(), 417, 1);
    // 100 bytes is shorter than a 128-byte ID3v1 tag.
    tiny.resize(100);
    QBuffer buffer(&tiny);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(first.mpeg.LoadFromDevice(buffer));
    ExpectReset(first.mpeg);

    TempDir dir;
    TMPEGaudio mpeg;
    EXPECT_FALSE(mpeg.LoadFromFile(dir.write("tiny.mp3", tiny)));
    ExpectReset(mpeg);
    EXPECT_FALSE(mpeg.LoadFromFile(dir.file("missing.mp3")));
    ExpectReset(mpeg);
}

TEST(MPEGaudio, FileWithoutFramesLoadsButStaysReset)
{
    // 10000 bytes of 0x55 hold no 0xFF sync byte, so no header is found, yet the file still loads
    // successfully.
    Analysis a(QByteArray(10000, char(0x55)) + ID3v1Tag());
    EXPECT_TRUE(a.ok);
    ExpectReset(a.mpeg);
}

TEST(MPEGaudio, HeaderIsTakenOnlyWithAnotherHeaderOneFrameLater)
{
    struct Case {
        const char *name;
        Header header;
        qint64 frameLength; // distance of the following header
        bool found;
    };
    Header padded;
    padded.padding = 1;
    // Unpadded frames here are 417 bytes and padded ones 418, so only a second header at exactly
    // that distance confirms the first.
    const Case table[] = {
        {"128 kbit/s 44100 Hz: 417 bytes", Header(), 417, true},
        {"one byte short", Header(), 416, false},
        {"one byte long", Header(), 418, false},
        {"padded: 418 bytes", padded, 418, true},
        {"padded, unpadded distance", padded, 417, false},
    };
    for (const Case &c : table) {
        QByteArray data(5000, '\0');
        Put(data, 0, HeaderBytes(c.header));
        Put(data, c.frameLength, HeaderBytes(c.header));
        const Analysis a(data);
        EXPECT_TRUE(a.ok) << c.name;
        EXPECT_EQ(a.mpeg.Frame().Found, c.found) << c.name;
    }

    // A lone header in front of the audio is passed over.
    QByteArray data(100, '\0');
    // Offset 7 + 417 = 424 falls in the zero payload of the first real frame, so the lone header
    // is unconfirmed and the search goes on to the frames at 100.
    Put(data, 7, HeaderBytes(Header()));
    PutFrames(data, 100, Header(), 417, 3);
    const Analysis a(data);
    EXPECT_TRUE(a.mpeg.Frame().Found);
    EXPECT_EQ(a.mpeg.Frame().Position, 100);
}

TEST(MPEGaudio, HeaderTestRejectsReservedAndInvalidValues)
{
    // Every entry spoils one field of an otherwise valid pair of frames.
    const auto spoil = [](int byte, quint8 value) {
        QByteArray data;
        PutFrames(data, 0, Header(), 417, 3);
        // The same spoiled byte goes into all three headers, so no valid pair remains anywhere.
        for (qint64 at : {0, 417, 834})
            data[at + byte] = char(value);
        return data;
    };
    // The default header's bytes 1 to 3 are 0xFB, 0x90 and 0x00; each value below differs from
    // them only in the named field, e.g. 0x9C is 0x90 with sampling bits 11.
    const struct {
        const char *name;
        QByteArray data;
    } table[] = {
        {"no sync", spoil(1, 0xDB)},
        {"reserved version", spoil(1, 0xEB)},
        {"reserved layer", spoil(1, 0xF9)},
        {"bit-rate index 0", spoil(2, 0x00)},
        {"bit-rate index 15", spoil(2, 0xF0)},
        {"sampling index 3", spoil(2, 0x9C)},
        {"emphasis 2", spoil(3, 0x02)},
    };
    for (const auto &c : table) {
        const Analysis a(c.data);
        EXPECT_FALSE(a.mpeg.Frame().Found) << c.name;
    }
    // Emphasis 1 and 3 are allowed.
    EXPECT_TRUE(Analysis(spoil(3, 0x01)).mpeg.Frame().Found);
    EXPECT_TRUE(Analysis(spoil(3, 0x03)).mpeg.Frame().Found);
}

TEST(MPEGaudio, ConstantBitRateDurationFromTheFileSize)
{
    // 4,000,128 bytes with an ID3v1 tag, first frame at 0, 128 kbit/s.
    QByteArray data;
    PutFrames(data, 0, Header(), 417, 3);
    // 128 kbit/s is 16000 bytes a second, so the 4,000,000 bytes before the tag give 250 seconds;
    // the tag's 128 bytes are not counted.
    data.resize(4000000, '\0');
    data += ID3v1Tag();
    const Analysis a(data);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.mpeg.FileLength(), 4000128);
    EXPECT_TRUE(a.mpeg.ID3v1().Exists());
    EXPECT_FALSE(a.mpeg.VBR().Found);
    EXPECT_EQ(a.mpeg.BitRate(), 128);
    EXPECT_EQ(a.mpeg.SampleRate(), 44100);
    EXPECT_EQ(a.mpeg.ChannelMode(), "Stereo");
    EXPECT_DOUBLE_EQ(a.mpeg.Duration(), 250.0);
}

TEST(MPEGaudio, XingHeaderGivesAverageBitRateAndFrameCountDuration)
{
    QByteArray data;
    PutFrames(data, 0, Header(), 417, 3);
    // Offset 36 is the 4-byte header plus 32 bytes of side information for MPEG 1 stereo; the
    // flags announce the frame and byte counts that follow, here 1000 frames of 417,000 bytes.
    Put(data, 36, "Xing" + BigEndian(0x0F) + BigEndian(1000) + BigEndian(417000));
    const Analysis a(data);
    ASSERT_TRUE(a.mpeg.VBR().Found);
    EXPECT_EQ(a.mpeg.VBR().ID, "Xing");
    EXPECT_EQ(a.mpeg.VBR().Frames, 1000);
    EXPECT_EQ(a.mpeg.VBR().Bytes, 417000);
    EXPECT_EQ(a.mpeg.BitRate(), 128) << "127.71 rounded";
    EXPECT_NEAR(a.mpeg.Duration(), 26.12, 0.005);
    // 417 bytes a frame * 44100 / 144 / 1000 = 127.71 kbit/s, and the duration is 1000 frames of
    // 1152 samples (144 * 8) at 44100 Hz.
    EXPECT_DOUBLE_EQ(a.mpeg.Duration(), 1000.0 * 144 * 8 / 44100);
}

TEST(MPEGaudio, VBRIHeader)
{
    // Bytes before frames in this header, both at other offsets than in Xing.
    QByteArray data;
    PutFrames(data, 0, Header(), 417, 3);
    // Placed at the same offset 36 as a Xing block; six zero bytes precede the byte count 835,000
    // and the frame count 2000.
    Put(data, 36, "VBRI" + QByteArray(6, '\0') + BigEndian(835000) + BigEndian(2000));
    const Analysis a(data);
    ASSERT_TRUE(a.mpeg.VBR().Found);
    EXPECT_EQ(a.mpeg.VBR().ID, "VBRI");
    EXPECT_EQ(a.mpeg.VBR().Frames, 2000);
    EXPECT_EQ(a.mpeg.VBR().Bytes, 835000);
    EXPECT_EQ(a.mpeg.BitRate(), 128) << "(417.5 * 44100 / 144 / 1000 = 127.86)";
    EXPECT_DOUBLE_EQ(a.mpeg.Duration(), 2000.0 * 144 * 8 / 44100);
}

TEST(MPEGaudio, VBRBitRateRoundsHalvesToEven)
{
    // MPEG 1 Layer III at 48000 Hz: bit rate = bytes per frame / 3.
    Header h;
    h.samplingIndex = 1;
    // At 48000 Hz a frame is 144 * br / 48 = 3 * br bytes; 771 bytes over two frames average
    // 385.5, /3 = 128.5 rounds to 128, 777 gives 129.5 to 130, and 773 gives 128.83 to 129.
    const std::pair<int, int> averages[] = {{771, 128}, {777, 130}, {773, 129}};
    for (const auto &[bytes, expected] : averages) {
        QByteArray data;
        // 384 = 3 * 128, the unpadded 128 kbit/s frame at this rate.
        PutFrames(data, 0, h, 384, 3);
        Put(data, 36, "Xing" + BigEndian(0x0F) + BigEndian(2) + BigEndian(bytes));
        EXPECT_EQ(Analysis(data).mpeg.BitRate(), expected) << bytes;
    }
    // The first frame's padding byte comes off the average frame size:
    // (386.5 - 1) / 3 = 128.5.
    h.padding = 1;
    QByteArray data;
    PutFrames(data, 0, h, 385, 3);
    Put(data, 36, "Xing" + BigEndian(0x0F) + BigEndian(2) + BigEndian(773));
    EXPECT_EQ(Analysis(data).mpeg.BitRate(), 128);
}

TEST(MPEGaudio, VersionsLayersAndModes)
{
    struct Case {
        Header header;
        qint64 frameLength;
        quint16 sampleRate;
        quint16 bitRate;
        int coefficient;
        int vbrOffset;
        const char *mode;
    };
    const auto H = [](quint8 v, quint8 l, quint8 br, quint8 sr, quint8 pad, quint8 mode) {
        return Header {v, l, br, sr, pad, mode};
    };
    // coefficient times 8 is the samples per frame (48 for Layer I, 72 for Layer III of MPEG 2 and
    // 2.5, 144 otherwise); vbrOffset is header plus side information, 36, 21 or 13 bytes depending
    // on version and mode.
    const Case table[] = {
        {H(V1, L3, 9, 0, 0, Stereo), 417, 44100, 128, 144, 36, "Stereo"},
        {H(V1, L3, 9, 2, 0, Mono), 576, 32000, 128, 144, 21, "Mono"},
        {H(V1, L2, 8, 1, 0, DualChannel), 384, 48000, 128, 144, 36, "Dual Channel"},
        {H(V1, L1, 4, 0, 1, JointStereo), 143, 44100, 128, 48, 36, "Joint Stereo"},
        {H(V2, L3, 8, 0, 0, Mono), 208, 22050, 64, 72, 13, "Mono"},
        {H(V2, L3, 8, 1, 1, JointStereo), 193, 24000, 64, 72, 21, "Joint Stereo"},
        {H(V2, L2, 14, 2, 0, DualChannel), 1440, 16000, 160, 144, 21, "Dual Channel"},
        {H(V2, L1, 14, 1, 0, Stereo), 512, 24000, 256, 48, 21, "Stereo"},
        {H(V25, L3, 4, 0, 0, Mono), 208, 11025, 32, 72, 13, "Mono"},
        {H(V25, L3, 8, 1, 0, Stereo), 384, 12000, 64, 72, 21, "Stereo"},
        {H(V25, L3, 8, 2, 0, Stereo), 576, 8000, 64, 72, 21, "Stereo"},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(std::to_string(c.sampleRate) + " Hz, " + c.mode + ", frame " + std::to_string(c.frameLength));
        QByteArray data;
        PutFrames(data, 0, c.header, c.frameLength, 2);
        // Without a VBR header the duration is the 10000 bytes over the bit rate: at 128 kbit/s,
        // 10000 / 16000 = 0.625 s.
        data.resize(10000, '\0');
        const Analysis cbr(data);
        ASSERT_TRUE(cbr.mpeg.Frame().Found);
        EXPECT_EQ(cbr.mpeg.SampleRate(), c.sampleRate);
        EXPECT_EQ(cbr.mpeg.BitRate(), c.bitRate);
        EXPECT_EQ(cbr.mpeg.ChannelMode(), c.mode);
        EXPECT_DOUBLE_EQ(cbr.mpeg.Duration(), 10000.0 / c.bitRate / 1000 * 8);

        // A Xing header is looked for only right behind the side information.
        Put(data, c.vbrOffset, "Xing" + BigEndian(0x0F) + BigEndian(100) + BigEndian(100 * c.frameLength));
        const Analysis vbr(data);
        ASSERT_TRUE(vbr.mpeg.VBR().Found);
        // 100 frames, each of coefficient * 8 samples, at the sample rate.
        EXPECT_DOUBLE_EQ(vbr.mpeg.Duration(), 100.0 * c.coefficient * 8 / c.sampleRate);
        EXPECT_EQ(vbr.mpeg.BitRate(), c.bitRate);
        for (int wrong : {13, 21, 36}) {
            if (wrong == c.vbrOffset)
                continue;
            // The real block is blanked with spaces and the same block is put at each other
            // candidate offset, where it must not be recognised.
            QByteArray moved = data;
            Put(moved, c.vbrOffset, "    ");
            Put(moved, wrong, "Xing" + BigEndian(0x0F) + BigEndian(100) + BigEndian(100 * c.frameLength));
            EXPECT_FALSE(Analysis(moved).mpeg.VBR().Found) << "at " << wrong;
        }
    }
}

TEST(MPEGaudio, SearchStartsBehindTheID3v2Tag)
{
    // Frames inside the tag's padding are not audio.
    QByteArray data = ID3v2Tag(1000);
    PutFrames(data, 20, Header(), 417, 2);
    PutFrames(data, 1000, Header(), 417, 3);
    data.resize(50000, '\0');
    const Analysis a(data);
    ASSERT_TRUE(a.ok);
    EXPECT_TRUE(a.mpeg.ID3v2().Exists());
    EXPECT_EQ(a.mpeg.ID3v2().Size(), 1000);
    ASSERT_TRUE(a.mpeg.Frame().Found);
    // Position counts from the end of the tag, so the frames at 1000 report 0, and the 49000 bytes
    // behind the tag set the duration.
    EXPECT_EQ(a.mpeg.Frame().Position, 0);
    EXPECT_DOUBLE_EQ(a.mpeg.Duration(), 49000.0 / 128 / 1000 * 8);
}

TEST(MPEGaudio, GarbageBeforeTheAudioIsPassedBySearchingTheMiddle)
{
    const qint64 tagSize = 600;
    const qint64 audioStart = tagSize + 2000;
    QByteArray data = ID3v2Tag(tagSize) + QByteArray(2000, char(0x55));
    PutFrames(data, audioStart, Header(), 417, 100);
    data += ID3v1Tag();
    const qint64 length = data.size();

    // With 44428 bytes in all the middle offset is (44428 - 600) / 2 = 21914; the first frame at
    // or past it is number 47 from 0, at 2600 + 47 * 417 = 22199, so it lies 285 bytes into the
    // middle block.
    const qint64 middle = (length - tagSize) / 2;
    const qint64 framesBefore = (middle - audioStart + 416) / 417;
    const qint64 expectedPosition = audioStart + framesBefore * 417 - middle;

    CountingDevice device(data);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.LoadFromDevice(device));
    ASSERT_TRUE(mpeg.Frame().Found);
    EXPECT_EQ(mpeg.Frame().Position, expectedPosition);
    EXPECT_TRUE(device.readOffsets.contains(tagSize));
    // The block right after the tag was read and gave no frame, so the reported position comes
    // from the middle block.
    EXPECT_TRUE(device.readOffsets.contains(middle));
    // The position counts from the start of the middle block.
    EXPECT_DOUBLE_EQ(mpeg.Duration(), double(length - tagSize - 128 - expectedPosition) / 128 / 1000 * 8);
}

TEST(MPEGaudio, FrameWhoseFollowerLiesBeyondTheBlockIsPassedOver)
{
    // MPEG 2.5 Layer II, 160 kbit/s, 8000 Hz, padded: 2881 bytes a frame. The
    // first frame at 700 would need a header at 3581, outside the first block;
    // the middle block (from 6112) holds the third frame at 350 and its follower.
    const Header h {V25, L2, 14, 2, 1, Stereo};
    QByteArray data(700, char(0x55));
    PutFrames(data, 700, h, 2881, 4);
    // 700 + 4 * 2881 = 12224, so the middle is 6112, and the third frame at 700 + 2 * 2881 = 6462
    // lies 350 bytes into it.
    ASSERT_EQ(data.size(), 12224);
    const Analysis a(data);
    ASSERT_TRUE(a.mpeg.Frame().Found);
    EXPECT_EQ(a.mpeg.Frame().Position, 350);
    EXPECT_EQ(a.mpeg.SampleRate(), 8000);
    EXPECT_EQ(a.mpeg.BitRate(), 160);
}

TEST(MPEGaudio, ShortFileIsSearchedOnceWithTheRestOfTheBlockZero)
{
    // A first block that ends early is not followed by a second search.
    QByteArray data(1000, char(0x55));
    data += ID3v1Tag();
    CountingDevice device(data);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    TMPEGaudio mpeg;
    EXPECT_TRUE(mpeg.LoadFromDevice(device));
    EXPECT_FALSE(mpeg.Frame().Found);
    // With no ID3v2 tag the middle offset would be 1128 / 2 = 564.
    EXPECT_FALSE(device.readOffsets.contains(data.size() / 2));
}

TEST(MPEGaudio, ReadsAtMostTwoBlocksBesidesTheTags)
{
    // Zeros only before the ID3v1 tag, so no frame is found in either size.
    for (const qint64 size : {qint64(8000), qint64(3) << 20}) {
        QByteArray data(size, '\0');
        data += ID3v1Tag();
        CountingDevice device(data);
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        TMPEGaudio mpeg;
        EXPECT_TRUE(mpeg.LoadFromDevice(device));
        EXPECT_FALSE(mpeg.Frame().Found);
        // 10 bytes for the missing ID3v2 header, 128 for the ID3v1 tag.
        EXPECT_LE(device.bytesRead, 10 + 128 + 2 * TMPEGaudio::BlockSize) << size;
        // The lower bound requires both blocks to be read in full when neither yields a frame.
        EXPECT_GE(device.bytesRead, 2 * TMPEGaudio::BlockSize) << size;
    }
}

TEST(MPEGaudio, RandomBytesNeverBreakTheAnalysis)
{
    // Data dense in sync bytes, so that many candidates and VBR headers with
    // wild numbers are seen; every result must stay consistent.
    QRandomGenerator random(20061);
    // A fixed seed gives the same 300 inputs on each run.
    for (int round = 0; round < 300; ++round) {
        QByteArray data(int(random.bounded(200, 9000)), '\0');
        // About a quarter of the bytes are forced to 0xFF, so sync candidates are frequent.
        for (char &c : data)
            c = random.bounded(4) == 0 ? char(0xFF) : char(random.bounded(256));
        if (round % 3 == 0)
            Put(data, random.bounded(40), "Xing");
        // Every fifth round gets an ID3v2 tag of 10 to 3999 bytes in front, moving where the
        // search starts.
        if (round % 5 == 0)
            data = ID3v2Tag(random.bounded(10, 4000)) + data;
        const Analysis a(data);
        // Either a frame was found and the derived values are sane, or the analyser is fully
        // reset, with nothing in between.
        if (a.mpeg.Frame().Found) {
            EXPECT_GT(a.mpeg.SampleRate(), 0);
            EXPECT_NE(a.mpeg.ChannelMode(), "Unknown");
            EXPECT_TRUE(std::isfinite(a.mpeg.Duration()));
            EXPECT_GE(a.mpeg.Duration(), 0.0);
        } else {
            ExpectReset(a.mpeg);
        }
    }
}

TEST(MPEGaudio, SongEncodedByLame)
{
    const QString lame = QStandardPaths::findExecutable("lame");
    if (lame.isEmpty())
        GTEST_SKIP() << "lame is not installed";
    // Three seconds of a 440 Hz tone, 16-bit mono PCM.
    QByteArray pcm;
    for (int i = 0; i < 3 * 44100; ++i) {
        // Amplitude 8000 of the 16-bit range; each sample is appended low byte first to match
        // --little-endian.
        const auto sample = qint16(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
        pcm.append(char(sample & 0xFF)).append(char((sample >> 8) & 0xFF));
    }
    TempDir dir;
    struct Case {
        QStringList options;
        bool vbr;
    };
    const Case table[] = {{{"-b", "128"}, false}, {{"-V", "4"}, true}};
    for (const Case &c : table) {
        const QString out = dir.file(c.vbr ? "vbr.mp3" : "cbr.mp3");
        QProcess process;
        // -m m encodes mono; the case's options choose 128 kbit/s constant or -V 4 variable rate,
        // and lame writes straight to the output file.
        process.start(lame,
            QStringList {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--little-endian", "-m", "m"} + c.options
                + QStringList {"-", out});
        ASSERT_TRUE(process.waitForStarted(60000));
        process.write(pcm);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(120000));
        ASSERT_EQ(process.exitCode(), 0);

        TMPEGaudio mpeg;
        ASSERT_TRUE(mpeg.LoadFromFile(out));
        ASSERT_TRUE(mpeg.Frame().Found);
        EXPECT_EQ(mpeg.Frame().Position, 0);
        EXPECT_EQ(mpeg.SampleRate(), 44100);
        EXPECT_EQ(mpeg.ChannelMode(), "Mono");
        EXPECT_EQ(mpeg.VBR().Found, c.vbr); // lame marks constant rates "Info", not "Xing"
        if (!c.vbr) {
            EXPECT_EQ(mpeg.BitRate(), 128);
        }
        EXPECT_GT(mpeg.BitRate(), 0);
        EXPECT_NEAR(mpeg.Duration(), 3.0, 0.15);
    }
}
