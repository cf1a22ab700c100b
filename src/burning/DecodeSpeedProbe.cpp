/*
 * Times decoding through CdAudioTrack, in blocks of 32 sectors, across the files in order until
 * enough audio is read, and turns that rate into a write speed.
 */
#include "burning/DecodeSpeedProbe.h"

#include "burning/CdAudioTrack.h"

#include <QElapsedTimer>

#include <algorithm>

namespace wc {

double DecodeSpeedProbe::Measure(const QStringList &files, double seconds)
{
    std::vector<char> block(size_t(CdAudioTrack::SectorBytes) * 32);
    const qint64 wanted = qint64(seconds * CdAudioTrack::SampleRate) * CdAudioTrack::FrameBytes;
    qint64 decoded = 0;
    qint64 nanoseconds = 0;
    for (const QString &file : files) {
        CdAudioTrack track;
        if (!track.Open(file))
            continue;
        QElapsedTimer clock;
        clock.start();
        int read = 0;
        while (decoded < wanted && (read = track.Read(block.data(), int(block.size()))) > 0)
            decoded += read;
        // Only the reading is timed; opening each file is left out of the rate.
        nanoseconds += clock.nsecsElapsed();
        if (decoded >= wanted)
            break;
    }
    if (decoded == 0 || nanoseconds <= 0)
        return 0;
    const double audioSeconds = double(decoded) / (CdAudioTrack::SampleRate * CdAudioTrack::FrameBytes);
    return audioSeconds / (double(nanoseconds) / 1e9);
}

int DecodeSpeedProbe::ChooseSpeed(
    const std::vector<int> &speedsKBps, double decodeSpeed, double kBpsPer1x, double share)
{
    if (speedsKBps.empty())
        return 0;
    // E.g. decodeSpeed 8, share 0.5 and 176.4 give a limit of 705.6 kB/s, so from {1764, 705, 352}
    // the speed 705 is chosen.
    const double limit = decodeSpeed * share * kBpsPer1x;
    int best = 0;
    for (int speed : speedsKBps) {
        if (speed <= limit)
            best = std::max(best, speed);
    }
    // When every speed is above the limit, the slowest one is used.
    return best > 0 ? best : *std::min_element(speedsKBps.begin(), speedsKBps.end());
}

} // namespace wc
