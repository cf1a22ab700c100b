#include "recorder/SongBoundaries.h"

#include <algorithm>

namespace wc {

namespace {

// Letters and digits in lower case: announcements differ from the service's
// texts in case, blanks and punctuation.
QString matchKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            key += c.toLower();
    }
    return key;
}

// A moment counts as quiet when its level is below this share of the
// song's typical level.
constexpr double kQuietShare = 0.2;
// The gap between two songs: at least this long and far below the music.
constexpr double kGapSeconds = 0.25;
constexpr double kGapShare = 0.1;
// Levels are averaged over this many neighbouring readings (100 ms apart),
// so one quiet reading inside a song does not count as a gap.
constexpr int kSmoothing = 3;

} // namespace

SongBoundaries::SongBoundaries()
    : m_options(Options())
{
}
SongBoundaries::SongBoundaries(Options options)
    : m_options(options)
{
}

void SongBoundaries::Start(const QString &title)
{
    m_titleKey = matchKey(title);
    m_songStart.reset();
    m_songEnd.reset();
    m_beganBeforeTuneIn = false;
    m_announced = false;
    m_betweenGaps = false;
    m_gapsCheckedTo = 0;
    m_levels.clear();
}

void SongBoundaries::StartBetweenGaps(const QString &title)
{
    Start(title);
    m_betweenGaps = true;
}

bool SongBoundaries::Names(const QString &wishedTitle, const QString &announcement)
{
    const QString key = matchKey(wishedTitle);
    return !key.isEmpty() && matchKey(announcement).contains(key);
}

bool SongBoundaries::NamesWishedSong(const QString &announcement) const
{
    return !m_titleKey.isEmpty() && matchKey(announcement).contains(m_titleKey);
}

void SongBoundaries::Announcement(double at, const QString &text, bool first)
{
    m_announced = true;
    if (m_songEnd)
        return;
    const bool wished = NamesWishedSong(text);
    if (!m_songStart) {
        if (wished) {
            m_songStart = at;
            m_beganBeforeTuneIn = first;
        }
        return;
    }
    if (!wished)
        m_songEnd = at;
}

void SongBoundaries::Level(double at, int left, int right)
{
    m_levels.push_back({at, std::max(left, right)});
    if (m_betweenGaps)
        FollowGaps(at);
}

// Looked at once a second, over the last stretch of levels: a gap counts
// once it has ended (the music is back).
void SongBoundaries::FollowGaps(double now)
{
    constexpr double kMusicBeforeJudging = 5; // the typical level needs music first
    if (m_songEnd || now < kMusicBeforeJudging || now - m_gapsCheckedTo < 1.0)
        return;
    for (const Stretch &gap : QuietStretches(std::max(0.0, m_gapsCheckedTo - 2), now)) {
        if (gap.to > now - 0.15)
            continue; // still quiet: not over yet
        const double middle = (gap.from + gap.to) / 2;
        if (!m_songStart) {
            m_songStart = middle;
        } else if (middle - *m_songStart >= MinGapSongSeconds) {
            m_songEnd = middle;
            break;
        }
    }
    m_gapsCheckedTo = now;
}

bool SongBoundaries::ShouldFinish(double now) const
{
    if (MaxLengthReached(now))
        return true;
    return m_songEnd && now >= *m_songEnd + std::max(m_options.paddingSeconds, m_options.searchSeconds) + 0.5;
}

int SongBoundaries::TypicalLevel() const
{
    if (m_levels.empty())
        return 0;
    std::vector<int> values;
    values.reserve(m_levels.size());
    for (const LevelSample &sample : m_levels)
        values.push_back(sample.level);
    auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::optional<double> SongBoundaries::QuietestMoment(double from, double to) const
{
    const int typical = TypicalLevel();
    if (typical <= 0)
        return std::nullopt;
    std::optional<double> best;
    double bestLevel = 0;
    const int count = int(m_levels.size());
    for (int i = 0; i < count; ++i) {
        if (m_levels[size_t(i)].at < from || m_levels[size_t(i)].at > to)
            continue;
        double sum = 0;
        int used = 0;
        for (int j = std::max(0, i - kSmoothing / 2); j <= std::min(count - 1, i + kSmoothing / 2); ++j, ++used)
            sum += m_levels[size_t(j)].level;
        const double average = sum / used;
        if (!best || average < bestLevel) {
            best = m_levels[size_t(i)].at;
            bestLevel = average;
        }
    }
    if (!best || bestLevel > typical * kQuietShare)
        return std::nullopt;
    return best;
}

std::vector<SongBoundaries::Stretch> SongBoundaries::QuietStretches(double from, double to) const
{
    std::vector<Stretch> stretches;
    const int typical = TypicalLevel();
    if (typical <= 0 || m_levels.size() < 2)
        return stretches;
    // A reading covers the time since the one before it.
    const double period = std::max(0.01, (m_levels.back().at - m_levels.front().at) / double(m_levels.size() - 1));
    std::optional<Stretch> open;
    const auto close = [&] {
        if (open && open->to - open->from >= kGapSeconds - 1e-6)
            stretches.push_back(*open);
        open.reset();
    };
    for (const LevelSample &sample : m_levels) {
        if (sample.at < from || sample.at > to + period) {
            close();
            continue;
        }
        if (sample.level <= typical * kGapShare) {
            if (!open)
                open = Stretch {sample.at - period, sample.at};
            else
                open->to = sample.at;
        } else {
            close();
        }
    }
    close();
    return stretches;
}

std::optional<double> SongBoundaries::GapCut(double mark) const
{
    const double window = m_options.searchSeconds;
    if (window <= 0)
        return std::nullopt;
    std::optional<Stretch> nearest;
    double nearestDistance = 0;
    for (const Stretch &stretch : QuietStretches(mark - window, mark + window)) {
        // A gap reaching out of the window is not one the announcement marks.
        if (stretch.from < mark - window - 1e-6 || stretch.to > mark + window + 1e-6)
            continue;
        const double distance
            = mark < stretch.from ? stretch.from - mark : (mark > stretch.to ? mark - stretch.to : 0.0);
        if (!nearest || distance < nearestDistance) {
            nearest = stretch;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return std::nullopt;
    // In the middle of the gap: nothing of either song is cut away, and
    // nothing of the neighbouring song stays.
    return (nearest->from + nearest->to) / 2;
}

std::optional<SongBoundaries::Cut> SongBoundaries::KeptPart(double length, const AudioChange &audioChange) const
{
    if (!m_songStart)
        return std::nullopt;
    const double padding = m_options.paddingSeconds;
    // Stations announce titles seconds early or late: a gap near the mark is
    // where the song really changes; without one, a clear change in the
    // sound itself; without that, the padding rule.
    // A change found in the audio is only as exact as the half seconds it
    // is measured in: the cut keeps that much of the neighbour rather than
    // lose the song's first or last moments (outward = -1 at the start, +1
    // at the end).
    const auto cutNear = [&](double mark, double paddedCut, double outward) {
        if (const auto gap = GapCut(mark))
            return *gap;
        if (audioChange && m_options.searchSeconds > 0) {
            if (const auto change = audioChange(mark))
                return *change + outward * ChangeMarginSeconds;
        }
        return QuietestMoment(mark - padding, mark + padding).value_or(paddedCut);
    };
    Cut cut;
    const double start = *m_songStart;
    cut.from = cutNear(start, start - padding, -1);
    if (m_songEnd) {
        const double end = *m_songEnd;
        cut.to = cutNear(end, end + padding, +1);
    } else {
        cut.to = length;
    }
    cut.from = std::clamp(cut.from, 0.0, length);
    cut.to = std::clamp(cut.to, cut.from, length);
    return cut;
}

} // namespace wc
