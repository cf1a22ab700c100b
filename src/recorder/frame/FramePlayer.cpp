/*
 * Runs the radio recorder panel: it builds the widgets, hooks the radio's and player's callbacks,
 * tunes in to the current station and records it either from the stream or from a line input. Song
 * ends come from several places: a known duration overrun, the live-station boundaries, the radio
 * ending or failing, or the stop button. All of them go through FinishSong or AbortSong. Both stop
 * the recording, close the radio and wait for it, then reset the display. Shared flags guard these
 * paths: m_tuned (our station is on), m_closing (we close the radio ourselves) and m_recordFile (a
 * song is being written). They keep radio callbacks fired during our own open or close from
 * finishing the song twice. The expected order is TuneCurrent, then StartRecording, then the
 * recorder's naming callback, and finally FinishSong or AbortSong.
 */
#include "recorder/frame/FramePlayer.h"

#include "app/FormFPDialogMain.h"
#include "config/PathHelpers.h"
#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "metadata/MPEGCut.h"
#include "metadata/Normalise.h"
#include "platform/EventWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// Longest file stem passed to CutFileStem, both for a station's target name and for the recorder's
// file name, so the two names are cut alike.
constexpr int kMaxStem = 128;

// Absolute form of the configured music folder; TargetFile and NameSong both build their paths on
// it.
QString musicFolder() { return QDir(Settings().MusicDir()).absolutePath(); }

// A 14×14 dot, orange for playing and grey otherwise; two labels each hold one dot and ShowPlaying
// shows one of them.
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

// Gives the event loop a turn, so the disabled stop button and other pending events are handled
// before the blocking stop and close that follow.
void processPendingEvents() { QCoreApplication::processEvents(); }

} // namespace

// A null mixer argument falls back to CreateAudioMixer.
TPlayerFrame::TPlayerFrame(QWidget *parent, std::unique_ptr<TAudioMixer> mixer)
    : QFrame(parent), m_radio(std::make_unique<TQSStreamRadio>()),
      m_mixer(mixer ? std::move(mixer) : CreateAudioMixer())
{
    setObjectName(QStringLiteral("PanelRadioFrame"));
    // Seconds of stream audio since m_recordStart, or 0 whenever no stream recording runs.
    RecordingClock = [this] {
        const TQSBASSPlayer &player = m_radio->Player();
        return m_streamRecording ? player.StreamSeconds(player.CurrentChannel) - m_recordStart : 0.0;
    };
    AnnouncementTime = [this] {
        // The announcement's place in the stream, which the audio reaches
        // only when the network buffer ahead of it has played.
        const TQSBASSPlayer &player = m_radio->Player();
        // Bytes received divided by bytes per second: kbps × 1000 / 8 = kbps × 125. For example,
        // 1,600,000 bytes at 128 kbit/s (16,000 B/s) gives 100 s, minus the recording start.
        const int kbps = player.ChannelBitrate(player.CurrentChannel);
        // An unknown or zero bit rate would divide by zero, so the encoder clock stands in.
        if (kbps <= 0)
            return RecordingClock();
        return double(player.StreamBytes(player.CurrentChannel)) / (kbps * 125.0) - m_recordStart;
    };
    m_radio->Player().SetProgramDir(Settings().ProgramDir());
    if (!Settings().LameProgram().isEmpty())
        m_radio->Player().EncoderProgram = Settings().LameProgram();
    BuildLayout();
    // Player events (levels, recorder state, naming, song end) are hooked only when BassReady
    // reports true; otherwise none of them reach this panel.
    AttachRadio();
    if (m_radio->BassReady())
        AttachPlayer();
    // LoadTexts must come first: ResetDisplay shows m_stateTexts[0] in the status label.
    LoadTexts();
    ResetDisplay();
    SelectOutputByName();
    // If this changes the slider's value, valueChanged calls SetVolume and writes the left volume
    // back to both channels.
    m_slider->setValue(m_mixer->MasterLeft());
    // Polled once a second so that volume changes made outside the panel reach the slider.
    m_mixerPoll.setInterval(1000);
    connect(&m_mixerPoll, &QTimer::timeout, this, &TPlayerFrame::PollMixer);
    m_mixerPoll.start();
}

TPlayerFrame::~TPlayerFrame() { Done(); }

void TPlayerFrame::Done()
{
    m_mixerPoll.stop();
    // Set before Close so that state callbacks raised by this close do not queue a FinishSong.
    m_closing = true;
    m_radio->Close();
    m_stations.Clear();
    m_tuned = false;
}

// ---------------------------------------------------------------------------
// Layout

void TPlayerFrame::BuildLayout()
{
    const auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        // Plain text, so station and song names are shown literally and never read as rich text.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    const auto button = [this](const QString &name, QStyle::StandardPixmap icon, const QString &hint) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setFlat(true);
        b->setFixedSize(26, 22);
        return b;
    };
    const auto bar = [this](const QString &name) {
        auto *b = new QProgressBar(this);
        b->setObjectName(name);
        b->setRange(0, 100);
        b->setTextVisible(false);
        b->setFixedHeight(6);
        return b;
    };

    // These starting texts are only placeholders; ResetDisplay in the constructor clears or
    // replaces them.
    m_labelArtist = label(QStringLiteral("LabelArtist"), QStringLiteral("ARTIST"));
    m_labelTitle = label(QStringLiteral("LabelTitle"), QStringLiteral("Track Title"));
    m_labelStatus = label(QStringLiteral("LabelStatus"), QStringLiteral("Wiedergabe"));
    m_labelSampleRate = label(QStringLiteral("LabelSampleRate"), QStringLiteral("kBit/s [stereo]"));
    m_labelPlayTime = label(QStringLiteral("LabelPlayTime"), QStringLiteral("00:00:00"));
    QFont big = m_labelArtist->font();
    big.setBold(true);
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

    connect(m_buttonStop, &QPushButton::clicked, this, [this] {
        // Defaults to true, so with no handler attached the stop button always aborts, and
        // AbortSong deletes the recording.
        bool allow = true;
        if (OnQueryCancelRecording)
            OnQueryCancelRecording(m_recordFile, allow);
        if (allow)
            AbortSong();
    });
    connect(m_slider, &QSlider::valueChanged, this, &TPlayerFrame::SetVolume);
    connect(m_buttonDecVolume, &QPushButton::clicked, this, [this] {
        // Volume steps of 1000, clamped at 0 and at the slider's maximum.
        m_slider->setValue(qMax(0, m_slider->value() - 1000));
    });
    connect(m_buttonIncVolume, &QPushButton::clicked, this, [this] {
        m_slider->setValue(qMin(m_slider->maximum(), m_slider->value() + 1000));
    });
}

void TPlayerFrame::LoadTexts()
{
    // Six keys for eight state slots: slots 6 and 7 stay empty, and RadioStateChanged bounds its
    // index to 0..7.
    static const std::array<const char *, 6> stateKeys = {"TXT_Closed", "TXT_Connecting", "TXT_Loading",
                                                          "TXT_Playing", "TXT_Waiting", "TXT_MediumEnded"};
    for (size_t i = 0; i < m_stateTexts.size(); ++i)
        m_stateTexts[i] = i < stateKeys.size() ? Settings().Text(QLatin1String(stateKeys[i])) : QString();
    // Indexed by the recorder status, bounded to 0..2 in OnRecorderChange.
    m_recorderTexts = {Settings().Text(QStringLiteral("TXT_RecClose")), Settings().Text(QStringLiteral("TXT_RecWaiting")),
                       Settings().Text(QStringLiteral("TXT_Recording"))};
}

void TPlayerFrame::Translate()
{
    const QString file = Settings().LanguageFolder() + QStringLiteral("PlayerFrame.XML");
    // Without a language file for this folder the panel keeps its current texts.
    if (!QFileInfo::exists(file))
        return;
    ApplyLanguageFile(this, file, {QStringLiteral("Caption"), QStringLiteral("Hint")}, {});
    // The cached state and recorder texts are read again, and ResetDisplay then clears artist,
    // title and rate, also while a station plays.
    LoadTexts();
    ResetDisplay();
}

void TPlayerFrame::ResetDisplay()
{
    m_labelArtist->clear();
    m_labelTitle->clear();
    m_labelSampleRate->clear();
    m_labelStatus->setText(m_stateTexts[0]);
    m_labelPlayTime->setText(QStringLiteral("00:00:00"));
    // 1 is what LevelPercent gives for silence (level 0 → 0 + 1).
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
    // The stored percentages may reach 161, but the bars are clamped to 100.
    m_leftPercent = left;
    m_rightPercent = right;
    m_progressLeft->setValue(qMin(left, 100));
    m_progressRight->setValue(qMin(right, 100));
}

// ---------------------------------------------------------------------------
// Formatting helpers

QString TPlayerFrame::TargetFile(const QString &artist, const QString &title)
{
    // Yields "<music>/<artist> - <title>.MP3" with a fixed upper-case extension; the stem is cut
    // to kMaxStem characters before the extension is added.
    const QString stem = CutFileStem(SafeFileNamePart(artist) + QStringLiteral(" - ") + SafeFileNamePart(title), kMaxStem);
    return musicFolder() + QLatin1Char('/') + stem + QStringLiteral(".MP3");
}

TBassBitrateType TPlayerFrame::BitrateFor(int kbps)
{
    struct Band {
        int upTo;
        TBassBitrateType rate;
    };
    // The first band whose upper bound is at least kbps wins. For example, 100 falls between 96
    // and 128 and gives BRate128, and anything from 289 to 999 gives BRate320.
    static constexpr std::array<Band, 9> bands = {{{64, BRate64}, {96, BRate96}, {128, BRate128}, {160, BRate160},
                                                   {192, BRate192}, {224, BRate224}, {256, BRate256},
                                                   {288, BRate288}, {999, BRate320}}};
    // Rates of 32 or below, or above 999, map to BRate32.
    if (kbps < 33 || kbps > 999)
        return BRate32;
    for (const Band &band : bands) {
        if (kbps <= band.upTo)
            return band.rate;
    }
    return BRate32;
}

QString TPlayerFrame::PlayTimeText(int seconds)
{
    // 86,400 seconds (24 h) and more do not fit "hh:mm:ss". For example, 3,725 s gives "01:02:05".
    if (seconds >= 24 * 3600)
        return QStringLiteral("??:??");
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Scales 0..32768 to 0..160 and adds 1. For example, 16,384 → 80 + 1 = 81, and 32,768 → 161.
int TPlayerFrame::LevelPercent(int level) { return int(std::lround(level / 32768.0 * 160)) + 1; }

// ---------------------------------------------------------------------------
// Volume

void TPlayerFrame::SetVolume(int position) { m_mixer->SetMasterVolume(position, position); }

void TPlayerFrame::PollMixer()
{
    // The signal blocker keeps the update from calling SetVolume and writing the value straight
    // back to the mixer.
    if (m_mixer->Poll() && m_slider->value() != m_mixer->MasterLeft()) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(m_mixer->MasterLeft());
    }
}

// ---------------------------------------------------------------------------
// Radio and player events

void TPlayerFrame::AttachRadio()
{
    TQSStreamRadio &radio = *m_radio;
    radio.OnDuration = [this](TQSRadioPlayerType, int seconds) { DurationChanged(seconds); };
    // 0 means a live station with no known length; any other value lets DurationChanged end the
    // song once that length is overrun.
    radio.OnLiveState = [this](TQSRadioPlayerType, bool live, qint64 duration) {
        m_knownDuration = live ? 0 : int(duration);
    };
    radio.OnStateChange = [this](TQSRadioPlayerType, TQSRadioStateType state) { RadioStateChanged(state); };
    radio.OnTitleChange = [this](TQSRadioPlayerType route, const QString &text) {
        // For pt_Bass one text holds both parts: token 2 (capped) becomes the title label, and
        // token 1 is handed to the radio as the artist.
        if (route == pt_Bass) {
            m_labelTitle->setText(CapToken(text, 2));
            m_radio->SetArtist(QString());
            m_radio->SetArtist(Token(text, 1));
        } else {
            m_labelTitle->setText(NormaliseTitle(text));
        }
    };
    radio.OnArtistChange = [this](TQSRadioPlayerType route, const QString &text) {
        // For pt_Real it is the reverse: the artist text carries the title as token 2 and the
        // artist as token 1.
        if (route == pt_Real) {
            m_radio->SetTitle(CapToken(text, 2));
            m_labelArtist->setText(Token(text, 1));
        } else {
            m_labelArtist->setText(NormaliseArtist(text));
        }
    };
    radio.OnSamplerate = [this](TQSRadioPlayerType, int rate, bool stereo) {
        m_labelSampleRate->setText(rate > 0 ? QString::asprintf("%d kBit/s [%s]", rate, stereo ? "stereo" : "mono")
                                            : QStringLiteral("kBit/s []"));
    };
    // Any radio error ends the song with whatever was recorded so far.
    radio.OnError = [this](TQSRadioPlayerType, const QString &) { FinishSong(); };
    radio.OnStreamTitle = [this](const QString &announcement) {
        // Announcements count only while a stream recording runs; they are placed on the audio
        // time line, not at arrival time.
        if (m_streamRecording)
            m_boundaries.Announcement(AnnouncementTime(), announcement);
    };
}

void TPlayerFrame::AttachPlayer()
{
    TQSBASSPlayer &player = m_radio->Player();
    player.OnGetLevel = [this](int slot, int left, int right) {
        // Levels are shown only for the recording slot while a file is being written.
        if (slot != m_radio->Player().RecordChannel || m_recordFile.isEmpty())
            return;
        SetBars(LevelPercent(left), LevelPercent(right));
        if (m_streamRecording)
            m_boundaries.Level(RecordingClock(), left, right);
    };
    player.OnRecorderChange = [this](int, TBassRecorderStatus state) {
        if (!m_recordFile.isEmpty())
            m_labelStatus->setText(m_recorderTexts[size_t(qBound(0, int(state), 2))]);
    };
    player.OnRecorderNewSong = [this](int, QString &path, QString &name, bool &doEncode) {
        NameSong(path, name, doEncode);
    };
    player.OnRecorderEndSong = [this](int, const QString &file) {
        // The recorder reports the file it actually closed; FinishSong hands this file over.
        m_recordFile = file;
        FinishSong();
    };
}

void TPlayerFrame::RadioStateChanged(TQSRadioStateType state)
{
    // In stream-recording mode the recorder is stopped as soon as the station ends.
    if (Settings().VirtualDevice() && state == rs_ended) {
        m_buttonStop->setEnabled(false);
        StopRecording();
    }
    // Bounded to the eight texts; unknown states show slot 7's text, which is empty.
    m_labelStatus->setText(m_stateTexts[size_t(qBound(0, int(state), 7))]);
    if (state == rs_playing && !m_recordFile.isEmpty() && OnRecordingStarted)
        OnRecordingStarted(m_recordFile);
    // The station ended or dropped on its own: the song is complete with
    // what was recorded, and the main window decides whether to keep it.
    // Left alone, the recording would never be handed over and the search
    // cycle would wait for this station for ever.
    if ((state == rs_ended || state == rs_closed) && m_tuned && !m_closing)
        QMetaObject::invokeMethod(this, [this] {
            if (m_tuned && !m_closing)
                FinishSong();
        }, Qt::QueuedConnection);
}

void TPlayerFrame::DurationChanged(int seconds)
{
    m_labelPlayTime->setText(PlayTimeText(seconds));
    // With the default grace this finishes once the clock passes the known length by more than 3
    // s: for a known 180 s, at 184 s. The known length is zeroed first, so the next tick does not
    // finish again.
    if (m_knownDuration > 0 && m_knownDuration + GraceSeconds < seconds) {
        m_knownDuration = 0;
        FinishSong();
        return;
    }
    // Live stations end where the song boundaries say, measured on the recording's time line.
    if (RecordsLiveStation() && m_boundaries.ShouldFinish(RecordingClock()))
        FinishSong();
}

bool TPlayerFrame::RecordsLiveStation() const
{
    return m_streamRecording && m_knownDuration == 0 && !m_recordFile.isEmpty();
}

// ---------------------------------------------------------------------------
// Tuning and recording

void TPlayerFrame::SelectOutputByName()
{
    QStringList names;
    m_radio->Player().OutputDevices(names);
    const int index = names.indexOf(Settings().RecDevice());
    // Without that device the first real one; "no sound" when there is none.
    m_radio->Player().SelectOutputDevice(index >= 0 ? index : (names.size() > 1 ? 1 : 0));
}

void TPlayerFrame::TuneCurrent()
{
    const TRadioListType *station = m_stations.Current();
    if (!station)
        return;
    const QString target = TargetFile(station->Author, station->Title);
    // A song already on disk is not recorded again: the main window is told and no station is
    // opened.
    if (QFileInfo::exists(target)) {
        if (OnSongExists)
            OnSongExists(target);
        return;
    }
    SelectOutputByName();
    m_slider->setValue(m_mixer->MasterLeft());
    m_wishArtist = station->Author;
    m_wishTitle = station->Title;
    // While the station opens, m_closing stops the closing of the previous station from queuing a
    // FinishSong. m_tuned is checked afterwards because an error during opening may already have
    // finished the song.
    m_closing = true;
    m_tuned = true;
    const bool opened = m_radio->OpenStation(station->Title, station->Author, station->URL);
    m_closing = false;
    if (!opened || !m_tuned)
        return;
    ShowPlaying(true);
    m_buttonStop->setEnabled(true);
    if (Settings().LameExists() && Settings().AutoRecord())
        StartRecording();
}

void TPlayerFrame::StartRecording()
{
    TQSBASSPlayer &player = m_radio->Player();
    // The station's bit rate is read while it plays: a paused slot has none,
    // and a recording at the 32 kbit/s of a failed reading would spoil the
    // song. Unknown (a stream still filling its buffer): the set bit rate.
    const int stationKbps = player.ChannelBitrate(player.CurrentChannel);
    player.Pause();
    StopRecording();

    // The configured bit rate; it is replaced only when automatic bit rate is on and a rate was
    // measured. For example, 128 kbit/s gives BRate128.
    TBassBitrateType bitrate = TBassBitrateType(qBound(0, Settings().Bitrate(), 9));
    if (Settings().AutoBitrate() && stationKbps > 0)
        bitrate = BitrateFor(stationKbps);
    player.SetEncoderType(TBassEncodeType(qBound(0, Settings().Encoder(), 3)));
    player.EncoderBitrate = bitrate;

    if (Settings().VirtualDevice()) {
        // Padding in seconds and the longest song in seconds (minutes × 60) set where a live
        // recording may end.
        m_boundaries = TSongBoundaries({double(Settings().SongPadding()), Settings().MaxSongMinutes() * 60.0});
        m_boundaries.Start(m_wishTitle);
        // Only during StartStreamRecording does NameSong, called from the recorder's new-song
        // event, name the file after the wished artist and title.
        m_namingWish = true;
        // Taken before the recording starts, so that RecordingClock and AnnouncementTime count
        // from 0.
        m_recordStart = player.StreamSeconds(player.CurrentChannel);
        m_streamRecording = player.StartStreamRecording();
        m_namingWish = false;
    } else {
        // Line recording records from the device used for output, and the mixer is switched to
        // that device.
        player.SelectInputDevice(player.OutputDevice);
        player.SelectInputLine(Settings().LineInput());
        m_mixer->SetDevice(player.OutputDevice);
        player.SilenceLimit = Settings().Stillness();
        player.StartLineRecording(false);
    }
    player.Play();
    m_labelStatus->setText(m_recorderTexts[rsRecording]);
}

void TPlayerFrame::StopRecording()
{
    TQSBASSPlayer &player = m_radio->Player();
    if (Settings().VirtualDevice()) {
        player.StopStreamRecording();
        // The stream copy is stopped too, since both may write from the stream.
        player.StopStreamCopy();
    } else {
        player.StopLineRecording();
    }
    SetBars(1, 1);
}

// The stream recording of the wished song is named after the service's
// artist and title, exactly as the station's target, so that the next radio
// list finds the file and skips the station. Other songs (stream copy, line
// recording) are named after what the labels show.
void TPlayerFrame::NameSong(QString &path, QString &name, bool &doEncode)
{
    path = musicFolder();
    const QString candidate = m_namingWish ? TargetFile(m_wishArtist, m_wishTitle)
                                           : TargetFile(m_labelArtist->text(), m_labelTitle->text());
    // An existing file is not overwritten: encoding is refused, and the cleared record file makes
    // the level, status and finish handlers ignore this song.
    if (QFileInfo::exists(candidate)) {
        m_recordFile.clear();
        doEncode = false;
        return;
    }
    const QString unique = UniqueFileName(candidate);
    const QString stem = CutFileStem(QFileInfo(unique).completeBaseName(), kMaxStem);
    name = stem;
    // The full path uses the encoder's own extension, not the ".MP3" of TargetFile.
    m_recordFile = path + QLatin1Char('/') + stem + QLatin1Char('.') + m_radio->Player().EncoderExt;
}

void TPlayerFrame::CloseRadioAndWait()
{
    m_closing = true;
    m_radio->Close();
    // Keeps handling events for up to 5,000 ms until the radio is no longer busy; m_closing stays
    // set the whole time so that its state callbacks do not finish the song.
    ProcessEventsWhile([this] { return m_radio->Busy(); }, 5000);
    m_closing = false;
}

void TPlayerFrame::ApplySongBoundaries(double length)
{
    if (!RecordsLiveStation() || !QFileInfo::exists(m_recordFile))
        return;
    // Cuts only when the kept part trims more than 0.05 s at either end. For example, with a
    // length of 200 s and kept 3.2..195 s, both ends are cut.
    if (const auto kept = m_boundaries.KeptPart(length); kept && (kept->from > 0.05 || kept->to < length - 0.05))
        CutMpegAudio(m_recordFile, kept->from, kept->to);
}

void TPlayerFrame::FinishSong()
{
    // Without a station or file this returns at once, so late or queued calls do nothing.
    if (!m_tuned && m_recordFile.isEmpty())
        return;
    // Cleared first, so that state callbacks raised by the close below do not finish again.
    m_tuned = false;
    m_buttonStop->setEnabled(false);
    processPendingEvents();
    // The time line ends with the station; read it while it plays.
    const double length = RecordingClock();
    StopRecording();
    CloseRadioAndWait();
    ApplySongBoundaries(length);
    m_streamRecording = false;
    ResetDisplay();
    // Copied before clearing; the handler may receive an empty name when NameSong refused an
    // existing file.
    const QString file = m_recordFile;
    m_recordFile.clear();
    if (OnSongRecorded)
        OnSongRecorded(file);
}

void TPlayerFrame::AbortSong()
{
    m_tuned = false;
    m_buttonStop->setEnabled(false);
    processPendingEvents();
    StopRecording();
    CloseRadioAndWait();
    m_streamRecording = false;
    if (!m_recordFile.isEmpty()) {
        const QString file = m_recordFile;
        m_recordFile.clear();
        // An aborted song is not kept: its file is deleted before the main window is told.
        QFile::remove(file);
        if (OnRecordingDiscarded)
            OnRecordingDiscarded(file);
    }
    ResetDisplay();
}

} // namespace wc
