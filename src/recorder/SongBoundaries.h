#pragma once

#include "recorder/SongChangeFinder.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace wc {

// Where the wished song begins and ends on a live station, which never ends
// by itself. The station's title announcements mark the song: it begins when
// its own title is announced and ends at the next announcement. The kept
// file reaches a few seconds (the padding) beyond both marks, and each cut
// goes to the quietest moment the levels show near its mark (the gap between
// two songs), when there is a clearly quiet one. Stations announce titles
// seconds early or late, so first a quiet stretch of at least 0.25 s far
// below the music is looked for within a search window around each mark;
// the cut falls in the middle of the one nearest the mark. A maximum length
// ends any recording, announced or not.
//
// Times are seconds since the recording began (the encoder's time line);
// levels 0..32768 as the player reports them. User-interface thread.
class SongBoundaries {
public:
    struct Options {
        double paddingSeconds = 4;
        double maxSongSeconds = 15 * 60;
        double searchSeconds = 6; // before and after a mark, for the gap
    };
    struct Cut {
        double from = 0;
        double to = 0;
        // How each end was found, with the finder's measures, for the log.
        QString startHow;
        QString endHow;
    };

    SongBoundaries();
    explicit SongBoundaries(Options options);

    // A new recording of the wished song (its title as the service named
    // it) begins at time 0.
    void Start(const QString &title);
    // A station that announces no titles: the song is taken from the first
    // quiet stretch after tune-in (the song playing then began before) to
    // the next one at least MinGapSongSeconds later. Never whole.
    void StartBetweenGaps(const QString &title);
    static constexpr double MinGapSongSeconds = 20;
    // A title announcement; `first` marks the one the station sent on
    // tune-in, which names what was already playing and marks no beginning
    // unless the audio shows the song beginning after tune-in (JudgeTuneIn).
    void Announcement(double at, const QString &text, bool first = false);
    // The title sent on tune-in named the wished song: is it already
    // playing, or was it announced early? Waits for this many seconds of
    // audio, then looks for a gap or a change of song in them.
    static constexpr double TuneInJudgeSeconds = 8.5;
    bool TuneInUnjudged() const { return m_tuneInUnjudged; }
    // `change` is the audio's best change in the first seconds. A gap, or
    // a very clear change, after tune-in makes the song's beginning (it was
    // announced early); otherwise it was already playing. Returns whether
    // it began after tune-in; `how` says why, for the log.
    bool JudgeTuneIn(const std::optional<SongChangeFinder::Change> &change, QString *how = nullptr);
    void Level(double at, int left, int right);

    // The recording should end now: the song has ended and the padding after
    // it is recorded, or the maximum length is reached.
    bool ShouldFinish(double now) const;
    bool MaxLengthReached(double now) const { return now >= m_options.maxSongSeconds; }

    bool SongBegan() const { return m_songStart.has_value(); }
    bool SongEnded() const { return m_songEnd.has_value(); }
    // The song was heard beginning after tune-in, and ending.
    bool Whole() const { return m_songStart && !m_beganBeforeTuneIn && m_songEnd && !m_betweenGaps; }
    bool BeganBeforeTuneIn() const { return m_beganBeforeTuneIn; }
    bool AnyAnnouncement() const { return m_announced; }
    // The audio's best candidate for a change of song near a mark, with its
    // measures (see SongChangeFinder).
    using AudioChange = std::function<std::optional<SongChangeFinder::Change>(double mark)>;
    // Seconds of the neighbouring song kept beyond a change found in the
    // audio: the finder places it to a few tenths of a second.
    static constexpr double ChangeMarginSeconds = 0.4;

    // The part of a recording of `length` seconds to keep; none when the
    // station announced nothing that marks the song (keep it all). Each end
    // is cut in a gap near its mark, else where `audioChange` finds a clear
    // change, else by the padding rule. A change inside the part the
    // announcements give the song must be very clear: songs have sections
    // of their own, and a cut there loses some of the song.
    std::optional<Cut> KeptPart(double length, const AudioChange &audioChange = {}) const;

    // Whether an announcement names the wished song: its title (letters and
    // digits, any case) is part of the announcement.
    bool NamesWishedSong(const QString &announcement) const;
    // The same for any wished title, without a recording.
    static bool Names(const QString &wishedTitle, const QString &announcement);

private:
    struct LevelSample {
        double at;
        int level;
    };
    // The quietest moment in [from, to], or none when the levels there show
    // no moment clearly quieter than the music around it.
    std::optional<double> QuietestMoment(double from, double to) const;
    int TypicalLevel() const;
    struct Stretch {
        double from;
        double to;
    };
    // Quiet stretches (long enough, far below the music) within [from, to].
    std::vector<Stretch> QuietStretches(double from, double to) const;
    // The cut in the gap nearest the mark, when there is one in the window.
    std::optional<double> GapCut(double mark) const;
    // Where one end is cut, and how it was found.
    double CutNear(double mark, double outward, const AudioChange &audioChange, QString &how) const;
    // Between gaps: marks the song's start and end at the gaps found so far.
    void FollowGaps(double now);

    Options m_options;
    QString m_titleKey;
    std::optional<double> m_songStart;
    std::optional<double> m_songEnd;
    bool m_beganBeforeTuneIn = false;
    bool m_announced = false;
    bool m_betweenGaps = false;
    bool m_tuneInUnjudged = false;
    std::optional<double> m_startFromAudio; // the start cut, when found after tune-in
    double m_gapsCheckedTo = 0;
    std::vector<LevelSample> m_levels;
};

} // namespace wc
