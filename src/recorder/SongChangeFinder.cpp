#include "recorder/SongChangeFinder.h"

#include "recorder/engine/Fft.h"
#include "recorder/engine/FileDecoder.h"
#include "recorder/engine/Mp3FileDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

namespace wc {

namespace {

constexpr int kFrame = 1024; // 46 ms at 22050 Hz
constexpr int kHop = 512;
// The measures of a frame (see Features).
constexpr int kBands = 5;
constexpr double kLowHz = 60;
constexpr double kHighHz = 10000;
// Frames are averaged over half seconds; a moment is judged on the seconds
// on each side of it, longer than a bar.
constexpr double kBlockSeconds = 0.5;
constexpr double kSideSeconds = 3;
// A change must stand this far above the window's typical novelty, and be
// at least this large (log10 band level units).
constexpr double kClearRatio = 2.5;
constexpr double kMinimumNovelty = 0.25;

// What a frame sounds like, whatever notes it plays: loudness, brightness
// (spectral centroid), noisiness (spectral flatness), the share of high
// frequencies, and how much louder it got than the frame before (onsets:
// the drums). A chord change moves none of them much; another song most.
std::vector<std::array<double, kBands>> Features(const std::vector<float> &mono)
{
    std::vector<std::array<double, kBands>> features;
    if (mono.size() < size_t(kFrame))
        return features;
    std::vector<double> window(kFrame);
    for (int i = 0; i < kFrame; ++i)
        window[size_t(i)] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kFrame - 1));
    std::vector<std::complex<double>> buffer(kFrame);
    std::vector<double> previous(kFrame / 2, 0.0);
    const int low = int(kLowHz * kFrame / SongChangeFinder::SampleRate);
    const int high = int(kHighHz * kFrame / SongChangeFinder::SampleRate);
    const int split = int(4000.0 * kFrame / SongChangeFinder::SampleRate);
    for (size_t start = 0; start + kFrame <= mono.size(); start += kHop) {
        for (int i = 0; i < kFrame; ++i)
            buffer[size_t(i)] = mono[start + size_t(i)] * window[size_t(i)];
        engine::Fft(buffer);
        double energy = 0, weighted = 0, logSum = 0, highEnergy = 0, flux = 0;
        for (int k = low; k < high; ++k) {
            const double power = std::norm(buffer[size_t(k)]) + 1e-9;
            const double magnitude = std::sqrt(power);
            energy += power;
            weighted += power * std::log2(double(k) * SongChangeFinder::SampleRate / kFrame);
            logSum += std::log(power);
            if (k >= split)
                highEnergy += power;
            flux += std::max(0.0, magnitude - previous[size_t(k)]);
            previous[size_t(k)] = magnitude;
        }
        const int bins = high - low;
        std::array<double, kBands> f {};
        f[0] = std::log10(energy);
        f[1] = weighted / energy;
        f[2] = (logSum / bins - std::log(energy / bins)) / std::log(10.0); // flatness, log10
        f[3] = std::log10(highEnergy / energy + 1e-6);
        f[4] = std::log10(flux + 1e-6);
        features.push_back(f);
    }
    return features;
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

std::optional<double> SongChangeFinder::FindInSamples(const std::vector<float> &mono, double from, double to)
{
    const auto features = Features(mono);
    // Half-second blocks of averaged frames.
    const size_t perBlock = size_t(kBlockSeconds * SampleRate / kHop);
    std::vector<std::array<double, kBands>> blocks;
    for (size_t start = 0; start + perBlock <= features.size(); start += perBlock) {
        std::array<double, kBands> mean {};
        for (size_t i = start; i < start + perBlock; ++i)
            for (int b = 0; b < kBands; ++b)
                mean[size_t(b)] += features[i][size_t(b)] / double(perBlock);
        blocks.push_back(mean);
    }
    const auto distance = [&blocks](size_t i, size_t j) {
        double sum = 0;
        for (int b = 0; b < kBands; ++b) {
            const double d = blocks[i][size_t(b)] - blocks[j][size_t(b)];
            sum += d * d;
        }
        return std::sqrt(sum / kBands);
    };
    const size_t side = size_t(kSideSeconds / kBlockSeconds);
    std::vector<std::pair<double, double>> novelty; // seconds, value
    for (size_t t = side; t + side <= blocks.size(); ++t) {
        const double at = double(t * perBlock * kHop) / SampleRate;
        if (at < from || at > to)
            continue;
        double across = 0;
        double within = 0;
        for (size_t i = t - side; i < t; ++i) {
            for (size_t j = t; j < t + side; ++j)
                across += distance(i, j);
        }
        for (size_t i = t - side; i < t; ++i)
            for (size_t j = i + 1; j < t; ++j)
                within += distance(i, j);
        for (size_t i = t; i < t + side; ++i)
            for (size_t j = i + 1; j < t + side; ++j)
                within += distance(i, j);
        const double pairsWithin = double(side * (side - 1));
        novelty.emplace_back(at, across / double(side * side) - within / pairsWithin);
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
    const double typical = values[values.size() / 2];
    if (peak->second < kMinimumNovelty || peak->second < kClearRatio * typical)
        return std::nullopt;
    return peak->first;
}

std::optional<double> SongChangeFinder::FindInFile(const QString &file, double mark, double window)
{
    const double start = std::max(0.0, mark - window - kSideSeconds - 0.5);
    const double end = mark + window + kSideSeconds + 0.5;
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
    const auto found = FindInSamples(mono, mark - window - start, mark + window - start);
    if (!found)
        return std::nullopt;
    return *found + start;
}

} // namespace wc
