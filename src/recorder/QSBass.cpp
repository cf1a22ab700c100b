#include "recorder/QSBass.h"

#include "recorder/CaptureDecoder.h"
#include "recorder/engine/DeviceFactory.h"
#include "recorder/engine/Channel.h"
#include "recorder/engine/Decoder.h"
#include "recorder/EffectKinds.h"
#include "recorder/engine/EngineError.h"
#include "recorder/engine/NullOutputDevice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

#include <cmath>
#include <cstring>

namespace wc {

namespace {

constexpr int kLevelTickMs = 50;
constexpr int kBitrates[] = {32, 64, 96, 128, 160, 192, 224, 256, 288, 320};
const QString kNotAvailable = QStringLiteral("n.A.");

QString engineVersion() { return QStringLiteral("%1.%2").arg(1).arg(0); }

// The device of a list with the given number, or null.
template <typename List>
auto deviceWithIndex(const List &devices, int index) -> decltype(&devices.first())
{
    for (const auto &device : devices) {
        if (device.index == index)
            return &device;
    }
    return nullptr;
}

// Runs fn on the player's thread after what is already queued there; the
// engine's threads bring their events to the user interface this way, in
// the order they happened. Nothing runs once the player is gone.
template <typename Fn>
void post(TQSBASSPlayer *player, Fn fn)
{
    QMetaObject::invokeMethod(player, std::move(fn), Qt::QueuedConnection);
}

} // namespace

float TBassEffectParams::FloatAt(int i) const
{
    float value = 0;
    std::memcpy(&value, &Words[size_t(i)], sizeof value);
    return value;
}

void TBassEffectParams::SetFloat(int i, float value) { std::memcpy(&Words[size_t(i)], &value, sizeof value); }

TQSBASSPlayer::TQSBASSPlayer(QObject *parent)
    : QObject(parent)
{
    m_programDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    LoadErrorTexts();
    SetEncoderType(enMP3);
    m_levelTimer.setInterval(kLevelTickMs);
    connect(&m_levelTimer, &QTimer::timeout, this, &TQSBASSPlayer::LevelTick);
}

TQSBASSPlayer::~TQSBASSPlayer()
{
    // Whoever assigned the handlers may already be half gone.
    OnError = nullptr;
    OnOutDeviceChange = OnRecDeviceChange = OnInputChange = nullptr;
    OnGetLevel = nullptr;
    OnStateChange = nullptr;
    OnRecorderChange = nullptr;
    OnRecorderNewSong = nullptr;
    OnRecorderEndSong = OnRecorderStopSong = nullptr;
    OnICYStation = nullptr;
    OnICYTitle = nullptr;
    for (int slot = 1; slot <= SlotCount; ++slot)
        StopChannel(slot);
    CloseCopyFile();
    InputDevice = -1;
}

QString TQSBASSPlayer::BassVersion() const { return LibraryLoaded ? engineVersion() : kNotAvailable; }

QString TQSBASSPlayer::ProgramDir() const { return m_programDir; }

void TQSBASSPlayer::SetProgramDir(const QString &folder)
{
    m_programDir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    LoadErrorTexts();
}

void TQSBASSPlayer::SetEncoderType(TBassEncodeType type)
{
    m_encoderType = type;
    if (type == enMP3) {
        EncoderCommand = EncoderTemplate();
        EncoderExt = QStringLiteral("MP3");
    } else {
        EncoderCommand.clear();
    }
}

// The encoder command: options, bit rate, folder, stem and extension are
// filled in; the target path is quoted. "-x": the samples arrive with their
// bytes swapped (big-endian), which the channel's encoder feed honours.
QString TQSBASSPlayer::EncoderTemplate() const
{
    return QStringLiteral("lame %s -r -x --bitwidth 16 -s 44.1 -b %d - \"%s/%s.%s\"");
}

// ---------------------------------------------------------------------------
// Errors

void TQSBASSPlayer::LoadErrorTexts()
{
    ErrorTexts.clear();
    QFile file(m_programDir + QStringLiteral("bass.err"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.trimmed().isEmpty())
            ErrorTexts << line;
    }
}

QString TQSBASSPlayer::ErrorText(int code) const
{
    const QString name = QString::number(code);
    for (const QString &line : ErrorTexts) {
        if (line.section(QLatin1Char('='), 0, 0).trimmed() != name)
            continue;
        const qsizetype arrow = line.indexOf(QLatin1String("->"));
        if (arrow >= 0)
            return name + line.mid(arrow);
    }
    return QStringLiteral("-> unknown error");
}

int TQSBASSPlayer::ReportError(int code, const QString &)
{
    if (code == 0)
        return 0;
    bool cancel = false;
    if (OnError)
        OnError(code, ErrorText(code), cancel);
    return code;
}

int TQSBASSPlayer::DoError()
{
    const int code = int(engine::LastError());
    engine::SetLastError(engine::EngineError::Ok);
    return ReportError(code);
}

// ---------------------------------------------------------------------------
// Devices

void TQSBASSPlayer::OutputDevices(QStringList &list) const
{
    list.clear();
    const auto devices = engine::OutputDevices();
    for (const auto &device : devices)
        list << device.name;
}

void TQSBASSPlayer::InputDevices(QStringList &list) const
{
    list.clear();
    const auto devices = engine::CaptureDevices();
    for (const auto &device : devices)
        list << device.name;
}

QString TQSBASSPlayer::OutputDeviceName() const
{
    const auto *device = deviceWithIndex(engine::OutputDevices(), OutputDevice);
    return device ? device->name : kNotAvailable;
}

QString TQSBASSPlayer::InputDeviceName() const
{
    const auto *device = deviceWithIndex(engine::CaptureDevices(), InputDevice);
    return device ? device->name : kNotAvailable;
}

bool TQSBASSPlayer::SelectOutputDevice(int id)
{
    const auto devices = engine::OutputDevices();
    if (!deviceWithIndex(devices, id)) {
        // A device that went away: fall back to the first one.
        if (id != 0 && !devices.isEmpty())
            return SelectOutputDevice(devices.first().index);
        ReportError(int(engine::EngineError::Device));
        return false;
    }
    if (OutputDevice != id) {
        OutputDevice = id;
        if (OnOutDeviceChange)
            OnOutDeviceChange(id, OutputDeviceName());
    }
    return true;
}

int TQSBASSPlayer::CaptureDeviceForOutput() const
{
    return engine::CaptureDeviceFor(OutputDeviceName(), engine::CaptureDevices());
}

bool TQSBASSPlayer::SelectInputDevice(int id)
{
    if (!deviceWithIndex(engine::CaptureDevices(), id) && !CaptureFactory) {
        ReportError(int(engine::EngineError::Device));
        return false;
    }
    InputDevice = id;
    if (OnRecDeviceChange)
        OnRecDeviceChange(id, InputDeviceName());
    SelectInputLine(EnabledInputLine());
    return true;
}

bool TQSBASSPlayer::EnsureOutputDevice()
{
    if (OutputDevice >= 0)
        return true;
    // The first real device when there is one; otherwise "no sound".
    const auto devices = engine::OutputDevices();
    return SelectOutputDevice(devices.size() > 1 ? devices.at(1).index : 0);
}

bool TQSBASSPlayer::EnsureInputDevice()
{
    if (InputDevice >= 0)
        return true;
    if (CaptureFactory)
        return SelectInputDevice(0);
    const auto devices = engine::CaptureDevices();
    if (devices.isEmpty()) {
        ReportError(int(engine::EngineError::Device));
        return false;
    }
    return SelectInputDevice(devices.first().index);
}

void TQSBASSPlayer::InputLines(QStringList &list) const
{
    const auto devices = engine::CaptureDevices();
    const auto *device = deviceWithIndex(devices, InputDevice);
    list = device ? device->lines : QStringList();
    if (list.isEmpty() && InputDevice >= 0)
        list << QStringLiteral("Input");
}

int TQSBASSPlayer::EnabledInputLine() const
{
    QStringList lines;
    InputLines(lines);
    return m_inputLine >= 0 && m_inputLine < lines.size() ? m_inputLine : (lines.isEmpty() ? -1 : 0);
}

bool TQSBASSPlayer::SelectInputLine(int index)
{
    if (index < 0)
        return false;
    QStringList lines;
    InputLines(lines);
    if (index >= lines.size())
        return false;
    m_inputLine = index;
    if (OnInputChange)
        OnInputChange(index, InputLineName());
    return true;
}

QString TQSBASSPlayer::InputLineName() const
{
    QStringList lines;
    InputLines(lines);
    const int line = EnabledInputLine();
    return line >= 0 && line < lines.size() ? lines.at(line) : kNotAvailable;
}

int TQSBASSPlayer::OutputSampleRate() const
{
    return SampleRate == Hz11025 ? 11025 : SampleRate == Hz22050 ? 22050 : 44100;
}

int TQSBASSPlayer::OutputChannels() const { return Mode == mono ? 1 : 2; }

// ---------------------------------------------------------------------------
// Slots

TBassChannel *TQSBASSPlayer::SlotAt(int slot)
{
    return slot >= 1 && slot <= SlotCount ? &m_slots[size_t(slot)] : nullptr;
}

const TBassChannel *TQSBASSPlayer::SlotAt(int slot) const
{
    return slot >= 1 && slot <= SlotCount ? &m_slots[size_t(slot)] : nullptr;
}

int TQSBASSPlayer::FreeSlot() const
{
    for (int slot = 1; slot <= SlotCount; ++slot) {
        if (!m_slots[size_t(slot)].Handle)
            return slot;
    }
    return -1;
}

TBassChannelKind TQSBASSPlayer::Classify(const QString &path)
{
    const QString upper = path.toUpper();
    const bool url = upper.contains(QLatin1String("HTTP://")) || upper.contains(QLatin1String("HTTPS://"))
        || upper.contains(QLatin1String("FTP://")) || upper.contains(QLatin1String("MMS://"))
        || upper.contains(QLatin1String("MMSH://")) || upper.contains(QLatin1String("RTSP://"));
    TBassChannelKind kind = url ? ckUrlStream : ckNone;
    if (upper.endsWith(QLatin1String(".MP3")))
        kind = url ? ckUrlMP3 : ckFileMP3;
    else if (upper.endsWith(QLatin1String(".CDA")))
        kind = ckCDTrack;
    else if (upper.endsWith(QLatin1String(".M4P")))
        kind = ckFileM4P;
    else if (upper.endsWith(QLatin1String(".WMA")))
        kind = url ? ckUrlWMA : ckFileWMA;
    return kind;
}

void TQSBASSPlayer::SetStatus(int slot, TBassChannelStatus status)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel)
        return;
    channel->Status = status;
    if (OnStateChange)
        OnStateChange(slot, status);
}

void TQSBASSPlayer::ClearSlot(int slot)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel)
        return;
    channel->Handle.reset();
    channel->Kind = ckNone;
    channel->Effects = 0;
    for (auto &objects : channel->EffectObjects)
        objects.clear();
    channel->FileName.clear();
    channel->Encoding = false;
    SetStatus(slot, csClose);
}

bool TQSBASSPlayer::Open(const QString &path)
{
    const int slot = FreeSlot();
    if (slot < 0)
        return false;
    if (!OpenChannel(slot, path))
        return false;
    CurrentChannel = slot;
    return true;
}

bool TQSBASSPlayer::OpenAndPlay(const QString &path)
{
    if (!Open(path))
        return false;
    Play();
    return SlotAt(CurrentChannel) && SlotAt(CurrentChannel)->Status == csActive;
}

void TQSBASSPlayer::Play() { PlayChannel(CurrentChannel); }
void TQSBASSPlayer::Pause() { PauseChannel(CurrentChannel); }
void TQSBASSPlayer::Stop() { StopChannel(CurrentChannel); }

bool TQSBASSPlayer::OpenChannel(int slot, const QString &path)
{
    if (!LibraryLoaded || !SlotAt(slot))
        return false;
    if (!EnsureOutputDevice())
        return false;
    StopChannel(slot);
    const TBassChannelKind kind = Classify(path);
    bool opened = false;
    switch (kind) {
    case ckUrlMP3:
    case ckUrlWMA:
    case ckUrlStream:
        opened = OpenNetworkSlot(slot, kind, path);
        break;
    case ckFileMP3:
    case ckFileWMA:
    case ckCDTrack:
    case ckFileM4P:
        opened = OpenFileSlot(slot, kind, path);
        break;
    default:
        return false; // not playable: no error event
    }
    if (!opened) {
        ClearSlot(slot);
        return false;
    }
    return true;
}

void TQSBASSPlayer::InstallSlot(int slot, std::unique_ptr<engine::Channel> channel, TBassChannelKind kind,
                                const QString &path)
{
    TBassChannel &target = *SlotAt(slot);
    target.Handle = std::move(channel);
    target.Kind = kind;
    target.FileName = path;
    target.Effects = 0;
    target.Encoding = false;
    SetStatus(slot, csReady);
    target.Handle->SetVolume(int(MaxVolume));
}

std::unique_ptr<engine::IOutputDevice> TQSBASSPlayer::MakeOutput() const
{
    if (OutputDevice == 0)
        return std::make_unique<engine::NullOutputDevice>(PacedNullOutput);
    return engine::CreateOutputDevice(OutputDevice);
}

engine::ChannelSyncs TQSBASSPlayer::SlotSyncs(int slot, quint64 generation)
{
    // End and failure of the channel reach the slot on this thread; an event
    // of an earlier opening of the slot finds another generation and is
    // dropped.
    QPointer<TQSBASSPlayer> self(this);
    engine::ChannelSyncs syncs;
    syncs.ended = [self, slot, generation] {
        if (self)
            post(self, [self, slot, generation] {
                if (self)
                    self->ChannelEnded(slot, generation);
            });
    };
    syncs.error = [self, slot, generation](engine::EngineError code, const QString &detail) {
        if (self)
            post(self, [self, slot, generation, code, detail] {
                if (self)
                    self->ChannelFailed(slot, generation, int(code), detail);
            });
    };
    return syncs;
}

bool TQSBASSPlayer::StartChannel(int slot, quint64 generation, std::unique_ptr<engine::IDecoder> decoder,
                                 TBassChannelKind kind, const QString &path)
{
    m_slots[size_t(slot)].Generation = generation;
    auto output = MakeOutput();
    if (!output) {
        DoError();
        return false;
    }
    auto channel = std::make_unique<engine::Channel>(std::move(decoder), std::move(output), OutputSampleRate(),
                                                     OutputChannels(), SlotSyncs(slot, generation));
    InstallSlot(slot, std::move(channel), kind, path);
    return true;
}

bool TQSBASSPlayer::OpenFileSlot(int slot, TBassChannelKind kind, const QString &path)
{
    // Formats the program does not open (protected or Windows Media files)
    // fail as such.
    if (kind == ckFileWMA || kind == ckFileM4P) {
        engine::SetLastError(engine::EngineError::Format);
        DoError();
        return false;
    }
    auto decoder = engine::OpenFileDecoder(path, OutputSampleRate(), OutputChannels());
    if (!decoder) {
        DoError();
        return false;
    }
    return StartChannel(slot, ++m_generation, std::move(decoder), kind, path);
}

bool TQSBASSPlayer::OpenNetworkSlot(int slot, TBassChannelKind kind, const QString &path)
{
    if (kind == ckUrlWMA) {
        engine::SetLastError(engine::EngineError::Format);
        DoError();
        return false;
    }
    const quint64 generation = ++m_generation;
    m_slots[size_t(slot)].Generation = generation;
    m_slots[size_t(slot)].StreamBytes = 0;
    QPointer<TQSBASSPlayer> self(this);
    engine::NetCallbacks callbacks;
    // Bytes and announcements come from the same network thread in stream
    // order and keep that order on the way here, so a song file ends exactly
    // where the next title is announced.
    callbacks.rawBytes = [self, slot, generation](const char *data, qint64 size) {
        if (!self)
            return;
        QByteArray bytes = data ? QByteArray(data, size) : QByteArray();
        const bool end = data == nullptr;
        post(self, [self, slot, generation, bytes, end] {
            if (self)
                self->CopyBytes(slot, generation, bytes, end);
        });
    };
    // Title announcements of any network stream, also of a live station
    // whose address ends in ".mp3": song boundaries depend on them.
    {
        callbacks.metadata = [self, slot, generation](const QString &metadata) {
            if (self)
                post(self, [self, slot, generation, metadata] {
                    if (self)
                        self->MetadataArrived(slot, generation, metadata);
                });
        };
    }
    engine::NetOptions options;
    options.bufferMs = NetBufferMs;
    auto decoder = engine::OpenUrlDecoder(path, OutputSampleRate(), OutputChannels(), options, callbacks);
    if (!decoder) {
        DoError();
        return false;
    }
    if (!StartChannel(slot, generation, std::move(decoder), kind, path))
        return false;
    if (kind == ckUrlStream)
        ReadIcyHeaders(slot);
    return true;
}

void TQSBASSPlayer::ReadIcyHeaders(int slot)
{
    engine::IDecoder &decoder = SlotAt(slot)->Handle->Decoder();
    QString name, genre, url;
    int bitrate = 0;
    const QStringList headers = decoder.IcyHeaders();
    for (const QString &line : headers) {
        const auto value = [&line](const char *prefix) { return line.mid(int(std::strlen(prefix))).trimmed(); };
        if (line.startsWith(QLatin1String("icy-name:")))
            name = value("icy-name:");
        else if (line.startsWith(QLatin1String("icy-genre:")))
            genre = value("icy-genre:");
        else if (line.startsWith(QLatin1String("icy-url:")))
            url = value("icy-url:");
        else if (line.startsWith(QLatin1String("icy-br:"))) {
            bool ok = false;
            const int number = value("icy-br:").toInt(&ok);
            if (ok)
                bitrate = number;
        }
    }
    if (OnICYStation)
        OnICYStation(CurrentChannel, name, genre, url, bitrate);
    const QString title = StreamTitle(decoder.CurrentMetadata());
    if (!title.isEmpty()) {
        if (OnICYTitle)
            OnICYTitle(CurrentChannel, title);
        if (CurrentTitle.isEmpty())
            CurrentTitle = title;
    }
}

QString TQSBASSPlayer::StreamTitle(const QString &metadata)
{
    // The title runs from the quote after "StreamTitle=" to the closing
    // quote: the first quote followed by ";" and then the end of the text or
    // the next field ("StreamUrl=…"). Apostrophes and semicolons inside the
    // title survive.
    const QString key = QStringLiteral("StreamTitle=");
    const qsizetype at = metadata.indexOf(key);
    if (at < 0)
        return QString();
    qsizetype start = at + key.size();
    const QChar quote = start < metadata.size() ? metadata.at(start) : QChar();
    if (quote != QLatin1Char('\'') && quote != QLatin1Char('"')) {
        const qsizetype end = metadata.indexOf(QLatin1Char(';'), start);
        return metadata.mid(start, end < 0 ? -1 : end - start).trimmed();
    }
    ++start;
    static const QRegularExpression nextField(QStringLiteral("^\\s*[A-Za-z_]+="));
    const auto endsField = [&metadata](qsizetype after) {
        const QString rest = metadata.mid(after);
        return rest.trimmed().remove(QChar(0)).isEmpty() || nextField.match(rest).hasMatch();
    };
    qsizetype end = -1;
    for (qsizetype i = start; i < metadata.size(); ++i) {
        if (metadata.at(i) != quote)
            continue;
        if (i + 1 >= metadata.size() || metadata.mid(i + 1).remove(QChar(0)).trimmed().isEmpty()) {
            end = i;
            break;
        }
        if (metadata.at(i + 1) == QLatin1Char(';') && endsField(i + 2)) {
            end = i;
            break;
        }
    }
    if (end < 0)
        end = metadata.lastIndexOf(quote) > start ? metadata.lastIndexOf(quote) : metadata.size();
    return metadata.mid(start, end - start);
}

void TQSBASSPlayer::PlayChannel(int slot)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle)
        return;
    const TBassChannelStatus status = channel->Status;
    if (status == csActive)
        return;
    const bool restart = status == csReady || status == csStopped;
    if (status != csReady && status != csStopped && status != csPaused)
        return;
    if (channel->Handle->Play(restart))
        SetStatus(slot, csActive);
    else
        DoError();
    UpdateLevelTimer();
}

void TQSBASSPlayer::PauseChannel(int slot)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle)
        return;
    if (channel->Status == csActive) {
        channel->Handle->Pause();
        SetStatus(slot, csPaused);
    } else if (channel->Status == csPaused) {
        PlayChannel(slot);
    }
    UpdateLevelTimer();
}

void TQSBASSPlayer::StopChannel(int slot)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle)
        return;
    if (channel->Encoding)
        StopEncoder(slot);
    for (int kind = 0; kind < 7; ++kind) {
        if (channel->Effects & (1u << kind))
            RemoveEffect(slot, TBassEffectKind(kind));
    }
    channel->Handle->Stop();
    // A capture ends with its slot; the input device stays selected.
    ClearSlot(slot);
    UpdateLevelTimer();
}

bool TQSBASSPlayer::ChannelActive(int slot) const
{
    const TBassChannel *channel = SlotAt(slot);
    return channel && channel->Handle && channel->Handle->IsActive();
}

qint64 TQSBASSPlayer::ChannelLength(int slot) const
{
    const TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || channel->Kind == ckUrlStream || channel->Kind == ckNone)
        return 0;
    const double seconds = channel->Handle->Length();
    return seconds > 0 ? qint64(seconds) : 0;
}

qint64 TQSBASSPlayer::StreamBytes(int slot) const
{
    const TBassChannel *channel = SlotAt(slot);
    return channel ? channel->StreamBytes : 0;
}

double TQSBASSPlayer::StreamSeconds(int slot) const
{
    const TBassChannel *channel = SlotAt(slot);
    return channel && channel->Handle ? std::max(0.0, channel->Handle->Position()) : 0.0;
}

qint64 TQSBASSPlayer::ChannelPosition(int slot) const
{
    const TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || channel->Status != csActive)
        return 0;
    return qint64(std::llround(std::max(0.0, channel->Handle->Position())));
}

void TQSBASSPlayer::SetChannelPosition(int slot, qint64 seconds)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || channel->Status != csActive || channel->Kind == ckUrlStream)
        return;
    if (!channel->Handle->SetPosition(double(seconds)))
        DoError();
}

int TQSBASSPlayer::ChannelBitrate(int slot) const
{
    const TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || channel->Status != csActive)
        return 0;
    const qint64 bytes = channel->Handle->Decoder().TotalBytes();
    const qint64 length = ChannelLength(slot);
    if (bytes <= 0)
        return channel->Handle->Decoder().SourceBitRate();
    return int(double(bytes) / (125.0 * double(length) + 0.5));
}

int TQSBASSPlayer::ChannelFrequency(int slot) const
{
    const TBassChannel *channel = SlotAt(slot);
    return channel && channel->Handle ? channel->Handle->SampleRate() : 0;
}

void TQSBASSPlayer::SetChannelVolume(int slot, int volume)
{
    TBassChannel *channel = SlotAt(slot);
    if (channel && channel->Handle)
        channel->Handle->SetVolume(qBound(0, volume, 100));
}

QString TQSBASSPlayer::ChannelFileName(int slot) const
{
    const TBassChannel *channel = SlotAt(slot);
    return channel ? channel->FileName : QString();
}

void TQSBASSPlayer::UpdateLevelTimer()
{
    bool anyActive = false;
    for (int slot = 1; slot <= SlotCount; ++slot)
        anyActive = anyActive || m_slots[size_t(slot)].Status == csActive;
    if (anyActive && !m_levelTimer.isActive())
        m_levelTimer.start();
    else if (!anyActive)
        m_levelTimer.stop();
}

void TQSBASSPlayer::LevelTick()
{
    if (OutputDevice < 0 && InputDevice < 0)
        return;
    m_levelTimer.stop();
    for (int slot = 1; slot <= SlotCount; ++slot) {
        const TBassChannel &channel = m_slots[size_t(slot)];
        if (channel.Status != csActive || !channel.Handle || !OnGetLevel)
            continue;
        const quint32 level = channel.Handle->Level();
        if (level > 0x7FFFFFFFu)
            continue;
        OnGetLevel(slot, int(level & 0xFFFF), int(level >> 16));
    }
    UpdateLevelTimer();
}

// ---------------------------------------------------------------------------
// Engine events

void TQSBASSPlayer::ChannelEnded(int slot, quint64 generation)
{
    const TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || channel->Generation != generation)
        return;
    StopChannel(slot);
}

void TQSBASSPlayer::ChannelFailed(int slot, quint64 generation, int code, const QString &detail)
{
    const TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || channel->Generation != generation)
        return;
    ReportError(code, detail);
}

void TQSBASSPlayer::MetadataArrived(int slot, quint64 generation, const QString &metadata)
{
    const TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || channel->Generation != generation)
        return;
    const QString title = StreamTitle(metadata);
    if (OnICYTitle)
        OnICYTitle(slot, title);
    if (title == CurrentTitle)
        return;
    if (CopyState == 0) {
        CurrentTitle = title;
        return;
    }
    CopyState = 0;
    CloseCopyFile();
    if (OnRecorderChange)
        OnRecorderChange(CurrentChannel, rsWaiting);
    if (!CopyFile.isEmpty() && OnRecorderEndSong)
        OnRecorderEndSong(CurrentChannel, CopyFile);
    CurrentTitle = title;
    QString path = CopyPath;
    QString name = CurrentTitle;
    bool doEncode = true;
    if (OnRecorderNewSong)
        OnRecorderNewSong(CurrentChannel, path, name, doEncode);
    if (!doEncode)
        CurrentTitle.clear();
    CopyFile = path + QLatin1Char('/') + name + CopyExt;
    CopyState = 1;
    if (!CurrentTitle.isEmpty() && OnRecorderChange)
        OnRecorderChange(CurrentChannel, rsRecording);
}

void TQSBASSPlayer::CopyBytes(int slot, quint64 generation, const QByteArray &bytes, bool end)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || channel->Generation != generation)
        return;
    channel->StreamBytes += bytes.size();
    if (end) {
        if (m_copyFile.isOpen()) {
            CloseCopyFile();
            CopyState = 1;
        }
        return;
    }
    if (CopyState == 0 || CurrentTitle.isEmpty() || CurrentTitle == QLatin1String("*"))
        return;
    if (CopyState == 1) {
        CloseCopyFile();
        CopyState = 2;
    }
    if (!m_copyFile.isOpen()) {
        if (CopyFile.isEmpty())
            return; // nowhere to write: the bytes of this moment are lost
        m_copyFile.setFileName(CopyFile);
        if (!m_copyFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
    }
    m_copyFile.write(bytes);
}

void TQSBASSPlayer::CloseCopyFile()
{
    if (m_copyFile.isOpen())
        m_copyFile.close();
}

// ---------------------------------------------------------------------------
// Effects

int TQSBASSPlayer::EffectType(TBassEffectKind kind) const
{
    static constexpr int types[] = {5, 3, 2, 6, 11, 4, 16};
    return kind >= 0 && kind < 7 ? types[kind] : -1;
}

TBassEffectParams &TQSBASSPlayer::EffectParams(TBassEffectKind) { return EffectParamBlock; }

bool TQSBASSPlayer::AddEffect(int slot, TBassEffectKind kind)
{
    TBassChannel *channel = SlotAt(slot);
    if (!FXLoaded || !channel || !channel->Handle || kind < 0 || kind > 6)
        return false;
    std::shared_ptr<engine::IDsp> dsp = CreateEffect(int(kind));
    if (!dsp) {
        engine::SetLastError(engine::EngineError::Format);
        DoError();
        return false;
    }
    channel->Handle->AddDsp(int(kind), dsp);
    channel->EffectObjects[size_t(kind)].push_back(dsp);
    channel->Effects |= quint8(1u << kind);
    return true;
}

bool TQSBASSPlayer::RemoveEffect(int slot, TBassEffectKind kind)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || kind < 0 || kind > 6)
        return false;
    for (const auto &dsp : channel->EffectObjects[size_t(kind)])
        channel->Handle->RemoveDsp(dsp.get());
    channel->EffectObjects[size_t(kind)].clear();
    channel->Effects &= quint8(~(1u << kind));
    return true;
}

bool TQSBASSPlayer::SetEffectParams(int slot, TBassEffectKind kind)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || kind < 0 || kind > 6 || channel->EffectObjects[size_t(kind)].empty())
        return false;
    const TBassEffectParams &block = EffectParams(kind);
    auto &objects = channel->EffectObjects[size_t(kind)];
    // The equaliser is one effect per band; the block names the band.
    const size_t index = kind == efEqualizer ? size_t(qBound(0, block.Words[0], int(objects.size()) - 1)) : 0;
    return ApplyEffectParams(*objects[index], int(kind), block.Words);
}

bool TQSBASSPlayer::GetEffectParams(int slot, TBassEffectKind kind)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || kind < 0 || kind > 6 || channel->EffectObjects[size_t(kind)].empty())
        return false;
    TBassEffectParams &block = EffectParams(kind);
    auto &objects = channel->EffectObjects[size_t(kind)];
    const size_t index = kind == efEqualizer ? size_t(qBound(0, block.Words[0], int(objects.size()) - 1)) : 0;
    return ReadEffectParams(*objects[index], int(kind), block.Words);
}

void TQSBASSPlayer::SetupEqualizer(int slot, const QList<float> &centres, float bandwidth)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle)
        return;
    TBassEffectParams &block = EffectParams(efEqualizer);
    block.Words[1] = ChannelFrequency(slot);
    block.SetFloat(2, bandwidth);
    block.SetFloat(3, 0);
    block.SetFloat(5, 0);
    for (int i = 0; i < centres.size(); ++i)
        AddEffect(slot, efEqualizer);
    for (int i = 0; i < centres.size(); ++i) {
        block.Words[0] = i;
        block.SetFloat(4, centres.at(i));
        SetEffectParams(slot, efEqualizer);
    }
}

bool TQSBASSPlayer::SetEqualizerGain(int slot, int band, float gain)
{
    TBassEffectParams &block = EffectParams(efEqualizer);
    block.Words[0] = band;
    if (!GetEffectParams(slot, efEqualizer))
        return false;
    block.Words[0] = band;
    block.SetFloat(5, gain);
    return SetEffectParams(slot, efEqualizer);
}

void TQSBASSPlayer::SetTempo(int slot, double percent)
{
    TBassChannel *channel = SlotAt(slot);
    if (FXLoaded && channel && channel->Handle)
        channel->Handle->SetTempo(percent);
}

// ---------------------------------------------------------------------------
// Encoder

bool TQSBASSPlayer::StartEncoder(int slot)
{
    EncoderOutput.clear();
    TBassChannel *channel = SlotAt(slot);
    if (!EncLoaded || !channel || !channel->Handle)
        return false;
    if (channel->Status != csReady && channel->Status != csActive && channel->Status != csPaused)
        return false;
    if (EncoderCommand.isEmpty()) {
        engine::SetLastError(engine::EngineError::Create);
        DoError();
        return false;
    }
    const int bitrate = kBitrates[qBound(0, int(EncoderBitrate), 9)];
    const QString folder = RecordPath.isEmpty() ? QDir(m_programDir).absolutePath() : RecordPath;
    const QString stem = RecordName.isEmpty()
        ? QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyhhmmss"))
        : RecordName;
    QString command = EncoderCommand;
    for (const QString &value : {EncoderOptions, QString::number(bitrate), folder, stem, EncoderExt}) {
        const qsizetype at = std::min(command.indexOf(QLatin1String("%s")) < 0 ? command.size() : command.indexOf(QLatin1String("%s")),
                                      command.indexOf(QLatin1String("%d")) < 0 ? command.size() : command.indexOf(QLatin1String("%d")));
        if (at >= command.size())
            break;
        command.replace(at, 2, value);
    }
    QStringList arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty())
        return false;
    QString program = arguments.takeFirst();
    if (program == QLatin1String("lame") && !EncoderProgram.isEmpty())
        program = EncoderProgram;
    else if (program == QLatin1String("lame")) {
        const QString local = m_programDir + QStringLiteral("lame");
        program = QFileInfo(local).isExecutable() ? local : QStandardPaths::findExecutable(QStringLiteral("lame"));
    }
    // The target path is the quoted part at the end of the command.
    const qsizetype lastQuote = command.lastIndexOf(QLatin1Char('"'));
    const qsizetype firstQuote = lastQuote > 0 ? command.lastIndexOf(QLatin1Char('"'), lastQuote - 1) : -1;
    EncoderOutput = firstQuote >= 0 ? command.mid(firstQuote + 1, lastQuote - firstQuote - 1) : QString();
    // The samples fed must be what the command line says: "-x" swaps the
    // bytes, "-s" gives the rate in kHz.
    const bool bigEndian = arguments.contains(QStringLiteral("-x"));
    int encoderRate = 44100;
    const qsizetype rateAt = arguments.indexOf(QStringLiteral("-s"));
    if (rateAt >= 0 && rateAt + 1 < arguments.size())
        encoderRate = int(std::lround(arguments.at(rateAt + 1).toDouble() * 1000));
    channel->Encoding = !program.isEmpty() && channel->Handle->StartEncoder(program, arguments, encoderRate, bigEndian);
    if (!channel->Encoding) {
        if (program.isEmpty())
            engine::SetLastError(engine::EngineError::Create);
        DoError();
    }
    return channel->Encoding;
}

void TQSBASSPlayer::StopEncoder(int slot)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle)
        return;
    channel->Encoding = false;
    channel->Handle->StopEncoder();
}

bool TQSBASSPlayer::EncoderActive(int slot) const
{
    const TBassChannel *channel = SlotAt(slot);
    return channel && channel->Handle && channel->Handle->EncoderActive();
}

// ---------------------------------------------------------------------------
// Recorder

void TQSBASSPlayer::SetRecorderState(int slot, TBassRecorderStatus state)
{
    const TBassRecorderStatus old = RecorderState;
    RecorderState = state;
    if (old == state)
        return;
    if (state == rsClose) {
        if (OnRecorderStopSong)
            OnRecorderStopSong(slot, QString());
    } else if (state == rsWaiting && old == rsRecording) {
        const QString file = EncoderOutput;
        if (EncoderActive(RecordChannel))
            StopEncoder(RecordChannel);
        if (OnRecorderEndSong)
            OnRecorderEndSong(slot, file);
    } else if (state == rsRecording && old == rsWaiting) {
        if (AskSongName(slot) && !EncoderActive(RecordChannel))
            StartEncoder(RecordChannel);
    }
    if (OnRecorderChange)
        OnRecorderChange(slot, state);
}

bool TQSBASSPlayer::AskSongName(int slot)
{
    QString path = RecordPath;
    QString name = RecordName;
    bool doEncode = true;
    if (OnRecorderNewSong)
        OnRecorderNewSong(slot, path, name, doEncode);
    RecordPath = path;
    RecordName = name;
    return doEncode;
}

bool TQSBASSPlayer::StartStreamRecording()
{
    RecordChannel = CurrentChannel;
    const bool started = AskSongName(CurrentChannel) && StartEncoder(CurrentChannel);
    if (started)
        RecorderState = rsRecording;
    else
        CopyState = 1; // stream copy takes over
    if (OnRecorderChange)
        OnRecorderChange(CurrentChannel, RecorderState);
    return started;
}

void TQSBASSPlayer::StopStreamRecording()
{
    RecorderState = rsClose;
    RecordChannel = -1;
    StopEncoder(CurrentChannel);
    if (OnRecorderChange)
        OnRecorderChange(CurrentChannel, rsClose);
}

void TQSBASSPlayer::StopStreamCopy()
{
    CopyState = 0;
    CloseCopyFile();
    if (OnRecorderChange)
        OnRecorderChange(CurrentChannel, rsClose);
}

void TQSBASSPlayer::StartLineRecording(bool autoStart)
{
    if (!EnsureInputDevice())
        return;
    SetRecorderState(RecordChannel, rsClose);
    RecordChannel = FreeSlot();
    if (RecordChannel < 0)
        return;
    StopChannel(RecordChannel);
    std::unique_ptr<engine::ICaptureSource> source =
        CaptureFactory ? CaptureFactory() : engine::CreateCaptureSource(InputDevice);
    if (!source) {
        ClearSlot(RecordChannel);
        DoError();
        return;
    }
    const int slot = RecordChannel;
    const quint64 generation = ++m_generation;
    m_slots[size_t(slot)].Generation = generation;
    QPointer<TQSBASSPlayer> self(this);
    auto decoder = std::make_unique<CaptureDecoder>(
        std::move(source), OutputSampleRate(), OutputChannels(), LevelPeriod, [self, slot, generation](int left, int right) {
            if (self)
                post(self, [self, slot, generation, left, right] {
                    if (self && self->SlotAt(slot)->Generation == generation && self->SlotAt(slot)->Handle)
                        self->SilencePeriod(left, right);
                });
        });
    CaptureDecoder *capture = decoder.get();
    engine::ChannelSyncs syncs = SlotSyncs(slot, generation);
    syncs.ended = nullptr; // a capture has no end of its own
    // The input is recorded, not played back: the output consumes silently.
    auto output = std::unique_ptr<engine::IOutputDevice>(std::make_unique<engine::NullOutputDevice>(false));
    auto channel = std::make_unique<engine::Channel>(std::move(decoder), std::move(output), OutputSampleRate(),
                                                     OutputChannels(), std::move(syncs));
    if (!capture->Start()) {
        ClearSlot(slot);
        DoError();
        return;
    }
    TBassChannel &target = m_slots[size_t(slot)];
    target.Handle = std::move(channel);
    target.Kind = ckInput;
    target.FileName.clear();
    SetStatus(slot, csPaused);
    PlayChannel(slot);
    FloorLeft = FloorRight = QuietMs = 0;
    SetRecorderState(slot, autoStart ? rsRecording : rsWaiting);
}

void TQSBASSPlayer::StopLineRecording()
{
    StopChannel(RecordChannel);
    SetRecorderState(RecordChannel, rsClose);
}

void TQSBASSPlayer::SilencePeriod(int left, int right)
{
    if (FloorLeft == 0)
        FloorLeft = 0x8000;
    if (FloorRight == 0)
        FloorRight = 0x8000;
    FloorLeft = std::min(FloorLeft, left);
    FloorRight = std::min(FloorRight, right);
    if (RecorderState == rsRecording) {
        if (left < FloorLeft + 100 && right < FloorRight + 100)
            QuietMs += LevelPeriod;
        else
            QuietMs = 0;
        if (QuietMs > SilenceLimit || (left == 0 && right == 0))
            SetRecorderState(RecordChannel, rsWaiting);
    } else if (RecorderState == rsWaiting && AutoStartOnSound) {
        if (left > 2 * FloorLeft || right > 2 * FloorRight) {
            SetRecorderState(RecordChannel, rsRecording);
            QuietMs = 0;
            FloorLeft = 0;
            FloorRight = 0;
        }
    }
}

} // namespace wc
