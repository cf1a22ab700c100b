// libFuzzer entry: any file, however broken, must be analysed without a crash,
// a hang or a read outside its buffers. The tags are read from the same bytes,
// so their parsers are exercised too. Built as mpeg_fuzz (see CMakeLists.txt).
#include "metadata/MPEGaudio.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return 0;

    wc::TMPEGaudio mpeg;
    mpeg.LoadFromDevice(buffer);

    // The derived values must be computable and sane for whatever was found.
    const double duration = mpeg.Duration();
    const quint16 bitRate = mpeg.BitRate();
    const quint16 sampleRate = mpeg.SampleRate();
    const QString mode = mpeg.ChannelMode();
    if (!std::isfinite(duration) || duration < 0)
        std::abort();
    if (mpeg.Frame().Found && (sampleRate == 0 || mode == QLatin1String("Unknown")))
        std::abort();
    if (!mpeg.Frame().Found && (bitRate != 0 || sampleRate != 0 || duration != 0))
        std::abort();
    if (mpeg.Frame().Found && (mpeg.Frame().Position < 0 || mpeg.Frame().Position > 1729))
        std::abort();
    return 0;
}
