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
// Levels are averaged over this many neighbouring readings (100 ms apart),
// so one quiet reading inside a song does not count as a gap.
constexpr int kSmoothing = 3;

} // namespace

TSongBoundaries::TSongBoundaries() : m_options(Options()) {}
TSongBoundaries::TSongBoundaries(Options options) : m_options(options) {}

void TSongBoundaries::Start(const QString &title)
{
    m_titleKey = matchKey(title);
    m_songStart.reset();
    m_songEnd.reset();
    m_levels.clear();
}

bool TSongBoundaries::NamesWishedSong(const QString &announcement) const
{
    return !m_titleKey.isEmpty() && matchKey(announcement).contains(m_titleKey);
}

void TSongBoundaries::Announcement(double at, const QString &text)
{
    if (m_songEnd)
        return;
    const bool wished = NamesWishedSong(text);
    if (!m_songStart) {
        if (wished)
            m_songStart = at;
        return;
    }
    if (!wished)
        m_songEnd = at;
}

void TSongBoundaries::Level(double at, int left, int right)
{
    m_levels.push_back({at, std::max(left, right)});
}

bool TSongBoundaries::ShouldFinish(double now) const
{
    if (MaxLengthReached(now))
        return true;
    return m_songEnd && now >= *m_songEnd + m_options.paddingSeconds + 0.5;
}

int TSongBoundaries::TypicalLevel() const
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

std::optional<double> TSongBoundaries::QuietestMoment(double from, double to) const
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

std::optional<TSongBoundaries::Cut> TSongBoundaries::KeptPart(double length) const
{
    if (!m_songStart)
        return std::nullopt;
    const double padding = m_options.paddingSeconds;
    Cut cut;
    const double start = *m_songStart;
    cut.from = QuietestMoment(start - padding, start + padding).value_or(start - padding);
    if (m_songEnd) {
        const double end = *m_songEnd;
        cut.to = QuietestMoment(end - padding, end + padding).value_or(end + padding);
    } else {
        cut.to = length;
    }
    cut.from = std::clamp(cut.from, 0.0, length);
    cut.to = std::clamp(cut.to, cut.from, length);
    return cut;
}

} // namespace wc
