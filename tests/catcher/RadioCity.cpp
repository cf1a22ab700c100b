/*
 * Builds a small town of test radio stations, each a TestRadioServer that streams a fixed day of
 * sine-tone songs, encoded as MP3, in real time. It also provides a service link whose radio list
 * is worked out from the shared day clock. Open must run before StationUrl, StationOfUrl or
 * RadioList: those index the servers Open creates and measure time from the start it records. The
 * link answers each request on a zero-delay timer. A generation count keeps any answer from
 * arriving after its request was cancelled or replaced.
 */
#include "RadioCity.h"

#include "recorder/engine/EngineTestKit.h"
#include "support/Signals.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <map>
#include <tuple>

namespace wc::test {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

QString Xml(const QString &text) { return text.toHtmlEscaped(); }

// Holds the city by reference, so the city must outlive every link it hands out.
class CityLink final : public IServiceLink {
public:
    explicit CityLink(const RadioCity &city)
        : m_city(city)
    {
    }

    bool Probe(const QString &, int) override { return true; }

    void Request(const QString &url, Done done) override
    {
        // Only one request is pending at a time: a new one first fails the old one with (false,
        // empty).
        CancelAll();
        m_pending = std::move(done);
        // The answer is computed when the request is made, so it reflects the clock at that
        // moment, not at delivery.
        m_answer = url.contains(QLatin1String("radiolist.asx")) ? m_city.RadioList() : QByteArray("Name : member\r\n");
        // CancelAll or a later Request bumps the generation, so a stale timer does nothing. Tying
        // the timer to m_context means no answer is delivered once the link is destroyed.
        QTimer::singleShot(0, &m_context, [this, generation = ++m_generation] {
            if (generation == m_generation && m_pending)
                std::exchange(m_pending, nullptr)(true, m_answer);
        });
    }

    void FetchPage(const QString &, Done done) override
    {
        done(true, QByteArray("<table id=\"GridViewWishlist_1\"></table>"));
    }
    bool FetchingPage() const override { return false; }

    void CancelAll() override
    {
        // The generation is bumped before the pending callback runs, so a timer already queued can
        // no longer answer.
        ++m_generation;
        if (m_pending)
            std::exchange(m_pending, nullptr)(false, {});
    }

private:
    const RadioCity &m_city;
    QObject m_context;
    Done m_pending;
    QByteArray m_answer;
    quint64 m_generation = 0;
};

} // namespace

RadioCity::RadioCity(QList<Tune> tunes, QList<Station> stations)
    : m_tunes(std::move(tunes))
    , m_stations(std::move(stations))
{
}

RadioCity::~RadioCity() = default;

QByteArray RadioCity::Audio(const Station &station, const Play &play) const
{
    // On stations with gaps, the tone is shortened by GapSeconds and padded with silence, so each
    // play still lasts play.seconds.
    const double gap = station.kind == Kind::NoGaps ? 0 : GapSeconds;
    std::vector<float> pcm = Sine(m_tunes[play.tune].hz, play.seconds - gap, kRate, kChannels, 0.3);
    if (gap > 0)
        Append(pcm, Silence(gap, kRate, kChannels));
    return Mp3(pcm, kRate, kChannels, Kbps);
}

bool RadioCity::Open()
{
    // A song played again sounds the same: each is encoded once.
    std::map<std::tuple<int, qint64, bool>, QByteArray> encoded;
    for (const Station &station : m_stations) {
        auto server = std::make_unique<TestRadioServer>();
        if (!server->Start())
            return false;
        QList<TestRadioServer::Song> songs;
        for (const Play &play : station.day) {
            // The encoding depends only on the tune, the length in milliseconds and whether the
            // station is gapless. Equal plays on any station share one encoding.
            const auto key = std::tuple(play.tune, qint64(play.seconds * 1000), station.kind == Kind::NoGaps);
            auto it = encoded.find(key);
            if (it == encoded.end())
                it = encoded.emplace(key, Audio(station, play)).first;
            // An empty encoding is treated as a failed encoder and aborts Open.
            if (it->second.isEmpty())
                return false;
            const Tune &tune = m_tunes[play.tune];
            songs.append({tune.artist + QStringLiteral(" - ") + tune.title, it->second, play.announce});
        }
        // TitleLess stations get a metadata interval of 0 instead of 8192 bytes.
        const int metaint = station.kind == Kind::TitleLess ? 0 : 8192;
        server->SetRadio(songs, metaint, Kbps, TestRadioServer::Pacing::RealTime, station.name);
        // Kbps * 125 is bytes per second; e.g. 128 kbps is 16000. The burst is one second of
        // audio, and a drop comes after DropAfterSeconds of audio.
        server->SetBurst(Kbps * 125);
        server->SetDropAfter(qint64(DropAfterSeconds * Kbps * 125));
        m_servers.push_back(std::move(server));
    }
    // The clock is taken after every server has started, and all servers share it, so their days
    // line up.
    m_dayStart = std::chrono::steady_clock::now();
    for (const auto &server : m_servers)
        server->SetDayClock(m_dayStart);
    return true;
}

double RadioCity::Now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_dayStart).count();
}

double RadioCity::DayLength() const
{
    double longest = 0;
    for (const Station &station : m_stations) {
        double length = 0;
        for (const Play &play : station.day)
            length += play.seconds;
        longest = std::max(longest, length);
    }
    return longest;
}

std::vector<double> RadioCity::Tones() const
{
    std::vector<double> tones;
    for (const Tune &tune : m_tunes)
        tones.push_back(tune.hz);
    return tones;
}

QString RadioCity::StationUrl(int station) const
{
    // Drops stations are served under /drop, all others under /radio.
    return m_servers[size_t(station)]->Url(
        m_stations[station].kind == Kind::Drops ? QStringLiteral("/drop") : QStringLiteral("/radio"));
}

int RadioCity::StationOfUrl(const QString &url) const
{
    for (int i = 0; i < m_stations.size(); ++i) {
        if (StationUrl(i) == url)
            return i;
    }
    return -1;
}

QList<RadioCity::Slot> RadioCity::WishedSlots() const
{
    QList<Slot> found;
    for (int s = 0; s < m_stations.size(); ++s) {
        double start = 0;
        // Start and end are seconds from the day's start, summed over earlier plays. With plays of
        // 5 s and 7 s and the second one wished, the slot is 5 to 12.
        for (int p = 0; p < m_stations[s].day.size(); ++p) {
            const Play &play = m_stations[s].day[p];
            if (m_tunes[play.tune].wished)
                found.append({s, p, start, start + play.seconds});
            start += play.seconds;
        }
    }
    return found;
}

int RadioCity::TuneBefore(const Slot &slot) const
{
    // Gives -1 at either end of the station's day.
    return slot.play > 0 ? m_stations[slot.station].day[slot.play - 1].tune : -1;
}

int RadioCity::TuneAfter(const Slot &slot) const
{
    const QList<Play> &day = m_stations[slot.station].day;
    return slot.play + 1 < day.size() ? day[slot.play + 1].tune : -1;
}

QByteArray RadioCity::RadioList() const
{
    const double now = Now();
    QList<Slot> listed;
    for (const Slot &slot : WishedSlots()) {
        // Lists a slot from LookAheadSeconds before its start until JustBegunSeconds after it.
        // With a look-ahead of 10, a slot starting at 30 is listed from second 20.
        if (slot.start - now <= LookAheadSeconds && now - slot.start <= JustBegunSeconds)
            listed.append(slot);
    }
    // The stable sort orders slots by start time; slots that start together keep station order.
    std::stable_sort(listed.begin(), listed.end(), [](const Slot &a, const Slot &b) { return a.start < b.start; });
    QString out = QStringLiteral("<ASX VERSION=\"3.0\">\r\n");
    for (const Slot &slot : listed) {
        const Tune &tune = m_tunes[m_stations[slot.station].day[slot.play].tune];
        out += QStringLiteral("<ENTRY><REF HREF=\"%1\"/><AUTHOR>%2</AUTHOR><TITLE>%3</TITLE></ENTRY>\r\n")
                   .arg(Xml(StationUrl(slot.station)), Xml(tune.artist), Xml(tune.title));
    }
    out += QStringLiteral("</ASX>");
    return out.toUtf8();
}

std::unique_ptr<IServiceLink> RadioCity::ServiceLink() { return std::make_unique<CityLink>(*this); }

} // namespace wc::test
