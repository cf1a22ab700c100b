/*
 * Implements the player's slot table: opening files and network streams into numbered slots,
 * playing, pausing and stopping them, and reporting errors, levels and stream titles through the
 * On* handlers. Each opening of a slot receives a fresh generation number. Engine events are
 * posted back to this thread tagged with that number, and an event whose number no longer matches
 * the slot is dropped. The level timer runs only while a handler wants levels and some slot is
 * active. Error texts come from a bass.err file in the program folder.
 */
#include "recorder/QSBass.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"

#include "recorder/QSBassInternal.h"
#include "recorder/engine/Channel.h"
#include "recorder/engine/Decoder.h"
#include "recorder/engine/EngineError.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>
#include <cstring>

// Devices, effects, encoder, stream copy and line recorder live in the
// QSBass<Aspect>.cpp files next to this one.

namespace wc {

using qsbass::kNotAvailable;

namespace {

// Fifty milliseconds gives twenty level reports per second for each active slot.
constexpr int kLevelTickMs = 50;

QString engineVersion() { return QStringLiteral("%1.%2").arg(1).arg(0); }

} // namespace

TQSBASSPlayer::TQSBASSPlayer(QObject *parent)
    : QObject(parent)
    , m_calls(new QueuedCalls(this))
{
    // The program folder is set before LoadErrorTexts, which builds the file path from it.
    m_programDir = FindProgramFolder().path;
    LoadErrorTexts();
    SetEncoderType(enMP3);
    m_levelTimer.setInterval(kLevelTickMs);
    connect(&m_levelTimer, &QTimer::timeout, this, &TQSBASSPlayer::LevelTick);
}

TQSBASSPlayer::~TQSBASSPlayer()
{
    // Whoever assigned the handlers may already be half gone.
    OnError = nullptr;
    // The handlers are cleared before the slots are stopped, because StopChannel ends in
    // SetStatus, which would otherwise call OnStateChange.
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
    // LoadErrorTexts appends "bass.err" directly to the folder, so a trailing slash is ensured
    // first.
    m_programDir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    LoadErrorTexts();
}

// ---------------------------------------------------------------------------
// Errors

void TQSBASSPlayer::LoadErrorTexts()
{
    // Clearing first means a missing or unreadable file leaves no texts from an earlier folder.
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

// Lines have the form "code = ... -> text". The part before "=" must equal the code, and the text
// from "->" onwards is returned after the code, so "5=x -> no file" gives "5-> no file". A
// matching line without "->" is skipped and the search goes on.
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

int TQSBASSPlayer::ReportError(int code, const QString &detail)
{
    // Code 0 means success: no event is raised and 0 is returned.
    if (code == 0)
        return 0;
    // A code the error table does not know is told by what the engine saw
    // ("the stream stalled"), not as an unknown error.
    QString text = ErrorText(code);
    if (text == QLatin1String("-> unknown error") && !detail.isEmpty())
        text = QString::number(code) + QStringLiteral(" -> ") + detail;
    bool cancel = false;
    if (OnError)
        OnError(code, text, cancel);
    return code;
}

int TQSBASSPlayer::DoError()
{
    // The engine's last error is reset after it is read, so a later failure is not reported with
    // this code.
    const int code = int(engine::LastError());
    engine::SetLastError(engine::EngineError::Ok);
    return ReportError(code);
}

// ---------------------------------------------------------------------------
// Slots

int TQSBASSPlayer::OutputSampleRate() const
{
    // Any setting other than the two lower rates plays at 44100 Hz.
    return SampleRate == Hz11025 ? 11025 : SampleRate == Hz22050 ? 22050 : 44100;
}

int TQSBASSPlayer::OutputChannels() const { return Mode == mono ? 1 : 2; }

TBassChannel *TQSBASSPlayer::SlotAt(int slot)
{
    // Slot numbers run from 1 to SlotCount and index m_slots directly; any other number gives
    // null.
    return slot >= 1 && slot <= SlotCount ? &m_slots[size_t(slot)] : nullptr;
}

const TBassChannel *TQSBASSPlayer::SlotAt(int slot) const
{
    return slot >= 1 && slot <= SlotCount ? &m_slots[size_t(slot)] : nullptr;
}

int TQSBASSPlayer::FreeSlot() const
{
    for (int slot = 1; slot <= SlotCount; ++slot) {
        // A slot is free when it has no channel handle, whatever its status says.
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
    // Resetting the handle frees the channel. Status csClose is set last so OnStateChange sees a
    // slot that is already empty.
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
    // CurrentChannel moves to the new slot only when opening succeeds, so a failed open leaves
    // Play, Pause and Stop aimed at the previous slot.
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
    // Success means the slot reached csActive. PlayChannel reports its own failure through
    // DoError.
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
    // Any previous content of the slot is stopped first, so its encoder and effects are released
    // before the new channel is installed.
    StopChannel(slot);
    const TBassChannelKind kind = Classify(path);
    bool opened = false;
    switch (kind) {
    case ckUrlMP3:
    case ckUrlWMA:
    case ckUrlStream: opened = OpenNetworkSlot(slot, kind, path); break;
    case ckFileMP3:
    case ckFileWMA:
    case ckCDTrack:
    case ckFileM4P: opened = OpenFileSlot(slot, kind, path); break;
    // An unknown kind returns before the slot is cleared. StopChannel has already emptied it if it
    // held a channel.
    default: return false; // not playable: no error event
    }
    if (!opened) {
        ClearSlot(slot);
        return false;
    }
    return true;
}

void TQSBASSPlayer::InstallSlot(
    int slot, std::unique_ptr<engine::Channel> channel, TBassChannelKind kind, const QString &path)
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

engine::ChannelSyncs TQSBASSPlayer::SlotSyncs(int slot, quint64 generation)
{
    // End and failure of the channel reach the slot on this thread; an event
    // of an earlier opening of the slot finds another generation and is
    // dropped.
    QPointer<TQSBASSPlayer> self(this);
    engine::ChannelSyncs syncs;
    // These closures run on engine threads. The QPointer makes a call posted after the player is
    // destroyed do nothing.
    syncs.ended = [post = MakePoster(), self, slot, generation] {
        post([self, slot, generation] {
            if (self)
                self->ChannelEnded(slot, generation);
        });
    };
    syncs.error = [post = MakePoster(), self, slot, generation](engine::EngineError code, const QString &detail) {
        post([self, slot, generation, code, detail] {
            if (self)
                self->ChannelFailed(slot, generation, int(code), detail);
        });
    };
    return syncs;
}

bool TQSBASSPlayer::StartChannel(
    int slot, quint64 generation, std::unique_ptr<engine::IDecoder> decoder, TBassChannelKind kind, const QString &path)
{
    // The generation is stored before the channel exists, so its first ended or error event
    // already matches the slot.
    m_slots[size_t(slot)].Generation = generation;
    auto output = MakeOutput();
    if (!output) {
        DoError();
        return false;
    }
    auto channel = std::make_unique<engine::Channel>(
        std::move(decoder), std::move(output), OutputSampleRate(), OutputChannels(), SlotSyncs(slot, generation));
    InstallSlot(slot, std::move(channel), kind, path);
    return true;
}

bool TQSBASSPlayer::OpenFileSlot(int slot, TBassChannelKind kind, const QString &path)
{
    // A FIFO, a device or a socket would hold the decoder's open for ever.
    if (IsSpecialFile(path)) {
        engine::SetLastError(engine::EngineError::FileOpen);
        DoError();
        return false;
    }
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
    // Each opening draws a new generation, so events of a channel that once used this slot are
    // ignored.
    return StartChannel(slot, ++m_generation, std::move(decoder), kind, path);
}

bool TQSBASSPlayer::OpenNetworkSlot(int slot, TBassChannelKind kind, const QString &path)
{
    if (kind == ckUrlWMA) {
        engine::SetLastError(engine::EngineError::Format);
        DoError();
        return false;
    }
    // The generation is taken here rather than in StartChannel because the network callbacks below
    // must capture it before the decoder is opened.
    const quint64 generation = ++m_generation;
    m_slots[size_t(slot)].Generation = generation;
    m_slots[size_t(slot)].StreamBytes = 0;
    QPointer<TQSBASSPlayer> self(this);
    engine::NetCallbacks callbacks;
    // Bytes and announcements come from the same network thread in stream
    // order and keep that order on the way here, so a song file ends exactly
    // where the next title is announced.
    callbacks.rawBytes = [post = MakePoster(), self, slot, generation](const char *data, qint64 size) {
        // The bytes are copied because the posted call runs later on another thread. A null
        // pointer marks the end of the stream and is passed on as end = true.
        QByteArray bytes = data ? QByteArray(data, size) : QByteArray();
        const bool end = data == nullptr;
        post([self, slot, generation, bytes, end] {
            if (self)
                self->CopyBytes(slot, generation, bytes, end);
        });
    };
    // Title announcements of any network stream, also of a live station
    // whose address ends in ".mp3": song boundaries depend on them.
    {
        callbacks.metadata = [post = MakePoster(), self, slot, generation](const QString &metadata) {
            post([self, slot, generation, metadata] {
                if (self)
                    self->MetadataArrived(slot, generation, metadata);
            });
        };
    }
    engine::NetOptions options;
    options.bufferMs = NetBufferMs;
    options.openTimeoutMs = OpenTimeoutMs;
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
            // A non-numeric "icy-br:" value leaves the bitrate at 0; a header like "icy-br: 128"
            // gives 128.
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
        // The title from the headers is stored only when no title is set yet.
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
    // An unquoted value runs to the next ";" or to the end and is trimmed: "StreamTitle=Song;"
    // gives "Song".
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
    // For "StreamTitle='Rock 'n' Roll';StreamUrl='';" the quote after "Rock " is followed by "n"
    // and the one after "n" by a space, so both are skipped. The quote after "Roll" is followed by
    // ";" and then "StreamUrl=", so the title ends there as "Rock 'n' Roll".
    for (qsizetype i = start; i < metadata.size(); ++i) {
        if (metadata.at(i) != quote)
            continue;
        // A quote followed only by spaces or NUL padding closes the title.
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
    // Ready and stopped channels start from the beginning, and a paused one resumes. Any other
    // status, such as csClose, does nothing.
    const bool restart = status == csReady || status == csStopped;
    if (status != csReady && status != csStopped && status != csPaused)
        return;
    if (channel->Handle->Play(restart))
        SetStatus(slot, csActive);
    else
        DoError();
    // The timer is re-evaluated whether or not playing succeeded.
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
        // Pausing a paused slot resumes it, so the call acts as a toggle.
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
    // Effects is a bit mask over kinds 0..6. Each set bit is removed through RemoveEffect before
    // the channel stops.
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
    // Live streams and empty slots have no length and report 0. Otherwise the length is truncated
    // to whole seconds.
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
    // Only an active slot reports a position, rounded to whole seconds; a paused one reports 0.
    return qint64(std::llround(std::max(0.0, channel->Handle->Position())));
}

void TQSBASSPlayer::SetChannelPosition(int slot, qint64 seconds)
{
    TBassChannel *channel = SlotAt(slot);
    // Only active, non-live channels can seek; the call does nothing otherwise.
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
    // When the decoder does not know its total size (0 or less), the source's own bit rate is
    // reported.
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
    for (int slot = 1; slot <= SlotCount; ++slot) {
        const TBassChannel &channel = m_slots[size_t(slot)];
        anyActive = anyActive || channel.Status == csActive;
        if (channel.Handle)
            channel.Handle->SetLevelsWanted(bool(OnGetLevel));
    }
    // The timer runs only while some slot is active and a level handler is set; otherwise it is
    // stopped.
    anyActive = anyActive && OnGetLevel;
    if (anyActive && !m_levelTimer.isActive())
        m_levelTimer.start();
    else if (!anyActive)
        m_levelTimer.stop();
}

void TQSBASSPlayer::LevelTick()
{
    // With no output or input device selected the tick does nothing, and the timer keeps its
    // state.
    if (OutputDevice < 0 && InputDevice < 0)
        return;
    // The timer is stopped while handlers run and re-armed by UpdateLevelTimer, which sees any
    // channel a handler stopped or any handler it cleared.
    m_levelTimer.stop();
    for (int slot = 1; slot <= SlotCount; ++slot) {
        const TBassChannel &channel = m_slots[size_t(slot)];
        if (channel.Status != csActive || !channel.Handle || !OnGetLevel)
            continue;
        const quint32 level = channel.Handle->Level();
        // Values with the top bit set are skipped; the handler is not called for them.
        if (level > 0x7FFFFFFFu)
            continue;
        // The left level is in the low 16 bits and the right in the high 16, so 0x20001000 gives
        // left 4096 and right 8192.
        OnGetLevel(slot, int(level & 0xFFFF), int(level >> 16));
    }
    UpdateLevelTimer();
}

// ---------------------------------------------------------------------------
// Engine events

void TQSBASSPlayer::ChannelEnded(int slot, quint64 generation)
{
    const TBassChannel *channel = SlotAt(slot);
    // The generation check drops an end event from an earlier opening of this slot, so a newly
    // opened channel is not stopped by it.
    if (!channel || !channel->Handle || channel->Generation != generation)
        return;
    StopChannel(slot);
}

void TQSBASSPlayer::ChannelFailed(int slot, quint64 generation, int code, const QString &detail)
{
    const TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || channel->Generation != generation)
        return;
    // Failures go through ReportError with the engine's detail, so codes the error table lacks are
    // still described.
    ReportError(code, detail);
}

void TQSBASSPlayer::MetadataArrived(int slot, quint64 generation, const QString &metadata)
{
    const TBassChannel *channel = SlotAt(slot);
    if (!channel || !channel->Handle || channel->Generation != generation)
        return;
    const QString title = StreamTitle(metadata);
    // OnICYTitle fires for every announcement. The copy is told of a new song only when the title
    // differs from CurrentTitle.
    if (OnICYTitle)
        OnICYTitle(slot, title);
    if (title == CurrentTitle)
        return;
    CopyTitleChanged(title);
}

} // namespace wc
