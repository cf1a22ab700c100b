#pragma once

#include "library/QSRadioList.h"
#include "library/SongCompleteness.h"
#include "recorder/Mixer.h"
#include "recorder/QSStreamRadio.h"
#include "recorder/SongBoundaries.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace wc {

// The recording rules of one tune-in, without a window: given the station
// list the service sent, it tunes in to the selected station, records the
// wished song, decides when it is complete and hands the finished file on
// (songRecorded), which the catcher files or deletes. One tune-in yields at
// most one song: the station is closed when the song is complete. The
// recorder panel and the command line only show what it reports.
//
// A station whose song already exists as a file is skipped and the next one
// of the list is tried. On a live station the song ends at the next title
// announcement after the wished one (plus padding, cut in a quiet stretch
// near each announcement), or after the longest recording the settings
// allow, on every route. When the station ends, drops or stalls (no audio
// for longer than the network buffer), the song ends with what was
// recorded. Each finished recording says whether it is whole: heard
// beginning after tune-in and ending; otherwise it is partial, and why.
// Tuning in while the wished song plays, when a partial recording of it is
// kept already, leaves the station at once (stationLeft). A station that
// announces no title within TitleWaitSeconds is left as well and reported
// (stationTitleLess); stations named title-less are recorded between two
// quiet stretches instead (a partial recording), unless a partial recording
// of their song is kept already.
//
// User-interface thread only; every signal is emitted there. Tuning and
// closing process pending events while they wait.
class RecordingSession : public QObject {
    Q_OBJECT
public:
    static constexpr int GraceSeconds = 3;
    static constexpr int TitleWaitSeconds = 30;
    // A line recording that finds sound within this time of its start began
    // in the middle of a song.
    static constexpr int LineLateMs = 1000;

    enum class TuneResult {
        NoStation, // the list is empty or nothing is selected
        Tuned,     // a station plays (or is being connected)
        AllExist,  // every station's song exists already; none plays
        Failed,    // the selected station could not be opened
    };

    explicit RecordingSession(std::unique_ptr<TAudioMixer> mixer = nullptr, QObject *parent = nullptr);
    ~RecordingSession() override;

    TQSRadioList &Stations() { return m_stations; }
    // Addresses of stations known to announce no titles.
    void SetTitleLessStations(const QSet<QString> &urls) { m_titleLess = urls; }
    TQSStreamRadio &Radio() { return *m_radio; }
    TAudioMixer &Mixer() { return *m_mixer; }
    // The recording under way, under its temporary name (TemporaryRecording.h):
    // it takes its song's name only when it is filed.
    QString RecordFile() const { return m_recordFile; }
    int KnownDuration() const { return m_knownDuration; }
    // Whether a station of ours plays (or is being connected).
    bool Tuned() const { return m_tuned; }
    // What the station announces now, as the panel shows it.
    QString ArtistText() const { return m_artistText; }
    QString TitleText() const { return m_titleText; }
    const SongBoundaries &Boundaries() const { return m_boundaries; }

    // Plays the selected station and (with the encoder and automatic
    // recording) records it. A station whose target file exists is reported
    // (songExists) and the next station of the list is tried in its place.
    TuneResult TuneCurrent();
    void StartRecording();
    void StopRecording();
    // The recording ends: stop, close the station, cut the file to the song
    // and hand it on (songRecorded, with an empty path when nothing was
    // recorded). `cause` is why it ends when that is not the song's end.
    void FinishSong(Completeness cause = Completeness::Whole);
    // The user stopped the recording: the file is deleted.
    void AbortSong();
    // At the end of the program: closes the radio and empties the list.
    void Done();
    void SelectOutputByName();

    // Where a station's song is filed: "<music>/<artist> - <title>.MP3",
    // both texts made safe for a file name.
    static QString TargetFile(const QString &artist, const QString &title);
    // The encoder bit rate for a measured stream bit rate (kbit/s).
    static TBassBitrateType BitrateFor(int kbps);

    // The recording's time line, in seconds of audio since it began (the
    // encoder's time, not the wall clock: the network buffer delays the
    // audio): where the recording is now, and where the title announcement
    // being handled falls. Tests may replace them.
    std::function<double()> RecordingClock;
    std::function<double()> AnnouncementTime;
    // How long a station may stay without a title; tests shorten it.
    int TitleWaitMs = TitleWaitSeconds * 1000;

signals:
    // `completeness` is a Completeness.
    void songRecorded(const QString &file, int completeness = 0);
    // The station was left without a recording, for the reason given.
    void stationLeft(const QString &reason);
    // The station was left for the next one of the list, which is being
    // tuned in now (the search goes on without a new radio list).
    void stationPassedOver(const QString &artist, const QString &title, const QString &reason);
    // How a recording's ends were found (a gap, a change of song with its
    // measures, or the padding), and how its beginning was judged when the
    // station named the wished song on tune-in: lines for the log.
    void songCutNote(const QString &text);
    // The station at `url` announced no title in time and was left.
    void stationTitleLess(const QString &url);
    void songExists(const QString &file);
    void recordingStarted(const QString &file);
    void recordingDiscarded(const QString &file);
    void stationTuned(const QString &artist, const QString &title, const QString &url);
    // The station or the recording failed (cannot be opened, dropped, the
    // recording file cannot be created): what was recorded is handed on as
    // a finished song right after.
    void stationFailed(const QString &reason);
    // What the panel shows.
    void artistChanged(const QString &text);
    void titleChanged(const QString &text);
    void radioStateChanged(int state);    // TQSRadioStateType
    void recorderStateChanged(int state); // TBassRecorderStatus, while a file records
    void sampleRateChanged(int kbps, bool stereo);
    void playTimeChanged(int seconds);
    void levelsChanged(int left, int right); // 0..32768 of the recorded slot
    void playingChanged(bool playing);       // a station plays: Stop may be used
    void displayReset();

private:
    void AttachRadio();
    void AttachPlayer();
    void SetArtistText(const QString &text);
    void SetTitleText(const QString &text);
    void CloseRadioAndWait();
    void NameSong(QString &path, QString &name, bool &doEncode);
    void RadioStateChanged(TQSRadioStateType state);
    void DurationChanged(int seconds);
    void ApplySongBoundaries(double length);
    bool RecordsLiveStation() const;
    bool RecordingWanted() const;
    bool SelectNextStation();
    void StreamTitle(const QString &announcement);
    void WatchForStall();
    void TitleWaitOver();
    bool Skipped(const TRadioListType &station);
    bool JudgeTuneIn();
    bool OtherWishAhead();
    void PassOverLateStation();
    void DropRecording();
    Completeness Verdict(Completeness cause, double length) const;

    std::unique_ptr<TQSStreamRadio> m_radio;
    std::unique_ptr<TAudioMixer> m_mixer;
    TQSRadioList m_stations;
    SongBoundaries m_boundaries;
    double m_recordStart = 0; // stream seconds at the start of the recording

    QString m_recordFile;
    QString m_artistText, m_titleText;
    int m_knownDuration = 0;
    bool m_tuned = false;      // a station of ours plays (or tries to)
    bool m_closing = false;    // we close the radio ourselves
    bool m_namingWish = false; // the stream recording of the wished song starts
    bool m_streamRecording = false;
    bool m_recordingDeferred = false; // starts once the resolved stream plays
    QString m_wishArtist, m_wishTitle;
    int m_titlesSinceTuneIn = 0;
    QString m_firstTitle; // the title the station sent on tune-in
    QTimer *m_stallWatch = nullptr;
    QTimer *m_titleWait = nullptr;
    QSet<QString> m_titleLess;
    bool m_betweenGaps = false; // this station announces no titles
    double m_lastClock = 0;
    bool m_songBeganLate = false; // the stream copy's or line recorder's song
    QElapsedTimer m_sinceRecordingStart;
    QElapsedTimer m_sinceProgress;
};

} // namespace wc
