#pragma once

#include "burning/BurnProgress.h"
#include "burning/IBurner.h"

#include <QStringList>

namespace wc {

class TBurningSDK;
class TPlayList;
struct TPlayListType;

// What the member chose for a burn (the dialogs' boxes and speed list).
struct BurnSettings {
    BurnKind kind = BurnKind::Data;
    bool simulate = false;
    bool underrunProtection = true;
    bool eject = true;
    bool finalize = true; // data discs; an audio disc is always closed
    bool joliet = true;   // data discs
    // 0: the drive's maximum; i: the component's burn speed i.
    int speedIndex = 0;
    // Audio: the fastest speed the decoder keeps up with, measured before
    // writing (overrides speedIndex).
    bool automaticSpeed = false;
    QString listName; // the volume label of a data disc, the disc title of an audio disc
};

struct BurnResult {
    int discs = 0;   // burnt (or simulated) to the end
    int songs = 0;   // on those discs
    int refused = 0; // songs the component would not take
    bool cancelled = false;
    bool failed = false;
    QStringList errors;
    double decodeSpeed = 0; // times real time, when measured
    int speedKBps = 0;      // chosen by the automatic speed
};

// Burns the songs of a playlist through the burn component, over as many
// discs as they need: an audio disc holds 80 minutes, a data disc the free
// space of the medium read when the writer was chosen. Each disc is burnt
// as soon as the next song would not fit; the component's events move the
// progress while the controller waits, letting the event loop run.
//
// Threads: the component's thread; Run blocks until the last disc is done,
// processing events meanwhile (handlers may run re-entrantly).
class BurnController {
public:
    static constexpr double AudioDiscSeconds = 80 * 60;
    // Left free on a data disc for the file system (volume descriptors,
    // path tables, directories).
    static constexpr qint64 FileSystemReserve = 1024 * 1024;

    explicit BurnController(TBurningSDK &sdk);

    // The free bytes of the medium in the writer (data discs).
    void SetFreeBytes(qint64 bytes) { m_freeBytes = bytes; }

    // Whether the song no longer fits on the disc being collected; the
    // running total then starts again at the song. A song that does not
    // fit on an empty disc alone still starts a new disc.
    bool StartsNewDisc(const TPlayListType &song, BurnKind kind);
    void ResetTotals() { m_total = 0; }

    // The songs of the list, in order. The component must be active with
    // its writer selected and a project of the kind created.
    BurnResult Run(const TPlayList &list, const BurnSettings &settings, const BurnProgress &progress);

    // The text of the error message: "<burn error> (<code>)\n\r-> <text>".
    static QString ErrorMessage(const QString &burnErrorText, int code, const QString &text);

private:
    void ApplySettings(const BurnSettings &settings);
    void ChooseAutomaticSpeed(BurnResult &result);
    bool AddSong(const TPlayListType &song, const BurnProgress &progress, BurnResult &result);
    bool BurnCollected(const BurnProgress &progress, BurnResult &result);
    void WaitForBurn(const BurnProgress &progress, BurnResult &result, bool &done);

    TBurningSDK &m_sdk;
    qint64 m_freeBytes = 0;
    double m_total = 0; // seconds or bytes of the disc being collected
    QStringList m_discFiles;
    int m_songsOnDisc = 0;
    bool m_speedChosen = false;
    bool m_automaticSpeed = false;
};

} // namespace wc
