#pragma once

// A radio city for the catcher: several test stations on one clock, each
// playing its day of songs back to back whether anybody listens or not, and
// a service that lists a station only while one of the member's wishes is
// coming up there (within LookAheadSeconds) or has just begun. Every song
// is a tone of its own, so a recording shows which songs it holds.

#include "catcher/IServiceLink.h"
#include "support/TestRadioServer.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

namespace wc::test {

class RadioCity {
public:
    static constexpr double LookAheadSeconds = 45;
    static constexpr double JustBegunSeconds = 8;
    static constexpr double GapSeconds = 0.7;
    static constexpr int Kbps = 128;

    enum class Kind {
        Gaps,      // a quiet gap after every song, titles on time
        NoGaps,    // songs joined hard, titles early or late
        Drops,     // gaps, but it hangs up on every listener after DropAfterSeconds
        TitleLess, // gaps, and never a title
    };
    static constexpr double DropAfterSeconds = 10;

    struct Tune {
        QString artist, title;
        double hz = 0;
        bool wished = false;
    };
    struct Play {
        int tune = 0;        // index into Tunes()
        double seconds = 0;  // with the gap after it, if the station leaves one
        double announce = 0; // seconds after its start the title comes (negative: early)
    };
    struct Station {
        QString name;
        Kind kind = Kind::Gaps;
        QList<Play> day;
    };
    // A wished song's time on a station, in day seconds.
    struct Slot {
        int station = 0;
        int play = 0;
        double start = 0;
        double end = 0;
    };

    RadioCity(QList<Tune> tunes, QList<Station> stations);
    ~RadioCity();

    // Encodes every song and starts the stations; the day begins when this
    // returns. False when lame or a port is missing.
    bool Open();
    // Seconds since the day began.
    double Now() const;
    double DayLength() const;

    const QList<Tune> &Tunes() const { return m_tunes; }
    const QList<Station> &Stations() const { return m_stations; }
    std::vector<double> Tones() const;
    QString StationUrl(int station) const;
    int StationOfUrl(const QString &url) const; // -1 when none
    QList<Slot> WishedSlots() const;
    // The play before and after a slot, on its station (-1 at the ends of the day).
    int TuneBefore(const Slot &slot) const;
    int TuneAfter(const Slot &slot) const;

    // The service's radio list now: every station whose wished song is
    // coming up or has just begun, the soonest first.
    QByteArray RadioList() const;

    // The service as the catcher reaches it: the probe answers, a sign-in
    // succeeds, the wish list page holds the wishes, and radio lists come
    // from the city. Answers arrive from the event loop, never within the call.
    std::unique_ptr<IServiceLink> ServiceLink();

private:
    QByteArray Audio(const Station &station, const Play &play) const;

    QList<Tune> m_tunes;
    QList<Station> m_stations;
    std::vector<std::unique_ptr<TestRadioServer>> m_servers;
    std::chrono::steady_clock::time_point m_dayStart;
};

} // namespace wc::test
