#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace wc {

// The EBU R128 loudness of one song, decoded whole by the engine's decoders
// (libmpg123 for MP3, FFmpeg for anything else) at its own sample rate and
// channel count, measured by libebur128.
class LoudnessMeter {
public:
    LoudnessMeter();
    ~LoudnessMeter();
    LoudnessMeter(LoudnessMeter &&) noexcept;
    LoudnessMeter &operator=(LoudnessMeter &&) noexcept;

    // Decodes and measures the song; blocks for the decoding (about 1/50 of
    // the song's length or less per core). False with the reason in Error()
    // when the song cannot be decoded. Any thread, one call at a time.
    bool Measure(const QString &file);

    const QString &Error() const { return m_error; }
    // Integrated loudness in LUFS (-70 or below: silence).
    double Loudness() const { return m_loudness; }
    // Highest sample, 1.0 = full scale.
    double Peak() const { return m_peak; }
    double Seconds() const { return m_seconds; }

    // The integrated loudness of all measured songs together (the album's),
    // gated over their blocks as one programme; meters that failed are
    // passed over. -HUGE_VAL when none was measured.
    static double AlbumLoudness(const std::vector<LoudnessMeter> &meters);

private:
    struct State;

    std::unique_ptr<State> m_state;
    QString m_error;
    double m_loudness = 0;
    double m_peak = 0;
    double m_seconds = 0;
};

} // namespace wc
