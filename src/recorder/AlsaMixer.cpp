#include "recorder/AlsaMixer.h"

#include "recorder/NullMixer.h"

#include <alsa/asoundlib.h>

#include <QByteArray>

#include <cmath>

namespace wc {

namespace {

// ALSA reports a machine without a card on stderr; the silent mixer covers
// that case, so the messages are only noise.
void quietAlsaErrors(const char *, int, const char *, int, const char *, ...) { }

} // namespace

struct TAlsaMixer::Impl {
    snd_mixer_t *mixer = nullptr;
    snd_mixer_elem_t *master = nullptr;
    long minimum = 0;
    long maximum = 0;

    ~Impl() { Close(); }

    void Close()
    {
        if (mixer)
            snd_mixer_close(mixer);
        mixer = nullptr;
        master = nullptr;
    }

    bool Open(int device)
    {
        Close();
        snd_lib_error_set_handler(quietAlsaErrors);
        const QByteArray card = device <= 0 ? QByteArray("default") : "hw:" + QByteArray::number(device - 1);
        if (snd_mixer_open(&mixer, 0) < 0) {
            mixer = nullptr;
            return false;
        }
        if (snd_mixer_attach(mixer, card.constData()) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0
            || snd_mixer_load(mixer) < 0) {
            Close();
            return false;
        }
        for (snd_mixer_elem_t *elem = snd_mixer_first_elem(mixer); elem; elem = snd_mixer_elem_next(elem)) {
            if (!snd_mixer_selem_has_playback_volume(elem))
                continue;
            if (!master || QByteArray(snd_mixer_selem_get_name(elem)) == "Master")
                master = elem;
        }
        if (!master) {
            Close();
            return false;
        }
        snd_mixer_selem_get_playback_volume_range(master, &minimum, &maximum);
        return maximum > minimum;
    }

    int Read(snd_mixer_selem_channel_id_t channel) const
    {
        long value = minimum;
        if (!master || snd_mixer_selem_get_playback_volume(master, channel, &value) < 0)
            return 0;
        return int(std::lround(double(value - minimum) * MaxVolume / double(maximum - minimum)));
    }

    void Write(snd_mixer_selem_channel_id_t channel, int volume)
    {
        if (!master)
            return;
        const long value = minimum + std::lround(double(volume) * double(maximum - minimum) / MaxVolume);
        snd_mixer_selem_set_playback_volume(master, channel, value);
    }
};

std::unique_ptr<TAlsaMixer> TAlsaMixer::Open(int device)
{
    auto impl = std::make_unique<Impl>();
    if (!impl->Open(device))
        return nullptr;
    return std::unique_ptr<TAlsaMixer>(new TAlsaMixer(std::move(impl)));
}

TAlsaMixer::TAlsaMixer(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}
TAlsaMixer::~TAlsaMixer() = default;

int TAlsaMixer::MasterLeft() const { return d->Read(SND_MIXER_SCHN_FRONT_LEFT); }

int TAlsaMixer::MasterRight() const
{
    return snd_mixer_selem_is_playback_mono(d->master) ? MasterLeft() : d->Read(SND_MIXER_SCHN_FRONT_RIGHT);
}

void TAlsaMixer::SetMasterVolume(int left, int right)
{
    left = qBound(0, left, MaxVolume);
    right = qBound(0, right, MaxVolume);
    if (snd_mixer_selem_is_playback_mono(d->master)) {
        d->Write(SND_MIXER_SCHN_MONO, left);
        return;
    }
    d->Write(SND_MIXER_SCHN_FRONT_LEFT, left);
    d->Write(SND_MIXER_SCHN_FRONT_RIGHT, right);
}

void TAlsaMixer::SetDevice(int device)
{
    // A card without a mixer keeps the one in use.
    auto replacement = std::make_unique<Impl>();
    if (replacement->Open(device))
        d = std::move(replacement);
}

bool TAlsaMixer::Poll()
{
    if (!d->mixer)
        return false;
    return snd_mixer_handle_events(d->mixer) > 0;
}

std::unique_ptr<TAudioMixer> CreateAudioMixer()
{
    if (auto alsa = TAlsaMixer::Open(0))
        return alsa;
    return std::make_unique<TNullMixer>();
}

} // namespace wc
