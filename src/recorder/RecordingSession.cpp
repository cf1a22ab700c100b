#include "recorder/RecordingSession.h"

#include "config/PathHelpers.h"
#include "config/ZephraSettings.h"
#include "library/TemporaryRecording.h"
#include "metadata/MPEGCut.h"
#include "metadata/Normalise.h"
#include "platform/EventWait.h"
#include "recorder/SongChangeFinder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <utility>

namespace wc {

namespace {

constexpr int kMaxStem = 128;

QString musicFolder() { return QDir(Settings().MusicDir()).absolutePath(); }

} // namespace

RecordingSession::RecordingSession(std::unique_ptr<TAudioMixer> mixer, QObject *parent)
    : QObject(parent)
    , m_radio(std::make_unique<TQSStreamRadio>())
    , m_mixer(mixer ? std::move(mixer) : CreateAudioMixer())
{
    RecordingClock = [this] {
        const TQSBASSPlayer &player = m_radio->Player();
        return m_streamRecording ? player.StreamSeconds(player.CurrentChannel) - m_recordStart : 0.0;
    };
    AnnouncementTime = [this] {
        // The announcement's place in the stream, which the audio reaches
        // only when the network buffer ahead of it has played.
        const TQSBASSPlayer &player = m_radio->Player();
        const int kbps = player.ChannelBitrate(player.CurrentChannel);
        if (kbps <= 0)
            return RecordingClock();
        return double(player.StreamBytes(player.CurrentChannel)) / (kbps * 125.0) - m_recordStart;
    };
    m_radio->Player().SetProgramDir(Settings().ProgramDir());
    if (!Settings().LameProgram().isEmpty())
        m_radio->Player().EncoderProgram = Settings().LameProgram();
    // A recording cut short (killed, or the machine went down) must not
    // stand under its song's name, where it would pass for the whole song.
    m_radio->Player().WorkingFile = TemporaryRecordingName;
    // A station that does not get going in time must not hold the cycle.
    m_radio->Player().OpenTimeoutMs = Settings().OpenTimeout() * 1000;
    AttachRadio();
    if (m_radio->BassReady())
        AttachPlayer();
    SelectOutputByName();
    // Ticks only while a station is tuned: an idle catcher on a home server
    // wakes for nothing.
    m_stallWatch = new QTimer(this);
    m_stallWatch->setObjectName(QStringLiteral("stallWatch"));
    m_stallWatch->setInterval(1000);
    connect(m_stallWatch, &QTimer::timeout, this, &RecordingSession::WatchForStall);
    m_sinceProgress.start();
    m_titleWait = new QTimer(this);
    m_titleWait->setSingleShot(true);
    connect(m_titleWait, &QTimer::timeout, this, &RecordingSession::TitleWaitOver);
}

// Nothing filed under the wished name from a station that never says what
// it plays: it is left, and the catcher tries the others first next time.
void RecordingSession::TitleWaitOver()
{
    if (!m_tuned || m_betweenGaps || m_titlesSinceTuneIn > 0)
        return;
    const QString url = m_stations.StationURL();
    AbortSong();
    emit stationTitleLess(url);
}

RecordingSession::~RecordingSession() { Done(); }

void RecordingSession::Done()
{
    m_closing = true;
    m_recordingDeferred = false;
    m_radio->Close();
    m_stations.Clear();
    m_tuned = false;
    m_stallWatch->stop();
}

// ---------------------------------------------------------------------------
// Naming and bit rates

QString RecordingSession::TargetFile(const QString &artist, const QString &title)
{
    const QString stem
        = CutFileStem(SafeFileNamePart(artist) + QStringLiteral(" - ") + SafeFileNamePart(title), kMaxStem);
    return musicFolder() + QLatin1Char('/') + stem + QStringLiteral(".MP3");
}

TBassBitrateType RecordingSession::BitrateFor(int kbps)
{
    struct Band {
        int upTo;
        TBassBitrateType rate;
    };
    static constexpr std::array<Band, 9> bands = {{{64, BRate64}, {96, BRate96}, {128, BRate128}, {160, BRate160},
        {192, BRate192}, {224, BRate224}, {256, BRate256}, {288, BRate288}, {999, BRate320}}};
    if (kbps < 33 || kbps > 999)
        return BRate32;
    for (const Band &band : bands) {
        if (kbps <= band.upTo)
            return band.rate;
    }
    return BRate32;
}

// The stream recording of the wished song is named after the service's
// artist and title, exactly as the station's target, so that the next radio
// list finds the file and skips the station. Other songs (stream copy, line
// recording) are named after what the station announces.
void RecordingSession::NameSong(QString &path, QString &name, bool &doEncode)
{
    path = musicFolder();
    // A song the stream copy or the line recorder begins was heard beginning
    // only when a title change after tune-in began it (the title sent on
    // tune-in names what already plays), or sound after quiet.
    if (!m_namingWish)
        m_songBeganLate = Settings().VirtualDevice() ? m_titlesSinceTuneIn <= 1
                                                     : m_sinceRecordingStart.elapsed() < LineLateMs;
    const QString candidate
        = m_namingWish ? TargetFile(m_wishArtist, m_wishTitle) : TargetFile(m_artistText, m_titleText);
    if (QFileInfo::exists(candidate) || QFileInfo::exists(TemporaryRecordingName(candidate))) {
        m_recordFile.clear();
        doEncode = false;
        return;
    }
    // A name that exists is never reused (see above), so nothing is
    // overwritten; the stem is already cut to the file system's limit. The
    // player writes under the temporary name until the song is filed.
    const QString stem = QFileInfo(candidate).completeBaseName();
    name = stem;
    m_recordFile
        = TemporaryRecordingName(path + QLatin1Char('/') + stem + QLatin1Char('.') + m_radio->Player().EncoderExt);
}

// ---------------------------------------------------------------------------
// Radio and player events

void RecordingSession::SetArtistText(const QString &text)
{
    m_artistText = text;
    emit artistChanged(text);
}

void RecordingSession::SetTitleText(const QString &text)
{
    m_titleText = text;
    emit titleChanged(text);
}

void RecordingSession::AttachRadio()
{
    TQSStreamRadio &radio = *m_radio;
    radio.OnDuration = [this](TQSRadioPlayerType, int seconds) { DurationChanged(seconds); };
    radio.OnLiveState
        = [this](TQSRadioPlayerType, bool live, qint64 duration) { m_knownDuration = live ? 0 : int(duration); };
    radio.OnStateChange = [this](TQSRadioPlayerType, TQSRadioStateType state) { RadioStateChanged(state); };
    radio.OnTitleChange = [this](TQSRadioPlayerType route, const QString &text) {
        if (route == pt_Bass) {
            SetTitleText(CapToken(text, 2));
            m_radio->SetArtist(QString());
            m_radio->SetArtist(Token(text, 1));
        } else {
            SetTitleText(NormaliseTitle(text));
        }
    };
    radio.OnArtistChange = [this](TQSRadioPlayerType route, const QString &text) {
        if (route == pt_Real) {
            m_radio->SetTitle(CapToken(text, 2));
            SetArtistText(Token(text, 1));
        } else {
            SetArtistText(NormaliseArtist(text));
        }
    };
    radio.OnSamplerate = [this](TQSRadioPlayerType, int rate, bool stereo) { emit sampleRateChanged(rate, stereo); };
    radio.OnError = [this](TQSRadioPlayerType, const QString &reason) {
        // Never a silent skip: the owner hears why, then gets what there is.
        if (m_tuned || !m_recordFile.isEmpty())
            emit stationFailed(reason);
        FinishSong(Completeness::Dropped);
    };
    radio.OnStreamTitle = [this](const QString &announcement) { StreamTitle(announcement); };
}

void RecordingSession::StreamTitle(const QString &announcement)
{
    if (announcement.trimmed().isEmpty())
        return; // says nothing about what plays
    const bool first = m_titlesSinceTuneIn++ == 0;
    if (first)
        m_firstTitle = announcement;
    if (m_streamRecording)
        m_boundaries.Announcement(AnnouncementTime(), announcement, first);
    if (!first || !m_tuned)
        return;
    // The wished song was already playing: what could be recorded now is
    // partial, and one partial recording of it is kept already.
    if (SongBoundaries::Names(m_wishTitle, announcement)
        && QFileInfo::exists(PartialFileName(TargetFile(m_wishArtist, m_wishTitle))))
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_tuned)
                    return;
                AbortSong();
                emit stationLeft(QStringLiteral("the song was already playing and a partial recording is kept"));
            },
            Qt::QueuedConnection);
}

// Audio that stops arriving for longer than the network buffer holds means
// the station stalled: the recording ends there, as if it had dropped.
void RecordingSession::WatchForStall()
{
    if (!m_tuned || m_recordFile.isEmpty() || !m_streamRecording) {
        m_sinceProgress.restart();
        return;
    }
    const double clock = RecordingClock();
    // Until the audio has begun the opening deadline watches the station.
    if (clock > m_lastClock + 0.01 || clock <= 0.01) {
        m_lastClock = clock;
        m_sinceProgress.restart();
        return;
    }
    if (m_sinceProgress.elapsed() > qMax(2000, Settings().NetBuffer())) {
        emit stationFailed(
            QStringLiteral("the station stalled (no audio for %1 s)").arg(m_sinceProgress.elapsed() / 1000));
        FinishSong(Completeness::Dropped);
    }
}

void RecordingSession::AttachPlayer()
{
    TQSBASSPlayer &player = m_radio->Player();
    player.OnGetLevel = [this](int slot, int left, int right) {
        if (slot != m_radio->Player().RecordChannel || m_recordFile.isEmpty())
            return;
        emit levelsChanged(left, right);
        if (m_streamRecording)
            m_boundaries.Level(RecordingClock(), left, right);
    };
    player.OnRecorderChange = [this](int, TBassRecorderStatus state) {
        if (!m_recordFile.isEmpty())
            emit recorderStateChanged(int(state));
    };
    player.OnRecorderNewSong
        = [this](int, QString &path, QString &name, bool &doEncode) { NameSong(path, name, doEncode); };
    player.OnRecorderEndSong = [this](int, const QString &file) {
        m_recordFile = file;
        FinishSong(m_songBeganLate ? Completeness::TunedInLate : Completeness::Whole);
    };
}

void RecordingSession::RadioStateChanged(TQSRadioStateType state)
{
    if (Settings().VirtualDevice() && state == rs_ended) {
        emit playingChanged(false);
        StopRecording();
    }
    emit radioStateChanged(int(state));
    if (state == rs_playing && !m_recordFile.isEmpty())
        emit recordingStarted(m_recordFile);
    // A station on the playlist route plays only once its address is
    // resolved and the stream it names is open: the recording starts then,
    // so the song playing at tune-in is not lost.
    if (state == rs_playing && m_recordingDeferred)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_recordingDeferred && m_tuned && !m_closing) {
                    m_recordingDeferred = false;
                    StartRecording();
                }
            },
            Qt::QueuedConnection);
    // The station ended or dropped on its own: the song is complete with
    // what was recorded, and the catcher decides whether to keep it. Left
    // alone, the recording would never be handed over and the search cycle
    // would wait for this station for ever.
    if ((state == rs_ended || state == rs_closed) && m_tuned && !m_closing)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_tuned && !m_closing)
                    FinishSong(Completeness::Dropped);
            },
            Qt::QueuedConnection);
}

void RecordingSession::DurationChanged(int seconds)
{
    emit playTimeChanged(seconds);
    if (m_knownDuration > 0 && m_knownDuration + GraceSeconds < seconds) {
        m_knownDuration = 0;
        FinishSong();
        return;
    }
    if (RecordsLiveStation()) {
        const double now = RecordingClock();
        if (m_boundaries.TuneInUnjudged() && now >= SongBoundaries::TuneInJudgeSeconds && !JudgeTuneIn()
            && OtherWishAhead()) {
            PassOverLateStation();
            return;
        }
        if (m_boundaries.ShouldFinish(now))
            FinishSong(m_boundaries.MaxLengthReached(now) ? Completeness::TooLong : Completeness::Whole);
        return;
    }
    // Whatever records (stream copy, line recording, a recording the
    // boundaries do not follow), the longest recording ends it.
    if (m_tuned && !m_recordFile.isEmpty() && seconds >= Settings().MaxSongMinutes() * 60)
        FinishSong(Completeness::TooLong);
}

bool RecordingSession::RecordsLiveStation() const
{
    return m_streamRecording && m_knownDuration == 0 && !m_recordFile.isEmpty();
}

// ---------------------------------------------------------------------------
// Tuning and recording

void RecordingSession::SelectOutputByName() { m_radio->Player().SelectOutputDeviceNamed(Settings().RecDevice()); }

bool RecordingSession::SelectNextStation()
{
    const int next = m_stations.CurrentIndex() + 1;
    if (next >= m_stations.Count())
        return false;
    m_stations.Select(next);
    return true;
}

bool RecordingSession::RecordingWanted() const { return Settings().LameExists() && Settings().AutoRecord(); }

// A station whose song exists whole is skipped (and told); a title-less
// one whose partial recording is kept could give no more than that again.
bool RecordingSession::Skipped(const TRadioListType &station)
{
    const QString target = TargetFile(station.Author, station.Title);
    if (QFileInfo::exists(target)) {
        emit songExists(target);
        return true;
    }
    return m_titleLess.contains(station.URL) && QFileInfo::exists(PartialFileName(target));
}

RecordingSession::TuneResult RecordingSession::TuneCurrent()
{
    bool skipped = false;
    const TRadioListType *station = m_stations.Current();
    while (station && Skipped(*station)) {
        skipped = true;
        station = SelectNextStation() ? m_stations.Current() : nullptr;
    }
    if (!station)
        return skipped ? TuneResult::AllExist : TuneResult::NoStation;

    SelectOutputByName();
    m_wishArtist = station->Author;
    m_wishTitle = station->Title;
    m_titlesSinceTuneIn = 0;
    m_firstTitle.clear();
    m_betweenGaps = m_titleLess.contains(station->URL);
    m_lastClock = 0;
    m_sinceProgress.restart();
    m_recordingDeferred = false;
    m_closing = true;
    m_tuned = true;
    emit stationTuned(station->Author, station->Title, station->URL);
    const bool opened = m_radio->OpenStation(station->Title, station->Author, station->URL);
    m_closing = false;
    if (!opened || !m_tuned)
        return TuneResult::Failed;
    m_titleWait->start(TitleWaitMs);
    m_stallWatch->start();
    emit playingChanged(true);
    if (RecordingWanted()) {
        const bool resolving
            = (m_radio->PlayerType() == pt_WMP || m_radio->PlayerType() == pt_Real) && m_radio->PlayingURL().isEmpty();
        if (resolving)
            m_recordingDeferred = true;
        else
            StartRecording();
    }
    return TuneResult::Tuned;
}

void RecordingSession::StartRecording()
{
    TQSBASSPlayer &player = m_radio->Player();
    // The station's bit rate is read while it plays: a paused slot has none,
    // and a recording at the 32 kbit/s of a failed reading would spoil the
    // song. Unknown (a stream still filling its buffer): the set bit rate.
    const int stationKbps = player.ChannelBitrate(player.CurrentChannel);
    player.Pause();
    StopRecording();

    TBassBitrateType bitrate = TBassBitrateType(qBound(0, Settings().Bitrate(), 9));
    if (Settings().AutoBitrate() && stationKbps > 0)
        bitrate = BitrateFor(stationKbps);
    player.SetEncoderType(TBassEncodeType(qBound(0, Settings().Encoder(), 3)));
    player.EncoderBitrate = bitrate;

    if (Settings().VirtualDevice()) {
        m_boundaries = SongBoundaries({double(Settings().SongPadding()), Settings().MaxSongMinutes() * 60.0,
            double(Settings().CutSearchSeconds())});
        if (m_betweenGaps)
            m_boundaries.StartBetweenGaps(m_wishTitle);
        else
            m_boundaries.Start(m_wishTitle);
        // Started late (a playlist route resolves first): the title sent on
        // tune-in still says what was playing then.
        if (!m_firstTitle.isEmpty())
            m_boundaries.Announcement(0, m_firstTitle, true);
        m_namingWish = true;
        m_recordStart = player.StreamSeconds(player.CurrentChannel);
        m_streamRecording = player.StartStreamRecording();
        m_namingWish = false;
    } else {
        // Output and capture devices are numbered apart: the capture device
        // is the one on the output's sound card.
        player.SelectInputDevice(qMax(0, player.CaptureDeviceForOutput()));
        player.SelectInputLine(Settings().LineInput());
        m_mixer->SetDevice(player.OutputDevice);
        player.SilenceLimit = Settings().Stillness();
        m_sinceRecordingStart.start();
        player.StartLineRecording(false);
    }
    player.Play();
    emit recorderStateChanged(int(rsRecording));
}

void RecordingSession::StopRecording()
{
    TQSBASSPlayer &player = m_radio->Player();
    if (Settings().VirtualDevice()) {
        player.StopStreamRecording();
        player.StopStreamCopy();
    } else {
        player.StopLineRecording();
    }
    emit levelsChanged(0, 0);
}

void RecordingSession::CloseRadioAndWait()
{
    m_closing = true;
    m_recordingDeferred = false;
    m_radio->Close();
    ProcessEventsWhile([this] { return m_radio->Busy(); }, 5000);
    m_closing = false;
}

void RecordingSession::ApplySongBoundaries(double length)
{
    if (!RecordsLiveStation() || !QFileInfo::exists(m_recordFile))
        return;
    // Where a station leaves no gap, the change is looked for in the
    // recorded audio around the mark.
    const QString file = m_recordFile;
    const double window = Settings().CutSearchSeconds();
    const auto audioChange
        = [file, window](double mark) { return SongChangeFinder::BestChangeInFile(file, mark, window); };
    const auto kept = m_boundaries.KeptPart(length, audioChange);
    if (!kept)
        return;
    emit songCutNote(QStringLiteral("%1 - %2: kept %3 s to %4 s of %5 s; start: %6; end: %7")
                         .arg(m_wishArtist, m_wishTitle)
                         .arg(kept->from, 0, 'f', 2)
                         .arg(kept->to, 0, 'f', 2)
                         .arg(length, 0, 'f', 2)
                         .arg(kept->startHow, kept->endHow));
    if (kept->from > 0.05 || kept->to < length - 0.05)
        CutMpegAudio(m_recordFile, kept->from, kept->to);
}

// The station named the wished song on tune-in: the first seconds of audio
// tell whether it was announced early (a gap or a change of song in them)
// or was already playing. True when it began after tune-in.
bool RecordingSession::JudgeTuneIn()
{
    constexpr double kLatestStart = 6.5; // announced up to a few seconds early, plus connecting
    QString how;
    const bool beganAfter = m_boundaries.JudgeTuneIn(
        SongChangeFinder::BestChangeInFile(m_recordFile, kLatestStart / 2, kLatestStart / 2), &how);
    emit songCutNote(QStringLiteral("%1 - %2 named on tune-in: %3").arg(m_wishArtist, m_wishTitle, how));
    return beganAfter;
}

// Another wish of the list, on another station, that is not filed whole:
// the service lists stations whose wished song is coming up, so it comes
// up before the song playing here ends.
bool RecordingSession::OtherWishAhead()
{
    const int current = m_stations.CurrentIndex();
    bool found = false;
    for (int i = current + 1; i < m_stations.Count() && !found; ++i) {
        m_stations.Select(i);
        const TRadioListType *station = m_stations.Current();
        found = station && (station->Title != m_wishTitle || station->Author != m_wishArtist)
            && !m_titleLess.contains(station->URL) && !QFileInfo::exists(TargetFile(station->Author, station->Title));
    }
    m_stations.Select(current);
    return found;
}

// Tuned in late with no partial kept: the rest of this song would be only
// partial, and recording it could miss another wish coming up elsewhere,
// which goes first. This song comes again on a later radio list.
void RecordingSession::PassOverLateStation()
{
    const QString artist = m_wishArtist;
    const QString title = m_wishTitle;
    DropRecording();
    emit displayReset();
    emit stationPassedOver(artist, title, QStringLiteral("tuned in late; another wish comes up elsewhere"));
    // The other stations of this song are as late as this one.
    while (SelectNextStation()) {
        if (m_stations.Current()->Title == title && m_stations.Current()->Author == artist)
            continue;
        // A station that cannot be opened ends like any other (stationFailed,
        // then an empty songRecorded).
        const TuneResult result = TuneCurrent();
        if (result == TuneResult::Tuned || result == TuneResult::Failed)
            return;
        break;
    }
    emit stationLeft(QStringLiteral("no other station could be tuned in"));
}

// Whole only when the boundaries saw the song begin after tune-in and end;
// recordings the boundaries do not follow (a stream of known length, the
// line input, the stream copy's own splits) keep the cause.
Completeness RecordingSession::Verdict(Completeness cause, double length) const
{
    if (!RecordsLiveStation())
        return cause;
    if (m_boundaries.Whole())
        return Completeness::Whole;
    if (!m_boundaries.AnyAnnouncement())
        return Completeness::NoTitles;
    if (cause != Completeness::Whole)
        return cause;
    if (m_boundaries.BeganBeforeTuneIn())
        return Completeness::TunedInLate;
    return m_boundaries.MaxLengthReached(length) ? Completeness::TooLong : Completeness::Dropped;
}

void RecordingSession::FinishSong(Completeness cause)
{
    if (!m_tuned && m_recordFile.isEmpty())
        return;
    m_tuned = false;
    m_stallWatch->stop();
    emit playingChanged(false);
    QCoreApplication::processEvents();
    // The time line ends with the station; read it while it plays.
    const double length = RecordingClock();
    StopRecording();
    CloseRadioAndWait();
    // A song over before its first seconds could be judged.
    if (RecordsLiveStation() && m_boundaries.TuneInUnjudged() && QFileInfo::exists(m_recordFile))
        JudgeTuneIn();
    const Completeness verdict = Verdict(cause, length);
    ApplySongBoundaries(length);
    m_streamRecording = false;
    SetArtistText(QString());
    SetTitleText(QString());
    emit displayReset();
    const QString file = m_recordFile;
    m_recordFile.clear();
    emit songRecorded(file, int(verdict));
}

void RecordingSession::AbortSong()
{
    const QString file = m_recordFile;
    DropRecording();
    if (!file.isEmpty())
        emit recordingDiscarded(file);
    emit displayReset();
}

// Stops, closes the station and deletes what was recorded.
void RecordingSession::DropRecording()
{
    m_tuned = false;
    m_stallWatch->stop();
    emit playingChanged(false);
    QCoreApplication::processEvents();
    StopRecording();
    CloseRadioAndWait();
    m_streamRecording = false;
    SetArtistText(QString());
    SetTitleText(QString());
    if (!m_recordFile.isEmpty())
        QFile::remove(std::exchange(m_recordFile, QString()));
}

} // namespace wc
