/*
 * Starts and stops an external encoder process fed from a channel, and drives stream recording
 * through it. SetEncoderType picks the command template. StartEncoder fills the template's
 * placeholders, finds the program, derives the output file and the sample format from the
 * arguments, and hands them to the channel. AskSongName lets the owner rename or veto each song
 * before StartEncoder runs, and StartStreamRecording keeps that order. When the encoder does not
 * start there, the stream copy is armed instead.
 */
#include "recorder/QSBass.h"

#include "recorder/engine/Channel.h"
#include "recorder/engine/EngineError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>

namespace wc {

namespace {

// Indexed by EncoderBitrate clamped to 0..9, in kbit/s.
constexpr int kBitrates[] = {32, 64, 96, 128, 160, 192, 224, 256, 288, 320};

} // namespace

// ---------------------------------------------------------------------------
// Encoder

void TQSBASSPlayer::SetEncoderType(TBassEncodeType type)
{
    m_encoderType = type;
    // Only MP3 has a command; any other type leaves it empty, and StartEncoder then fails with a
    // Create error.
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

bool TQSBASSPlayer::StartEncoder(int slot)
{
    EncoderOutput.clear();
    TBassChannel *channel = SlotAt(slot);
    if (!EncLoaded || !channel || !channel->Handle)
        return false;
    // Only a ready, active or paused channel can feed an encoder.
    if (channel->Status != csReady && channel->Status != csActive && channel->Status != csPaused)
        return false;
    if (EncoderCommand.isEmpty()) {
        engine::SetLastError(engine::EngineError::Create);
        DoError();
        return false;
    }
    const int bitrate = kBitrates[qBound(0, int(EncoderBitrate), 9)];
    // An empty path falls back to the program folder, and an empty name to a stem of day, month,
    // year, hour, minute and second.
    const QString folder = RecordPath.isEmpty() ? QDir(m_programDir).absolutePath() : RecordPath;
    const QString stem
        = RecordName.isEmpty() ? QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyhhmmss")) : RecordName;
    QString command = EncoderCommand;
    // Each value replaces the earliest %s or %d still left, in order. With EncoderBitrate 3, the
    // %d becomes 128 and the tail becomes "folder/stem.MP3". Values left over once no placeholder
    // remains are dropped.
    for (const QString &value : {EncoderOptions, QString::number(bitrate), folder, stem, EncoderExt}) {
        const qsizetype at
            = std::min(command.indexOf(QLatin1String("%s")) < 0 ? command.size() : command.indexOf(QLatin1String("%s")),
                command.indexOf(QLatin1String("%d")) < 0 ? command.size() : command.indexOf(QLatin1String("%d")));
        if (at >= command.size())
            break;
        command.replace(at, 2, value);
    }
    // splitCommand removes the quotes, so the target path stays one argument even when it holds
    // spaces.
    QStringList arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty())
        return false;
    QString program = arguments.takeFirst();
    // Program lookup tries an explicit EncoderProgram, then a lame executable in the program
    // folder, then one found on the PATH. An empty result fails below with a Create error.
    if (program == QLatin1String("lame") && !EncoderProgram.isEmpty())
        program = EncoderProgram;
    else if (program == QLatin1String("lame")) {
        const QString local = m_programDir + QStringLiteral("lame");
        program = QFileInfo(local).isExecutable() ? local : QStandardPaths::findExecutable(QStringLiteral("lame"));
    }
    // The target path is the quoted part at the end of the command.
    const qsizetype lastQuote = command.lastIndexOf(QLatin1Char('"'));
    // firstQuote is the quote before the last one; for a tail "/music/a.MP3", EncoderOutput
    // becomes /music/a.MP3.
    const qsizetype firstQuote = lastQuote > 0 ? command.lastIndexOf(QLatin1Char('"'), lastQuote - 1) : -1;
    EncoderOutput = firstQuote >= 0 ? command.mid(firstQuote + 1, lastQuote - firstQuote - 1) : QString();
    // The working name replaces the target only when the last argument is exactly that path, so
    // the file written and EncoderOutput agree.
    if (WorkingFile && !EncoderOutput.isEmpty() && !arguments.isEmpty() && arguments.last() == EncoderOutput) {
        EncoderOutput = WorkingFile(EncoderOutput);
        arguments.last() = EncoderOutput;
    }
    // The samples fed must be what the command line says: "-x" swaps the
    // bytes, "-s" gives the rate in kHz.
    const bool bigEndian = arguments.contains(QStringLiteral("-x"));
    int encoderRate = 44100;
    const qsizetype rateAt = arguments.indexOf(QStringLiteral("-s"));
    if (rateAt >= 0 && rateAt + 1 < arguments.size())
        encoderRate = int(std::lround(arguments.at(rateAt + 1).toDouble() * 1000));
    // An empty program never reaches the channel's StartEncoder, and counts as a failure.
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
    // RecorderState is not touched here; callers change it themselves.
    channel->Encoding = false;
    channel->Handle->StopEncoder();
}

bool TQSBASSPlayer::EncoderActive(int slot) const
{
    const TBassChannel *channel = SlotAt(slot);
    return channel && channel->Handle && channel->Handle->EncoderActive();
}

bool TQSBASSPlayer::AskSongName(int slot)
{
    QString path = RecordPath;
    QString name = RecordName;
    bool doEncode = true;
    // The handler edits path and name in place and may clear doEncode to skip the song; with no
    // handler, the current values stand and encoding goes ahead.
    if (OnRecorderNewSong)
        OnRecorderNewSong(slot, path, name, doEncode);
    RecordPath = path;
    RecordName = name;
    return doEncode;
}

// ---------------------------------------------------------------------------
// Stream recording

bool TQSBASSPlayer::StartStreamRecording()
{
    RecordChannel = CurrentChannel;
    // StartEncoder runs only when the owner lets the song be encoded.
    const bool started = AskSongName(CurrentChannel) && StartEncoder(CurrentChannel);
    // On failure, RecorderState keeps its earlier value, and that is what OnRecorderChange
    // reports.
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
    // The state is set directly, not through SetRecorderState, so no stop-song event is raised
    // here.
    RecorderState = rsClose;
    RecordChannel = -1;
    StopEncoder(CurrentChannel);
    if (OnRecorderChange)
        OnRecorderChange(CurrentChannel, rsClose);
}

} // namespace wc
