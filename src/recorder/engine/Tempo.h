#pragma once

#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace wc::engine {

// Tempo change without pitch change (SoundTouch). A percentage of 0 means
// off: audio passes untouched and without SoundTouch's delay.
//
// Not thread-safe: the channel's pump thread owns it.
class Tempo {
public:
    Tempo(int sampleRate, int channels);
    ~Tempo();
    Tempo(const Tempo &) = delete;
    Tempo &operator=(const Tempo &) = delete;

    // -95 .. +5000 percent change of speed; 0 = normal speed, off.
    void SetPercent(double percent);
    double Percent() const { return m_percent; }
    bool Active() const { return m_percent != 0.0; }

    // Feeds `frames` interleaved frames and appends what is ready to `out`.
    void Process(const float *in, int frames, std::vector<float> &out);
    // At the end of the stream: appends what is still inside.
    void Flush(std::vector<float> &out);
    // Forgets what is inside (after a seek or stop).
    void Clear();

private:
    void Receive(std::vector<float> &out);

    std::unique_ptr<soundtouch::SoundTouch> m_touch;
    int m_channels;
    double m_percent = 0;
};

} // namespace wc::engine
