#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace wc::demo {

// A song as the wish list names it.
struct DemoSong {
    QString artist;
    QString title;
    friend bool operator==(const DemoSong &, const DemoSong &) = default;
};

// What the radio list answers to a signed-in member.
enum class RadioListMode {
    Normal,
    Garbage,    // bytes that are neither a radio list nor a sign-in answer
    BrokenEntry // the second ENTRY has no AUTHOR
};

// Everything the demo service can be told. Times are in seconds unless the
// name says otherwise.
struct DemoServiceConfig {
    static QList<DemoSong> DefaultWishes()
    {
        return {{QStringLiteral("Wavecatchery Demo Band"), QStringLiteral("First Light")},
            {QStringLiteral("The Loopback Singers"), QStringLiteral("Localhost Blues")},
            {QStringLiteral("Nora Null"), QStringLiteral("Silence Is Golden")}};
    }

    quint16 port = 0; // 0: any free port; always on 127.0.0.1
    QString memberName = QStringLiteral("demo");
    QString password = QStringLiteral("catcher");
    QList<DemoSong> wishes = DefaultWishes(); // the list the service starts with

    // The station timeline: a lead song, the wished song, then fillers.
    double leadSeconds = 8;
    double songSeconds = 45;
    double fillerSeconds = 30;

    // The MP3 encoder; looked up on PATH unless it contains a '/'.
    QString encoderProgram = QStringLiteral("lame");
    // The update server offers the demo update (else it finds none).
    bool offerUpdate = false;
    // Where the encoder script looks for the system's lame before it offers
    // the zipped one.
    QStringList systemLame = {QStringLiteral("/usr/bin/lame"), QStringLiteral("/usr/local/bin/lame")};

    // Failure knobs.
    int responseDelayMs = 0; // held back before every answer except station streams
    RadioListMode radioListMode = RadioListMode::Normal;
    double stationDropAfterSeconds = 0; // > 0: a station hangs up after that much audio
    bool refuseAll = false;             // every connection is closed unanswered

    bool logRequests = false; // one qInfo line per request
};

} // namespace wc::demo
