#pragma once

#include "recorder/RecordingSession.h"

#include <QFrame>
#include <QTimer>

#include <array>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace wc {

// The radio recorder panel of the main window: shows what the recording
// session reports (artist, title, state, bit rate, play time, input
// levels), lets the member stop a recording (asking first) and sets the
// sound card's master volume. The recording rules live in the session.
//
// User-interface thread only.
class TPlayerFrame : public QFrame {
    Q_OBJECT
public:
    TPlayerFrame(RecordingSession &session, QWidget *parent = nullptr);
    ~TPlayerFrame() override;

    // Asked when the member presses Stop; false keeps the recording.
    std::function<void(const QString &fileName, bool &allow)> OnQueryCancelRecording;

    RecordingSession &Session() { return m_session; }
    TQSRadioList &Stations() { return m_session.Stations(); }
    TQSStreamRadio &Radio() { return m_session.Radio(); }
    TAudioMixer &Mixer() { return m_session.Mixer(); }
    QString RecordFile() const { return m_session.RecordFile(); }

    // After a language change.
    void Translate();
    // At main window destruction.
    void Done();
    void ResetDisplay();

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

private:
    void BuildLayout();
    void ConnectSession();
    void LoadTexts();
    void SetBars(int left, int right);
    void SetVolume(int position);
    void PollMixer();
    void ShowPlaying(bool playing);
    void StopPressed();

    RecordingSession &m_session;
    QTimer m_mixerPoll;
    int m_leftPercent = 1;
    int m_rightPercent = 1;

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
