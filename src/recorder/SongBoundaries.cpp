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
    m_tuneInUnjudged = false;
    m_startFromAudio.reset();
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
            m_tuneInUnjudged = first;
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

bool SongBoundaries::JudgeTuneIn(const std::optional<SongChangeFinder::Change> &change, QString *how)
{
    if (!m_tuneInUnjudged)
        return !m_beganBeforeTuneIn;
    m_tuneInUnjudged = false;
    QString said;
    // The first moments after tune-in are the network's burst and the
    // decoder settling: a change there cannot be told from the start.
    constexpr double kSettled = 0.5;
    const auto gaps = QuietStretches(kSettled, std::max(kSettled, m_options.searchSeconds));
    if (m_songEnd) {
        // The next title came within the first seconds: a gap or a change
        // there is the song's end, not its beginning.
        said = QStringLiteral("the song ended %1 s after tune-in").arg(*m_songEnd, 0, 'f', 2);
    } else if (!gaps.empty()) {
        m_songStart = (gaps.front().from + gaps.front().to) / 2;
        m_startFromAudio = m_songStart;
        said = QStringLiteral("a gap at %1 s after tune-in").arg(*m_songStart, 0, 'f', 2);
    } else if (change && change->at > kSettled && change->VeryClear()) {
        m_songStart = change->at;
        m_startFromAudio = change->at - ChangeMarginSeconds;
        said = QStringLiteral("a change of song at %1 s after tune-in (%2)")
                   .arg(change->at, 0, 'f', 2)
                   .arg(change->Measures());
    } else {
        said = change ? QStringLiteral("no change of song in the first seconds (best at %1 s: %2)")
                            .arg(change->at, 0, 'f', 2)
                            .arg(change->Measures())
                      : QStringLiteral("too little audio to judge");
    }
    if (m_startFromAudio)
        m_beganBeforeTuneIn = false;
    if (how)
        *how = said;
    return !m_beganBeforeTuneIn;
}

bool SongBoundaries::ShouldFinish(double now) const
{
    if (MaxLengthReached(now))
        return true;
    // A change of song is judged on the seconds after it too: the recording
    // runs until the search window and the least the finder needs beyond it
    // are in.
    const double after
        = std::max(m_options.paddingSeconds, m_options.searchSeconds + SongChangeFinder::ShortestSideSeconds);
    return m_songEnd && now >= *m_songEnd + after + 0.5;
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

// Stations announce titles seconds early or late: a gap near the mark is
// where the song really changes; without one, a clear change in the sound
// itself; without that, the padding rule. A change found in the audio is
// only as exact as the frames it is measured in: the cut keeps a little of
// the neighbour rather than lose the song's first or last moments (outward
// = -1 at the start, +1 at the end).
double SongBoundaries::CutNear(double mark, double outward, const AudioChange &audioChange, QString &how) const
{
    const double padding = m_options.paddingSeconds;
    if (const auto gap = GapCut(mark)) {
        how = QStringLiteral("gap at %1 s").arg(*gap, 0, 'f', 2);
        return *gap;
    }
    QString finder;
    if (audioChange && m_options.searchSeconds > 0) {
        if (const auto change = audioChange(mark)) {
            // Inside the announced song means after the start mark, or
            // before the end mark, by more than the margin.
            const bool inside = outward * (mark - change->at) > ChangeMarginSeconds;
            if (change->Clear() && (!inside || change->VeryClear())) {
                how = QStringLiteral("change of song at %1 s (%2)").arg(change->at, 0, 'f', 2).arg(change->Measures());
                return change->at + outward * ChangeMarginSeconds;
            }
            finder = QStringLiteral("no clear change (best at %1 s%2: %3)")
                         .arg(change->at, 0, 'f', 2)
                         .arg(inside && change->Clear() ? QStringLiteral(", inside the song") : QString())
                         .arg(change->Measures());
        } else {
            finder = QStringLiteral("no change found (too little audio)");
        }
    }
    const QString then = finder.isEmpty() ? QString() : finder + QStringLiteral("; ");
    if (const auto quiet = QuietestMoment(mark - padding, mark + padding)) {
        how = then + QStringLiteral("quietest moment at %1 s").arg(*quiet, 0, 'f', 2);
        return *quiet;
    }
    how = then + QStringLiteral("padding of %1 s").arg(padding);
    return mark + outward * padding;
}

std::optional<SongBoundaries::Cut> SongBoundaries::KeptPart(double length, const AudioChange &audioChange) const
{
    if (!m_songStart)
        return std::nullopt;
    Cut cut;
    if (m_startFromAudio) {
        cut.from = *m_startFromAudio;
        cut.startHow = QStringLiteral("begins after tune-in");
    } else if (m_beganBeforeTuneIn) {
        cut.from = 0;
        cut.startHow = QStringLiteral("already playing at tune-in");
    } else {
        cut.from = CutNear(*m_songStart, -1, audioChange, cut.startHow);
    }
    if (m_songEnd) {
        cut.to = CutNear(*m_songEnd, +1, audioChange, cut.endHow);
    } else {
        cut.to = length;
        cut.endHow = QStringLiteral("recording ends");
    }
    cut.from = std::clamp(cut.from, 0.0, length);
    cut.to = std::clamp(cut.to, cut.from, length);
    return cut;
}

} // namespace wc
