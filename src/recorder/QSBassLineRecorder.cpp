/*
 * Records a capture device through a channel whose output discards the audio, and moves the
 * recorder between waiting and recording from the input levels. StartLineRecording builds the
 * capture decoder and channel in a free slot. The decoder's level reports reach SilencePeriod,
 * which tracks a noise floor and changes state on silence or on sound. SetRecorderState turns each
 * change into encoder starts and stops and owner events for RecordChannel.
 */
#include "recorder/QSBass.h"

#include "recorder/CaptureDecoder.h"
#include "recorder/QSBassInternal.h"
#include "recorder/engine/Channel.h"
#include "recorder/engine/DeviceFactory.h"
#include "recorder/engine/NullOutputDevice.h"

#include <QPointer>

namespace wc {

// ---------------------------------------------------------------------------
// Recorder state

void TQSBASSPlayer::SetRecorderState(int slot, TBassRecorderStatus state)
{
    const TBassRecorderStatus old = RecorderState;
    // The new state is stored even when it is unchanged, but an unchanged state raises no event.
    RecorderState = state;
    if (old == state)
        return;
    if (state == rsClose) {
        if (OnRecorderStopSong)
            OnRecorderStopSong(slot, QString());
    } else if (state == rsWaiting && old == rsRecording) {
        // The file name is taken before StopEncoder, so the end-song event names the finished
        // file.
        const QString file = EncoderOutput;
        if (EncoderActive(RecordChannel))
            StopEncoder(RecordChannel);
        if (OnRecorderEndSong)
            OnRecorderEndSong(slot, file);
    } else if (state == rsRecording && old == rsWaiting) {
        // Going from waiting to recording asks for a new name; an encoder that is already running
        // is not restarted.
        if (AskSongName(slot) && !EncoderActive(RecordChannel))
            StartEncoder(RecordChannel);
    }
    // Other changes, such as close to waiting, only raise OnRecorderChange.
    if (OnRecorderChange)
        OnRecorderChange(slot, state);
}

// ---------------------------------------------------------------------------
// Line recorder

void TQSBASSPlayer::StartLineRecording(bool autoStart)
{
    if (!EnsureInputDevice())
        return;
    // Any earlier recording is closed before RecordChannel is replaced.
    SetRecorderState(RecordChannel, rsClose);
    RecordChannel = FreeSlot();
    if (RecordChannel < 0)
        return;
    StopChannel(RecordChannel);
    std::unique_ptr<engine::ICaptureSource> source
        = CaptureFactory ? CaptureFactory() : engine::CreateCaptureSource(InputDevice);
    if (!source) {
        ClearSlot(RecordChannel);
        DoError();
        return;
    }
    const int slot = RecordChannel;
    // Each capture stamps a new generation on its slot, so level reports from an earlier capture
    // in the same slot are ignored.
    const quint64 generation = ++m_generation;
    m_slots[size_t(slot)].Generation = generation;
    QPointer<TQSBASSPlayer> self(this);
    auto decoder = std::make_unique<CaptureDecoder>(std::move(source), OutputSampleRate(), OutputChannels(),
        LevelPeriod, [post = MakePoster(), self, slot, generation](int left, int right) {
            post([self, slot, generation, left, right] {
                // The posted work drops the report when the player is gone or the slot was reused
                // or emptied.
                if (self && self->SlotAt(slot)->Generation == generation && self->SlotAt(slot)->Handle)
                    self->SilencePeriod(left, right);
            });
        });
    // Kept as a raw pointer before the decoder moves into the channel, which owns it from then on.
    CaptureDecoder *capture = decoder.get();
    engine::ChannelSyncs syncs = SlotSyncs(slot, generation);
    syncs.ended = nullptr; // a capture has no end of its own
    // The input is recorded, not played back: the output consumes silently.
    auto output = std::unique_ptr<engine::IOutputDevice>(std::make_unique<engine::NullOutputDevice>(false));
    auto channel = std::make_unique<engine::Channel>(
        std::move(decoder), std::move(output), OutputSampleRate(), OutputChannels(), std::move(syncs));
    // The capture starts before the channel goes into the slot, so a failed start leaves the slot
    // cleared.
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
    // Zero floors make SilencePeriod seed them afresh.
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
    // A zero floor counts as unset and is seeded with 0x8000, so the min below makes the first
    // level the floor.
    if (FloorLeft == 0)
        FloorLeft = 0x8000;
    if (FloorRight == 0)
        FloorRight = 0x8000;
    FloorLeft = std::min(FloorLeft, left);
    FloorRight = std::min(FloorRight, right);
    if (RecorderState == rsRecording) {
        // Quiet means both sides are within 100 of their floor. With a floor of 300, levels of 350
        // and 380 add LevelPeriod to QuietMs, while 420 on either side resets it.
        if (left < FloorLeft + 100 && right < FloorRight + 100)
            QuietMs += LevelPeriod;
        else
            QuietMs = 0;
        // With LevelPeriod 50 and SilenceLimit 3000, 61 quiet periods in a row end the song; two
        // zero levels end it at once.
        if (QuietMs > SilenceLimit || (left == 0 && right == 0))
            SetRecorderState(RecordChannel, rsWaiting);
    } else if (RecorderState == rsWaiting && AutoStartOnSound) {
        // Sound means more than twice the floor on either side, so a floor of 300 needs above 600.
        // The floors are zeroed so they are seeded again during recording.
        if (left > 2 * FloorLeft || right > 2 * FloorRight) {
            SetRecorderState(RecordChannel, rsRecording);
            QuietMs = 0;
            FloorLeft = 0;
            FloorRight = 0;
        }
    }
}

} // namespace wc
