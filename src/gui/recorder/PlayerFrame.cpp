/*
 * Mirrors a RecordingSession's signals into labels, two level bars and a play indicator, and
 * drives the mixer's master volume from a slider. The constructor needs its order: BuildLayout
 * creates the widgets, ConnectSession wires signals to them, LoadTexts fills the state texts that
 * ResetDisplay then reads, and only then is the slider synced from the mixer and the one-second
 * mixer poll started. Stop first passes the record file to the OnQueryCancelRecording hook and
 * aborts the song only if the hook leaves allow true. Done stops the poll and removes the
 * session's connections to this frame; the destructor calls it too.
 */
#include "gui/recorder/PlayerFrame.h"

#include "config/ZephraSettings.h"
#include "gui/base/FormFPDialogMain.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace wc {

namespace {

// Draws a 14x14 transparent pixmap with a 12-pixel disc inset by 1 pixel, orange when on and grey
// when off; two labels hold both versions and ShowPlaying shows exactly one of them.
QPixmap playIndicator(bool on)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? QColor(0xff, 0x8c, 0x1a) : QColor(0x70, 0x70, 0x70));
    painter.drawEllipse(1, 1, 12, 12);
    return pixmap;
}

} // namespace

TPlayerFrame::TPlayerFrame(RecordingSession &session, QWidget *parent)
    : QFrame(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("PanelRadioFrame"));
    BuildLayout();
    ConnectSession();
    LoadTexts();
    ResetDisplay();
    // valueChanged is already connected to SetVolume, so if the mixer's left master differs from
    // the slider's value, this call also writes that value back to both mixer channels.
    m_slider->setValue(Mixer().MasterLeft());
    m_mixerPoll.setInterval(1000);
    connect(&m_mixerPoll, &QTimer::timeout, this, &TPlayerFrame::PollMixer);
    m_mixerPoll.start();
}

TPlayerFrame::~TPlayerFrame() { Done(); }

void TPlayerFrame::Done()
{
    m_mixerPoll.stop();
    // Removes every connection from the session whose receiver is this frame, which covers the
    // lambdas and the ResetDisplay slot.
    m_session.disconnect(this);
}

// ---------------------------------------------------------------------------
// Layout

void TPlayerFrame::BuildLayout()
{
    // Plain text format keeps artist and title strings from the stream from being read as rich
    // text.
    const auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    // Flat 26x22 buttons with the style's standard media icon and an optional tool tip.
    const auto button = [this](const QString &name, QStyle::StandardPixmap icon, const QString &hint) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setFlat(true);
        b->setFixedSize(26, 22);
        return b;
    };
    // Level bars run 0..100 with no text; SetBars clamps the larger percentages to 100.
    const auto bar = [this](const QString &name) {
        auto *b = new QProgressBar(this);
        b->setObjectName(name);
        b->setRange(0, 100);
        b->setTextVisible(false);
        b->setFixedHeight(6);
        return b;
    };

    m_labelArtist = label(QStringLiteral("LabelArtist"), QStringLiteral("ARTIST"));
    m_labelTitle = label(QStringLiteral("LabelTitle"), QStringLiteral("Track Title"));
    m_labelStatus = label(QStringLiteral("LabelStatus"), QStringLiteral("Wiedergabe"));
    m_labelSampleRate = label(QStringLiteral("LabelSampleRate"), QStringLiteral("kBit/s [stereo]"));
    m_labelPlayTime = label(QStringLiteral("LabelPlayTime"), QStringLiteral("00:00:00"));
    QFont big = m_labelArtist->font();
    big.setBold(true);
    // Artist text is bold and 15 percent larger; the play time uses a monospace family so the
    // digits do not shift as they change.
    big.setPointSizeF(big.pointSizeF() * 1.15);
    m_labelArtist->setFont(big);
    QFont clock = m_labelPlayTime->font();
    clock.setFamily(QStringLiteral("DejaVu Sans Mono"));
    clock.setPointSizeF(clock.pointSizeF() * 1.3);
    m_labelPlayTime->setFont(clock);
    m_progressLeft = bar(QStringLiteral("JvgProgressLeft"));
    m_progressRight = bar(QStringLiteral("JvgProgressRight"));
    m_imagePlayEnabled = label(QStringLiteral("ImagePlayEnabled"), QString());
    m_imagePlayEnabled->setPixmap(playIndicator(true));
    m_imagePlayDisabled = label(QStringLiteral("ImagePlayDisabled"), QString());
    m_imagePlayDisabled->setPixmap(playIndicator(false));

    m_buttonStop = button(QStringLiteral("ButtonStop"), QStyle::SP_MediaStop, QStringLiteral("Beenden"));
    m_buttonSkipPrev = button(QStringLiteral("ButtonSkipPrev"), QStyle::SP_MediaSkipBackward, QString());
    m_buttonSkipNext = button(QStringLiteral("ButtonSkipNext"), QStyle::SP_MediaSkipForward, QString());
    m_buttonSkipPrev->setEnabled(false);
    m_buttonSkipNext->setEnabled(false);
    m_buttonDecVolume = button(QStringLiteral("ButtonDecVolume"), QStyle::SP_MediaVolumeMuted, QString());
    m_buttonIncVolume = button(QStringLiteral("ButtonIncValue"), QStyle::SP_MediaVolume, QString());
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("SliderMainVolume"));
    // The slider's positions are the mixer's own volume units, from 0 to TAudioMixer::MaxVolume.
    m_slider->setRange(0, TAudioMixer::MaxVolume);
    m_slider->setToolTip(QStringLiteral("Lautstärke"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(3);
    layout->addWidget(m_labelArtist);
    layout->addWidget(m_labelTitle);
    auto *state = new QHBoxLayout;
    state->addWidget(m_imagePlayEnabled);
    state->addWidget(m_imagePlayDisabled);
    state->addWidget(m_labelStatus, 1);
    state->addWidget(m_labelPlayTime);
    layout->addLayout(state);
    layout->addWidget(m_labelSampleRate);
    layout->addWidget(m_progressLeft);
    layout->addWidget(m_progressRight);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(2);
    controls->addWidget(m_buttonSkipPrev);
    controls->addWidget(m_buttonStop);
    controls->addWidget(m_buttonSkipNext);
    controls->addSpacing(8);
    controls->addWidget(m_buttonDecVolume);
    controls->addWidget(m_slider, 1);
    controls->addWidget(m_buttonIncVolume);
    layout->addLayout(controls);

    connect(m_buttonStop, &QPushButton::clicked, this, &TPlayerFrame::StopPressed);
    connect(m_slider, &QSlider::valueChanged, this, &TPlayerFrame::SetVolume);
    // Steps of 1000 clamped to the slider's range, for example 500 minus 1000 gives 0; the
    // slider's valueChanged then carries the new value to the mixer.
    connect(m_buttonDecVolume, &QPushButton::clicked, this,
        [this] { m_slider->setValue(qMax(0, m_slider->value() - 1000)); });
    connect(m_buttonIncVolume, &QPushButton::clicked, this,
        [this] { m_slider->setValue(qMin(m_slider->maximum(), m_slider->value() + 1000)); });
}

void TPlayerFrame::LoadTexts()
{
    // Six keys fill eight slots: slots 6 and 7 get empty strings, so radio states 6 and 7 clear
    // the status text.
    static const std::array<const char *, 6> stateKeys
        = {"TXT_Closed", "TXT_Connecting", "TXT_Loading", "TXT_Playing", "TXT_Waiting", "TXT_MediumEnded"};
    for (size_t i = 0; i < m_stateTexts.size(); ++i)
        m_stateTexts[i] = i < stateKeys.size() ? Settings().Text(QLatin1String(stateKeys[i])) : QString();
    // Indexed by recorderStateChanged's 0..2 after clamping.
    m_recorderTexts = {Settings().Text(QStringLiteral("TXT_RecClose")),
        Settings().Text(QStringLiteral("TXT_RecWaiting")), Settings().Text(QStringLiteral("TXT_Recording"))};
}

void TPlayerFrame::Translate()
{
    // Without a language file nothing changes. Otherwise captions and hints are applied, the texts
    // reloaded, and the display reset, which also blanks artist, title and bit rate until the
    // session reports them again.
    const QString file = Settings().LanguageFolder() + QStringLiteral("PlayerFrame.XML");
    if (!QFileInfo::exists(file))
        return;
    ApplyLanguageFile(this, file, {QStringLiteral("Caption"), QStringLiteral("Hint")}, {});
    LoadTexts();
    ResetDisplay();
}

void TPlayerFrame::ResetDisplay()
{
    m_labelArtist->clear();
    m_labelTitle->clear();
    m_labelSampleRate->clear();
    // Slot 0 holds the TXT_Closed text.
    m_labelStatus->setText(m_stateTexts[0]);
    m_labelPlayTime->setText(QStringLiteral("00:00:00"));
    // Idle bars sit at 1, the same floor LevelPercent gives for silence.
    SetBars(1, 1);
    m_buttonStop->setEnabled(false);
    ShowPlaying(false);
}

void TPlayerFrame::ShowPlaying(bool playing)
{
    m_imagePlayEnabled->setVisible(playing);
    m_imagePlayDisabled->setVisible(!playing);
}

void TPlayerFrame::SetBars(int left, int right)
{
    // Stored unclamped, up to 161, so LeftPercent and RightPercent report the raw value while the
    // bars show at most 100.
    m_leftPercent = left;
    m_rightPercent = right;
    m_progressLeft->setValue(qMin(left, 100));
    m_progressRight->setValue(qMin(right, 100));
}

// ---------------------------------------------------------------------------
// Formatting helpers

QString TPlayerFrame::PlayTimeText(int seconds)
{
    if (seconds >= 24 * 3600)
        return QStringLiteral("??:??");
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Scales a 0..32768 level to 0..160, rounds, then adds 1: 0 gives 1, 16384 gives 81, 32768 gives
// 161.
int TPlayerFrame::LevelPercent(int level) { return int(std::lround(level / 32768.0 * 160)) + 1; }

// ---------------------------------------------------------------------------
// Volume

void TPlayerFrame::SetVolume(int position) { Mixer().SetMasterVolume(position, position); }

void TPlayerFrame::PollMixer()
{
    // Acts only when Poll returns true and the mixer's left master differs from the slider. The
    // QSignalBlocker keeps the slider's valueChanged from reaching SetVolume, so an outside volume
    // change is mirrored without being written back to both channels.
    if (Mixer().Poll() && m_slider->value() != Mixer().MasterLeft()) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(Mixer().MasterLeft());
    }
}

// ---------------------------------------------------------------------------
// What the session reports

void TPlayerFrame::ConnectSession()
{
    RecordingSession *session = &m_session;
    connect(session, &RecordingSession::artistChanged, m_labelArtist, &QLabel::setText);
    connect(session, &RecordingSession::titleChanged, m_labelTitle, &QLabel::setText);
    // qBound keeps any state inside the eight slots; negative states show slot 0, states above 7
    // show slot 7.
    connect(session, &RecordingSession::radioStateChanged, this,
        [this](int state) { m_labelStatus->setText(m_stateTexts[size_t(qBound(0, state, 7))]); });
    connect(session, &RecordingSession::recorderStateChanged, this,
        [this](int state) { m_labelStatus->setText(m_recorderTexts[size_t(qBound(0, state, 2))]); });
    connect(session, &RecordingSession::sampleRateChanged, this, [this](int rate, bool stereo) {
        // A rate of 0 or less shows "kBit/s []"; 128 with stereo shows "128 kBit/s [stereo]".
        m_labelSampleRate->setText(rate > 0 ? QString::asprintf("%d kBit/s [%s]", rate, stereo ? "stereo" : "mono")
                                            : QStringLiteral("kBit/s []"));
    });
    connect(session, &RecordingSession::playTimeChanged, this,
        [this](int seconds) { m_labelPlayTime->setText(PlayTimeText(seconds)); });
    connect(session, &RecordingSession::levelsChanged, this, [this](int left, int right) {
        // Both channels at zero give the idle 1/1; any other pair goes through LevelPercent, so a
        // level of 100 still rounds to 0 and shows 1.
        if (left == 0 && right == 0)
            SetBars(1, 1);
        else
            SetBars(LevelPercent(left), LevelPercent(right));
    });
    connect(session, &RecordingSession::playingChanged, this, [this](bool playing) {
        // Stopping only disables the Stop button; the play indicator stays on until ResetDisplay.
        // Starting also resyncs the slider, which may write the volume back as in the constructor.
        m_buttonStop->setEnabled(playing);
        if (playing) {
            ShowPlaying(true);
            m_slider->setValue(Mixer().MasterLeft());
        }
    });
    connect(session, &RecordingSession::displayReset, this, &TPlayerFrame::ResetDisplay);
}

void TPlayerFrame::StopPressed()
{
    // allow starts true, so with no hook set Stop aborts at once; the hook sees the current record
    // file and can set allow to false to keep recording.
    bool allow = true;
    if (OnQueryCancelRecording)
        OnQueryCancelRecording(m_session.RecordFile(), allow);
    if (allow)
        m_session.AbortSong();
}

} // namespace wc
