#include "recorder/SongChangeFinder.h"

#include "recorder/engine/Fft.h"
#include "recorder/engine/FileDecoder.h"
#include "recorder/engine/Mp3FileDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <iterator>
#include <memory>
#include <numbers>

namespace wc {

namespace {

constexpr int kFrame = 1024; // 46 ms at 22050 Hz
constexpr int kHop = 512;
constexpr double kHopSeconds = double(kHop) / SongChangeFinder::SampleRate;
// The measures of a frame (see Features): five of timbre and loudness, then
// twelve pitch-class shares.
constexpr int kTimbre = 5;
constexpr int kPitchClasses = 12;
constexpr int kMeasures = kTimbre + kPitchClasses;
using Measures = std::array<double, kMeasures>;
constexpr double kLowHz = 60;
constexpr double kHighHz = 10000;
constexpr double kPitchLowHz = 180;
constexpr double kPitchHighHz = 4200;
// How much a difference in harmony weighs against one in timbre: songs of
// the same band differ mostly in key, tempo and melody.
constexpr double kPitchWeight = 1;
// Frames are averaged over half seconds; a moment is judged on the seconds
// on each side of it, longer than a bar.
constexpr double kBlockSeconds = 0.5;
// The exact moment is placed by comparing this much on each side.
constexpr double kRefineSeconds = 1.5;
// Half-second boundaries next to the peak that come this near its novelty
// cannot be told from it: a crossfade, or a block straddling the change,
// spreads one change over two or three boundaries, and which of them comes
// out highest is chance. The exact moment is looked for around all of them,
// not around the highest alone.
constexpr double kNearPeakShare = 0.9;
// A sharp break in the sound this far before the placed moment, standing
// this far above the usual change from one tenth of a second to the next,
// is where the new song really began (see EarlierBreak).
constexpr double kBreakReachSeconds = 1.0;
constexpr size_t kBreakFrames = 4; // 93 ms on each side
constexpr double kBreakRatio = 6;
// A change must stand this far above the window's typical novelty, and be
// at least this large.
constexpr double kClearRatio = 2.5;
constexpr double kMinimumNovelty = 0.25;
constexpr double kVeryClearFactor = 2.0;

// What a frame sounds like: loudness, brightness (spectral centroid),
// noisiness (spectral flatness), the share of high frequencies, how much
// louder it got than the frame before (onsets: the drums), and how its
// energy falls on the twelve pitch classes (the key). A chord change moves
// the first five little and the pitch classes within the key; another song
// moves most of them.
std::vector<Measures> Features(const std::vector<float> &mono)
{
    std::vector<Measures> features;
    if (mono.size() < size_t(kFrame))
        return features;
    features.reserve((mono.size() - kFrame) / kHop + 1);
    std::vector<double> window(kFrame);
    for (int i = 0; i < kFrame; ++i)
        window[size_t(i)] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kFrame - 1));
    const int low = int(kLowHz * kFrame / SongChangeFinder::SampleRate);
    const int high = int(kHighHz * kFrame / SongChangeFinder::SampleRate);
    const int split = int(4000.0 * kFrame / SongChangeFinder::SampleRate);
    std::vector<double> log2Hz(kFrame / 2, 0.0);
    std::vector<int> pitchClass(kFrame / 2, -1);
    for (int k = 1; k < kFrame / 2; ++k) {
        const double hz = double(k) * SongChangeFinder::SampleRate / kFrame;
        log2Hz[size_t(k)] = std::log2(hz);
        if (hz >= kPitchLowHz && hz <= kPitchHighHz)
            pitchClass[size_t(k)] = (int(std::lround(12 * std::log2(hz / 440.0))) % 12 + 12) % 12;
    }
    std::vector<std::complex<double>> buffer(kFrame);
    std::vector<double> previous(kFrame / 2, 0.0);
    for (size_t start = 0; start + kFrame <= mono.size(); start += kHop) {
        for (int i = 0; i < kFrame; ++i)
            buffer[size_t(i)] = mono[start + size_t(i)] * window[size_t(i)];
        engine::Fft(buffer);
        double energy = 0, weighted = 0, logSum = 0, highEnergy = 0, flux = 0;
        Measures f {};
        double pitchTotal = 0;
        for (int k = low; k < high; ++k) {
            const double power = std::norm(buffer[size_t(k)]) + 1e-9;
            const double magnitude = std::sqrt(power);
            energy += power;
            weighted += power * log2Hz[size_t(k)];
            logSum += std::log(power);
            if (k >= split)
                highEnergy += power;
            flux += std::max(0.0, magnitude - previous[size_t(k)]);
            previous[size_t(k)] = magnitude;
            if (const int pc = pitchClass[size_t(k)]; pc >= 0) {
                f[size_t(kTimbre + pc)] += magnitude;
                pitchTotal += magnitude;
            }
        }
        const int bins = high - low;
        f[0] = std::log10(energy);
        f[1] = weighted / energy;
        f[2] = (logSum / bins - std::log(energy / bins)) / std::log(10.0); // flatness, log10
        f[3] = std::log10(highEnergy / energy + 1e-6);
        f[4] = std::log10(flux + 1e-6);
        for (int pc = 0; pc < kPitchClasses; ++pc)
            f[size_t(kTimbre + pc)] = pitchTotal > 0 ? f[size_t(kTimbre + pc)] / pitchTotal : 0.0;
        features.push_back(f);
    }
    return features;
}

double Distance(const Measures &a, const Measures &b)
{
    double timbre = 0, pitch = 0;
    for (int i = 0; i < kTimbre; ++i)
        timbre += (a[size_t(i)] - b[size_t(i)]) * (a[size_t(i)] - b[size_t(i)]);
    for (int i = kTimbre; i < kMeasures; ++i)
        pitch += (a[size_t(i)] - b[size_t(i)]) * (a[size_t(i)] - b[size_t(i)]);
    return std::sqrt(timbre / kTimbre + kPitchWeight * pitch);
}

// Running sums of the frames' measures, for the mean of any stretch.
class FrameSums {
public:
    explicit FrameSums(const std::vector<Measures> &features)
        : m_sums(features.size() + 1, Measures {})
    {
        for (size_t i = 0; i < features.size(); ++i)
            for (int m = 0; m < kMeasures; ++m)
                m_sums[i + 1][size_t(m)] = m_sums[i][size_t(m)] + features[i][size_t(m)];
    }
    size_t Frames() const { return m_sums.size() - 1; }
    // The mean of frames [from, to).
    Measures Mean(size_t from, size_t to) const
    {
        Measures mean {};
        const double count = double(std::max<size_t>(1, to - from));
        for (int m = 0; m < kMeasures; ++m)
            mean[size_t(m)] = (m_sums[to][size_t(m)] - m_sums[from][size_t(m)]) / count;
        return mean;
    }

private:
    std::vector<Measures> m_sums;
};

// The novelty of a change between blocks t-1 and t: how far the blocks on
// one side lie from those on the other, less how far they lie from each
// other on each side.
double Novelty(const std::vector<Measures> &blocks, size_t t, size_t before, size_t after)
{
    double across = 0, within = 0;
    for (size_t i = t - before; i < t; ++i)
        for (size_t j = t; j < t + after; ++j)
            across += Distance(blocks[i], blocks[j]);
    double pairs = 0;
    for (size_t i = t - before; i < t; ++i)
        for (size_t j = i + 1; j < t; ++j, ++pairs)
            within += Distance(blocks[i], blocks[j]);
    for (size_t i = t; i < t + after; ++i)
        for (size_t j = i + 1; j < t + after; ++j, ++pairs)
            within += Distance(blocks[i], blocks[j]);
    return across / double(before * after) - (pairs > 0 ? within / pairs : 0.0);
}

// Places a change found between half seconds to the frame: where the
// stretches on either side of it differ most, within half a second of the
// block boundaries [first, last] (seconds) that the coarse novelty could
// not tell apart.
double Refined(const FrameSums &sums, double first, double last)
{
    const size_t span = size_t(kRefineSeconds / kHopSeconds);
    const size_t firstFrame = size_t(std::lround(first / kHopSeconds));
    const size_t lastFrame = size_t(std::lround(last / kHopSeconds));
    const size_t reach = size_t(kBlockSeconds / kHopSeconds);
    double best = -1;
    size_t bestFrame = firstFrame;
    for (size_t f = firstFrame > reach ? firstFrame - reach : 0; f <= lastFrame + reach; ++f) {
        if (f < span / 2 || f + span / 2 > sums.Frames())
            continue;
        const size_t from = f > span ? f - span : 0;
        const size_t to = std::min(sums.Frames(), f + span);
        const double d = Distance(sums.Mean(from, f), sums.Mean(f, to));
        if (d > best) {
            best = d;
            bestFrame = f;
        }
    }
    // A frame's measures describe the 46 ms from its start: the change lies
    // half a frame in.
    return (double(bestFrame) + 0.5 * kFrame / kHop) * kHopSeconds;
}

// A song that swells in is placed where it has grown loud enough to
// outweigh the one before, which is late: the cut itself lies at a sharp
// break in the sound shortly before. Only a break far sharper than the
// window's usual change from one moment to the next counts; a song's own
// notes and beats do not come near it. Never later than `placed`: a break
// after it would rather be the new song's first loud bar.
double EarlierBreak(const FrameSums &sums, double placed)
{
    const size_t frames = sums.Frames();
    if (frames < 4 * kBreakFrames)
        return placed;
    const auto breakAt = [&](size_t f) {
        return Distance(sums.Mean(f - kBreakFrames, f), sums.Mean(f, f + kBreakFrames));
    };
    std::vector<double> breaks;
    breaks.reserve(frames);
    for (size_t f = kBreakFrames; f + kBreakFrames <= frames; ++f)
        breaks.push_back(breakAt(f));
    std::nth_element(breaks.begin(), breaks.begin() + std::ptrdiff_t(breaks.size() / 2), breaks.end());
    const double usual = breaks[breaks.size() / 2];
    const double halfFrame = 0.5 * kFrame / kHop;
    const long placedFrame = std::lround(placed / kHopSeconds - halfFrame);
    const long first = std::max(long(kBreakFrames), placedFrame - std::lround(kBreakReachSeconds / kHopSeconds));
    const long last = std::min(placedFrame, long(frames - kBreakFrames));
    double sharpest = 0;
    long sharpestFrame = -1;
    for (long f = first; f <= last; ++f) {
        if (const double d = breakAt(size_t(f)); d > sharpest) {
            sharpest = d;
            sharpestFrame = f;
        }
    }
    if (sharpestFrame < 0 || sharpest < kBreakRatio * usual)
        return placed;
    return (double(sharpestFrame) + halfFrame) * kHopSeconds;
}

// Reads up to `seconds` into a decoder that cannot seek, decoding only the
// last second of it, which the decoder needs to sound right again.
bool PassOver(engine::IDecoder &decoder, double seconds)
{
    constexpr double kSettle = 1.0;
    std::vector<float> block(4096);
    for (;;) {
        const double at = decoder.PositionSeconds();
        if (at >= seconds)
            return true;
        decoder.SetDecoding(at >= seconds - kSettle);
        const double left = std::ceil((seconds - at) * SongChangeFinder::SampleRate);
        if (decoder.Read(block.data(), int(std::clamp(left, 1.0, double(block.size())))) <= 0)
            return false;
    }
}

} // namespace

bool SongChangeFinder::Change::Clear() const
{
    return novelty >= kMinimumNovelty && novelty >= kClearRatio * typical;
}

bool SongChangeFinder::Change::VeryClear() const
{
    return novelty >= kVeryClearFactor * kMinimumNovelty && novelty >= kVeryClearFactor * kClearRatio * typical;
}

QString SongChangeFinder::Change::Measures() const
{
    return QStringLiteral("novelty %1, typical %2").arg(novelty, 0, 'f', 2).arg(typical, 0, 'f', 2);
}

std::optional<SongChangeFinder::Change> SongChangeFinder::BestChange(
    const std::vector<float> &mono, double from, double to)
{
    const auto features = Features(mono);
    const FrameSums sums(features);
    const size_t perBlock = size_t(kBlockSeconds / kHopSeconds);
    std::vector<Measures> blocks;
    for (size_t start = 0; start + perBlock <= features.size(); start += perBlock)
        blocks.push_back(sums.Mean(start, start + perBlock));
    const size_t side = size_t(SideSeconds / kBlockSeconds);
    const size_t shortest = size_t(ShortestSideSeconds / kBlockSeconds);
    std::vector<std::pair<double, double>> novelty; // seconds, value
    for (size_t t = shortest; t + shortest <= blocks.size(); ++t) {
        const double at = double(t * perBlock) * kHopSeconds;
        if (at < from || at > to)
            continue;
        novelty.emplace_back(at, Novelty(blocks, t, std::min(side, t), std::min(side, blocks.size() - t)));
    }
    if (novelty.size() < 3)
        return std::nullopt;
    const auto peak = std::max_element(
        novelty.begin(), novelty.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    std::vector<double> values;
    values.reserve(novelty.size());
    for (const auto &n : novelty)
        values.push_back(std::abs(n.second));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    auto first = peak, last = peak;
    while (first != novelty.begin() && std::prev(first)->second >= kNearPeakShare * peak->second)
        --first;
    while (std::next(last) != novelty.end() && std::next(last)->second >= kNearPeakShare * peak->second)
        ++last;
    Change change;
    change.at = EarlierBreak(sums, Refined(sums, first->first, last->first));
    change.novelty = peak->second;
    change.typical = values[values.size() / 2];
    return change;
}

std::optional<double> SongChangeFinder::FindInSamples(const std::vector<float> &mono, double from, double to)
{
    const auto change = BestChange(mono, from, to);
    if (!change || !change->Clear())
        return std::nullopt;
    return change->at;
}

std::optional<SongChangeFinder::Change> SongChangeFinder::BestChangeInFile(
    const QString &file, double mark, double window)
{
    const double start = std::max(0.0, mark - window - SideSeconds - 0.5);
    const double end = mark + window + SideSeconds + 0.5;
    // The catcher's recordings are MP3: read without FFmpeg, which a
    // catcher that copies streams never needs otherwise.
    std::unique_ptr<engine::IDecoder> decoder = engine::Mp3FileDecoder::Open(file, SampleRate, 1);
    if (decoder) {
        if (!PassOver(*decoder, start))
            return std::nullopt;
    } else {
        decoder = engine::FileDecoder::Open(file, SampleRate, 1);
        if (!decoder || (start > 0 && !decoder->Seek(start)))
            return std::nullopt;
    }
    std::vector<float> mono;
    mono.reserve(size_t((end - start) * SampleRate));
    std::vector<float> block(4096);
    while (mono.size() < size_t((end - start) * SampleRate)) {
        const int frames = decoder->Read(block.data(), int(block.size()));
        if (frames <= 0)
            break;
        mono.insert(mono.end(), block.begin(), block.begin() + frames);
    }
    auto found = BestChange(mono, mark - window - start, mark + window - start);
    if (found)
        found->at += start;
    return found;
}

std::optional<double> SongChangeFinder::FindInFile(const QString &file, double mark, double window)
{
    const auto change = BestChangeInFile(file, mark, window);
    if (!change || !change->Clear())
        return std::nullopt;
    return change->at;
}

} // namespace wc
