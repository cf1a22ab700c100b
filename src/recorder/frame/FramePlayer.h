#pragma once

#include "recorder/Mixer.h"
#include "recorder/QSStreamRadio.h"
#include "recorder/SongBoundaries.h"

#include <QFrame>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace wc {

// The radio recorder panel of the main window. Given the station list the
// service sent, it tunes in to the selected station, shows artist, title,
// state, bit rate, play time and input levels, records the song, decides
// when it is complete and hands each finished file to the main window
// (OnSongRecorded), which keeps or deletes it. One tune-in yields at most
// one song: the station is closed when the song is complete.
//
// On a live station the song ends at the next title announcement after the
// wished one (plus padding, cut in the quietest moment), or after the
// longest recording the settings allow. When the station ends or drops on
// its own, the song is complete with what was recorded.
//
// User-interface thread only.
class TPlayerFrame : public QFrame {
    Q_OBJECT
public:
    static constexpr int GraceSeconds = 3;

    explicit TPlayerFrame(QWidget *parent = nullptr, std::unique_ptr<TAudioMixer> mixer = nullptr);
    ~TPlayerFrame() override;

    // Events for the main window.
    std::function<void(const QString &fileName)> OnSongRecorded;
    std::function<void(const QString &fileName)> OnSongExists;
    std::function<void(const QString &fileName)> OnRecordingStarted;
    std::function<void(const QString &fileName)> OnRecordingDiscarded;
    std::function<void(const QString &fileName, bool &allow)> OnQueryCancelRecording;

    TQSRadioList &Stations() { return m_stations; }
    TQSStreamRadio &Radio() { return *m_radio; }
    TAudioMixer &Mixer() { return *m_mixer; }
    QString RecordFile() const { return m_recordFile; }
    int KnownDuration() const { return m_knownDuration; }

    // After a language change.
    void Translate();
    // At main window destruction: closes the radio and empties the list.
    void Done();
    // Plays the selected station and (with the encoder and automatic
    // recording) records it; nothing when the list is empty.
    void TuneCurrent();
    void StartRecording();
    void StopRecording();
    void FinishSong();
    void AbortSong();
    void ResetDisplay();
    void SelectOutputByName();

    // Where a station's song is filed: "<music>/<artist> - <title>.MP3",
    // both texts made safe for a file name.
    static QString TargetFile(const QString &artist, const QString &title);
    // The encoder bit rate for a measured stream bit rate (kbit/s).
    static TBassBitrateType BitrateFor(int kbps);
    // "hh:mm:ss"; "??:??" from 24 hours on.
    static QString PlayTimeText(int seconds);
    // The level bars' percent for a level 0..32768: 1..161.
    static int LevelPercent(int level);

    // Parts for tests.
    QLabel *LabelArtist() const { return m_labelArtist; }
    QLabel *LabelTitle() const { return m_labelTitle; }
    QLabel *LabelStatus() const { return m_labelStatus; }
    QLabel *LabelSampleRate() const { return m_labelSampleRate; }
    QLabel *LabelPlayTime() const { return m_labelPlayTime; }
    QPushButton *ButtonStop() const { return m_buttonStop; }
    QSlider *SliderMainVolume() const { return m_slider; }
    QProgressBar *ProgressLeft() const { return m_progressLeft; }
    QProgressBar *ProgressRight() const { return m_progressRight; }
    QLabel *ImagePlayEnabled() const { return m_imagePlayEnabled; }
    int LeftPercent() const { return m_leftPercent; }
    int RightPercent() const { return m_rightPercent; }
    const TSongBoundaries &Boundaries() const { return m_boundaries; }
    // The recording's time line, in seconds of audio since it began (the
    // encoder's time, not the wall clock: the network buffer delays the
    // audio): where the recording is now, and where the title announcement
    // being handled falls.
    std::function<double()> RecordingClock;
    std::function<double()> AnnouncementTime;

private:
    void BuildLayout();
    void AttachRadio();
    void AttachPlayer();
    void LoadTexts();
    void SetBars(int left, int right);
    void SetVolume(int position);
    void PollMixer();
    void ShowPlaying(bool playing);
    void CloseRadioAndWait();
    void NameSong(QString &path, QString &name, bool &doEncode);
    void RadioStateChanged(TQSRadioStateType state);
    void DurationChanged(int seconds);
    void ApplySongBoundaries(double length);
    bool RecordsLiveStation() const;

    std::unique_ptr<TQSStreamRadio> m_radio;
    std::unique_ptr<TAudioMixer> m_mixer;
    TQSRadioList m_stations;
    TSongBoundaries m_boundaries;
    double m_recordStart = 0;   // stream seconds at the start of the recording
    QTimer m_mixerPoll;

    QString m_recordFile;
    int m_knownDuration = 0;
    int m_leftPercent = 1;
    int m_rightPercent = 1;
    bool m_tuned = false;         // a station of ours plays (or tries to)
    bool m_closing = false;       // we close the radio ourselves
    bool m_namingWish = false;    // the stream recording of the wished song starts
    bool m_streamRecording = false;
    QString m_wishArtist, m_wishTitle;

    std::array<QString, 8> m_stateTexts;
    std::array<QString, 3> m_recorderTexts;

    QLabel *m_labelArtist = nullptr;
    QLabel *m_labelTitle = nullptr;
    QLabel *m_labelStatus = nullptr;
    QLabel *m_labelSampleRate = nullptr;
    QLabel *m_labelPlayTime = nullptr;
    QProgressBar *m_progressLeft = nullptr;
    QProgressBar *m_progressRight = nullptr;
    QLabel *m_imagePlayEnabled = nullptr;
    QLabel *m_imagePlayDisabled = nullptr;
    QPushButton *m_buttonStop = nullptr;
    QPushButton *m_buttonSkipPrev = nullptr;
    QPushButton *m_buttonSkipNext = nullptr;
    QPushButton *m_buttonDecVolume = nullptr;
    QPushButton *m_buttonIncVolume = nullptr;
    QSlider *m_slider = nullptr;
};

} // namespace wc
