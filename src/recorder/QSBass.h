#pragma once

#include "platform/QueuedCalls.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace wc {

namespace engine {
struct ChannelSyncs;
class IDecoder;
class Channel;
class IDsp;
class ICaptureSource;
class IOutputDevice;
} // namespace engine

enum TBassChannelStatus { csClose, csReady, csActive, csStopped, csPaused };
enum TBassRecorderStatus { rsClose, rsWaiting, rsRecording };
enum TBassSampleRateType { Hz11025, Hz22050, Hz44100 };
enum TBassResolutionType { Bit8, Bit16 };
enum TBassModeType { mono, stereo };
enum TBassEncodeType { enMP3, enOGG, enWMA, enWAV };
enum TBassBitrateType {
    BRate32,
    BRate64,
    BRate96,
    BRate128,
    BRate160,
    BRate192,
    BRate224,
    BRate256,
    BRate288,
    BRate320
};
enum TBassFloatConvType { Conv8, Conv16, Conv24, Conv32 };

// What a slot plays.
enum TBassChannelKind : quint8 {
    ckNone = 0,
    ckFileMP3 = 1,
    ckUrlMP3 = 2,
    ckFileWMA = 3,
    ckUrlWMA = 4,
    ckUrlStream = 5,
    ckCDTrack = 6,
    ckInput = 7,
    ckFileM4P = 8
};

// Effects a slot can carry (bit numbers of TBassChannel::Effects).
enum TBassEffectKind {
    efEqualizer = 0,
    efFlanger = 1,
    efEcho = 2,
    efReverb = 3,
    efChorus = 4,
    efCompressor = 5,
    efDistortion = 6
};

// The shared parameter block of the effects: six 32-bit words. Equaliser:
// band index, sample rate, bandwidth (float), 0, centre Hz (float), gain dB
// (float); the other effects use the first two words.
struct TBassEffectParams {
    std::array<qint32, 6> Words {};
    float FloatAt(int i) const;
    void SetFloat(int i, float value);
};

struct TBassChannel {
    std::unique_ptr<engine::Channel> Handle; // null: the slot is free
    quint8 Kind = ckNone;
    TBassChannelStatus Status = csClose;
    quint8 Effects = 0; // bits by TBassEffectKind
    std::array<std::vector<std::shared_ptr<engine::IDsp>>, 7> EffectObjects;
    QString FileName;
    bool Encoding = false;
    quint64 Generation = 0; // tells late engine events of an earlier opening apart
    qint64 StreamBytes = 0; // audio bytes of a network stream received so far
};

// The player/recorder component: ten numbered slots that open local files and
// network streams, play, pause, seek and stop them, report levels, apply
// effects, and record in three ways (stream recording through the encoder,
// raw stream copy split at title announcements, line recording cut by
// silence). Lives on the user-interface thread: every event below is called
// there, in the order the engine produced it.
class TQSBASSPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int SlotCount = 10;

    explicit TQSBASSPlayer(QObject *parent = nullptr);
    ~TQSBASSPlayer() override;

    // For the engine's threads: runs a call on the player's thread after
    // what is already queued there, in order, while the player lives.
    QueuedCalls::Poster MakePoster() const { return m_calls->MakePoster(); }

    // Published properties.
    QString BassVersion() const;
    TBassSampleRateType SampleRate = Hz44100;
    TBassResolutionType Resolution = Bit16;
    TBassModeType Mode = stereo;
    TBassEncodeType EncoderType() const { return m_encoderType; }
    void SetEncoderType(TBassEncodeType type);
    TBassBitrateType EncoderBitrate = BRate128;
    bool EncoderNoHead = true;
    TBassFloatConvType EncoderFPConv = Conv16;
    unsigned MaxVolume = 100;

    // Events (a later assignment replaces an earlier one).
    std::function<void(int errorCode, const QString &errorText, bool &cancel)> OnError;
    std::function<void(int deviceID, const QString &deviceName)> OnOutDeviceChange;
    std::function<void(int deviceID, const QString &deviceName)> OnRecDeviceChange;
    std::function<void(int lineIndex, const QString &lineName)> OnInputChange;
    // Levels are polled every 50 ms while a channel plays, and only while
    // this is set (before Play): a player nobody watches wakes nobody up.
    std::function<void(int channel, int left, int right)> OnGetLevel;
    std::function<void(int channel, TBassChannelStatus state)> OnStateChange;
    std::function<void(int channel, TBassRecorderStatus state)> OnRecorderChange;
    std::function<void(int channel, QString &path, QString &name, bool &doEncode)> OnRecorderNewSong;
    std::function<void(int channel, const QString &songFile)> OnRecorderEndSong;
    std::function<void(int channel, const QString &songFile)> OnRecorderStopSong;
    std::function<void(int channel, const QString &station, const QString &genre, const QString &url, int bitrate)>
        OnICYStation;
    std::function<void(int channel, const QString &title)> OnICYTitle;

    // State.
    int CurrentChannel = -1;
    int RecordChannel = -1;
    int OutputDevice = -1;
    int InputDevice = -1;
    TBassRecorderStatus RecorderState = rsClose;
    int LevelPeriod = 100;
    int SilenceLimit = 2000;
    bool AutoStartOnSound = true;
    int NetBufferMs = 5000;
    // Opening a network stream as a whole (redirects, headers, finding the
    // audio) must finish in this time; 0 for no limit.
    int OpenTimeoutMs = 15000;
    QString EncoderCommand;
    QString EncoderOptions;
    QString RecordPath;
    QString RecordName;
    // Where a recording (encoded or copied) is written while it lasts, given
    // the file it is named for; unset, that file itself. The owner moves it
    // to its name once the song is done.
    std::function<QString(const QString &file)> WorkingFile;
    QString EncoderExt = QStringLiteral("MP3");
    QString EncoderOutput;
    QString CopyPath;
    QString CopyExt = QStringLiteral(".MP3");
    QString CurrentTitle;
    QString CopyFile;
    int CopyState = 0; // 0 off, 1 armed, 2 writing
    int FloorLeft = 0;
    int FloorRight = 0;
    int QuietMs = 0;
    TBassEffectParams EffectParamBlock;
    QStringList ErrorTexts;
    bool LibraryLoaded = true;
    bool FXLoaded = true;
    bool CDLoaded = true;
    bool EncLoaded = true;
    bool FloatSamples = false;

    // The folder of "bass.err" and of encoder output without a record path.
    QString ProgramDir() const;
    void SetProgramDir(const QString &folder);
    // The encoder program (lame); by default found in the program folder or on PATH.
    QString EncoderProgram;
    // Output device 0 ("no sound") consumes audio at real-time pace; tests
    // and benchmarks may switch pacing off.
    bool PacedNullOutput = true;
    // A short queue at the sound card, for players whose effects and volume
    // are turned while they play; recording keeps the card's smooth default.
    bool ResponsiveOutput = false;
    // The capture source of line recording; tests give one that plays a
    // prepared signal. Null: the selected input device.
    std::function<std::unique_ptr<engine::ICaptureSource>()> CaptureFactory;

    // Devices. Listing them, or choosing any but "No sound" (output 0),
    // loads the sound card library; a player that only ever uses "No sound"
    // never does.
    void OutputDevices(QStringList &list) const;
    void InputDevices(QStringList &list) const;
    QString OutputDeviceName() const;
    QString InputDeviceName() const;
    // A device that is not there (any more) gives "No sound".
    bool SelectOutputDevice(int id);
    // The output device of that name; without it the first real one, and
    // "No sound" when there is none.
    bool SelectOutputDeviceNamed(const QString &name);
    bool SelectInputDevice(int id);
    // The capture device on the output device's sound card (matched by the
    // card's name), else the default one; -1 when there is none.
    int CaptureDeviceForOutput() const;
    void InputLines(QStringList &list) const;
    int EnabledInputLine() const;
    bool SelectInputLine(int index);
    QString InputLineName() const;

    // The current slot.
    bool Open(const QString &path);
    bool OpenAndPlay(const QString &path);
    void Play();
    void Pause();
    void Stop();

    // Any slot (1..10; others are ignored).
    bool OpenChannel(int slot, const QString &path);
    void PlayChannel(int slot);
    void PauseChannel(int slot);
    void StopChannel(int slot);
    bool ChannelActive(int slot) const;
    qint64 ChannelLength(int slot) const;
    qint64 ChannelPosition(int slot) const;
    void SetChannelPosition(int slot, qint64 seconds);
    int ChannelBitrate(int slot) const;
    int ChannelFrequency(int slot) const;
    void SetChannelVolume(int slot, int volume);
    QString ChannelFileName(int slot) const;
    // The stream time line of a slot, for placing title announcements in
    // the audio: the audio bytes of a network stream received so far (read
    // in an announcement's handler: the announcement's place), and the
    // seconds decoded so far (fractional; 0 for a free slot).
    qint64 StreamBytes(int slot) const;
    double StreamSeconds(int slot) const;
    int FreeSlot() const;
    const TBassChannel &Slot(int slot) const { return m_slots[size_t(qBound(0, slot, SlotCount))]; }
    static TBassChannelKind Classify(const QString &path);

    // Effects.
    bool AddEffect(int slot, TBassEffectKind kind);
    bool RemoveEffect(int slot, TBassEffectKind kind);
    bool SetEffectParams(int slot, TBassEffectKind kind);
    bool GetEffectParams(int slot, TBassEffectKind kind);
    void SetupEqualizer(int slot, const QList<float> &centres, float bandwidth);
    bool SetEqualizerGain(int slot, int band, float gain);
    void SetTempo(int slot, double percent);

    // Encoder.
    bool StartEncoder(int slot);
    void StopEncoder(int slot);
    bool EncoderActive(int slot) const;

    // Recorder.
    bool StartStreamRecording();
    void StopStreamRecording();
    void StopStreamCopy();
    void StartLineRecording(bool autoStart);
    void StopLineRecording();
    void SetRecorderState(int slot, TBassRecorderStatus state);

    virtual int DoError();
    virtual int EffectType(TBassEffectKind kind) const;
    virtual TBassEffectParams &EffectParams(TBassEffectKind kind);

    // The title of an ICY metadata text ("StreamTitle='…';…").
    static QString StreamTitle(const QString &metadata);
    // The silence detector's step for one captured period (levels 0..32768).
    void SilencePeriod(int left, int right);

private:
    TBassChannel *SlotAt(int slot);
    const TBassChannel *SlotAt(int slot) const;
    bool EnsureOutputDevice();
    std::unique_ptr<engine::IOutputDevice> MakeOutput() const;
    bool EnsureInputDevice();
    int OutputSampleRate() const;
    int OutputChannels() const;
    void SetStatus(int slot, TBassChannelStatus status);
    void ClearSlot(int slot);
    void UpdateLevelTimer();
    void LevelTick();
    int ReportError(int code, const QString &detail = QString());
    void LoadErrorTexts();
    QString ErrorText(int code) const;
    bool OpenNetworkSlot(int slot, TBassChannelKind kind, const QString &path);
    bool OpenFileSlot(int slot, TBassChannelKind kind, const QString &path);
    void ReadIcyHeaders(int slot);
    engine::ChannelSyncs SlotSyncs(int slot, quint64 generation);
    bool StartChannel(int slot, quint64 generation, std::unique_ptr<engine::IDecoder> decoder, TBassChannelKind kind,
        const QString &path);
    void InstallSlot(int slot, std::unique_ptr<engine::Channel> channel, TBassChannelKind kind, const QString &path);
    // Engine events, arriving here on the user-interface thread.
    void ChannelEnded(int slot, quint64 generation);
    void ChannelFailed(int slot, quint64 generation, int code, const QString &detail);
    void MetadataArrived(int slot, quint64 generation, const QString &metadata);
    // A title other than the current one was announced: the stream copy ends
    // its song there and lets the owner name the next one.
    void CopyTitleChanged(const QString &title);
    void CopyBytes(int slot, quint64 generation, const QByteArray &bytes, bool end);
    void CloseCopyFile();
    QString EncoderTemplate() const;
    // Lets the owner name the next song (RecordPath, RecordName); false when
    // it refuses the song.
    bool AskSongName(int slot);

    std::array<TBassChannel, SlotCount + 1> m_slots; // index 0 unused
    TBassEncodeType m_encoderType = enMP3;
    QString m_programDir;
    QTimer m_levelTimer;
    QueuedCalls *m_calls; // a child: dies with the player
    QFile m_copyFile;
    quint64 m_generation = 0;
    int m_inputLine = 0;
};

} // namespace wc
