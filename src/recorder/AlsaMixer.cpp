/*
 * Drives an ALSA card's playback controls through the TAudioMixer interface. Impl owns the
 * snd_mixer_t handle and one Control per MixerLine. Open attaches the card, picks the master and
 * looks up the other lines by name. Every public call goes through Find or Master, which read the
 * Control array. Control converts between the element's own volume range and 0..MaxVolume in both
 * directions. When the default card has no usable mixer, CreateAudioMixer falls back to
 * TNullMixer.
 */
#include "recorder/AlsaMixer.h"

#include "recorder/NullMixer.h"

#include <alsa/asoundlib.h>

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cmath>

namespace wc {

namespace {

// ALSA reports a machine without a card on stderr; the silent mixer covers
// that case, so the messages are only noise.
void quietAlsaErrors(const char *, int, const char *, int, const char *, ...) { }

// The control names each line goes by, the likeliest first. Cards name
// their microphone loopback after the socket when they have several.
const char *const kPcmNames[] = {"PCM", nullptr};
// Each list ends with nullptr, which stops the loop in Named.
const char *const kLineNames[] = {"Line", nullptr};
const char *const kMicNames[] = {"Mic", "Front Mic", "Rear Mic", "Internal Mic", nullptr};
const char *const kCdNames[] = {"CD", nullptr};

// A playback element and its volume range, read once when the control is made. A default Control
// has no element and so counts as absent.
struct Control {
    snd_mixer_elem_t *elem = nullptr;
    long minimum = 0;
    long maximum = 0;

    // A range of zero width would divide by zero in Read and Write, so such a control is treated
    // as missing.
    bool Usable() const { return elem && maximum > minimum; }
    bool Mono() const { return snd_mixer_selem_is_playback_mono(elem); }

    // Maps the element's range onto 0..MaxVolume. With a range of 0..31, a raw 31 gives 65535 and
    // a raw 15 gives lround(15 * 65535 / 31) = 31710. A failed read reports 0.
    int Read(snd_mixer_selem_channel_id_t channel) const
    {
        long value = minimum;
        if (snd_mixer_selem_get_playback_volume(elem, channel, &value) < 0)
            return 0;
        return qBound(0, int(std::lround(double(value - minimum) * TAudioMixer::MaxVolume / double(maximum - minimum))),
            TAudioMixer::MaxVolume);
    }

    void Write(snd_mixer_selem_channel_id_t channel, int volume) const
    {
        // The inverse of Read. With a range of 0..31, the volume 32768 becomes lround(32768 * 31 /
        // 65535) = lround(15.5002) = 16.
        const long value = minimum + std::lround(double(volume) * double(maximum - minimum) / TAudioMixer::MaxVolume);
        snd_mixer_selem_set_playback_volume(elem, channel, value);
    }

    MixerLineState State() const
    {
        MixerLineState state;
        state.left = Read(Mono() ? SND_MIXER_SCHN_MONO : SND_MIXER_SCHN_FRONT_LEFT);
        state.right = Mono() ? state.left : Read(SND_MIXER_SCHN_FRONT_RIGHT);
        // The default 1 means unmuted, so a control without a switch never reports muted. Only the
        // front-left switch is consulted.
        int on = 1;
        if (snd_mixer_selem_has_playback_switch(elem)
            && snd_mixer_selem_get_playback_switch(elem, SND_MIXER_SCHN_FRONT_LEFT, &on) >= 0)
            state.muted = on == 0;
        return state;
    }

    void SetVolume(int left, int right) const
    {
        left = qBound(0, left, TAudioMixer::MaxVolume);
        right = qBound(0, right, TAudioMixer::MaxVolume);
        // A mono element has a single channel, so it takes the left value and the right one is
        // dropped.
        if (Mono()) {
            Write(SND_MIXER_SCHN_MONO, left);
            return;
        }
        Write(SND_MIXER_SCHN_FRONT_LEFT, left);
        Write(SND_MIXER_SCHN_FRONT_RIGHT, right);
    }
};

Control controlOf(snd_mixer_elem_t *elem)
{
    Control control;
    control.elem = elem;
    // The range is read here once; Usable later rejects a control whose range came back empty.
    snd_mixer_selem_get_playback_volume_range(elem, &control.minimum, &control.maximum);
    return control;
}

} // namespace

struct TAlsaMixer::Impl {
    snd_mixer_t *mixer = nullptr;
    // Indexed by MixerLine; a line the card lacks has no element.
    std::array<Control, 5> lines {};

    ~Impl() { Close(); }

    // Resetting lines together with the handle makes Find return null for every line once the
    // mixer is gone, so no stale element pointer is used.
    void Close()
    {
        if (mixer)
            snd_mixer_close(mixer);
        mixer = nullptr;
        lines = {};
    }

    const Control *Find(MixerLine line) const
    {
        const Control &control = lines[size_t(line)];
        return control.Usable() ? &control : nullptr;
    }

    // The first playback-volume control of the names, other than the master
    // (a card without "Master" may have had its "PCM" taken for it).
    Control Named(const char *const *names) const
    {
        for (; *names; ++names) {
            snd_mixer_selem_id_t *id = nullptr;
            snd_mixer_selem_id_alloca(&id);
            snd_mixer_selem_id_set_name(id, *names);
            snd_mixer_selem_id_set_index(id, 0);
            snd_mixer_elem_t *elem = snd_mixer_find_selem(mixer, id);
            // Skipping the master element keeps one control from appearing as two lines. The first
            // name whose element has a usable range wins, so "Front Mic" is used only when "Mic"
            // is absent or unusable.
            if (elem && elem != lines[size_t(MixerLine::Master)].elem && snd_mixer_selem_has_playback_volume(elem)) {
                Control control = controlOf(elem);
                if (control.Usable())
                    return control;
            }
        }
        return {};
    }

    bool Open(int device)
    {
        Close();
        // The handler is process-wide in ALSA, so this silences the library's stderr messages for
        // every later call as well.
        snd_lib_error_set_handler(quietAlsaErrors);
        // Device 0 or below is the "default" card. Device n opens "hw:n-1", so device 3 becomes
        // "hw:2".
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
        snd_mixer_elem_t *master = nullptr;
        // The first playback-volume element is the fallback. Any element named "Master" replaces
        // it wherever it appears in the list.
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
        lines[size_t(MixerLine::Master)] = controlOf(master);
        if (!lines[size_t(MixerLine::Master)].Usable()) {
            Close();
            return false;
        }
        // The other lines are looked up only after the master is stored, because Named compares
        // against the master's element.
        lines[size_t(MixerLine::Pcm)] = Named(kPcmNames);
        lines[size_t(MixerLine::Line)] = Named(kLineNames);
        lines[size_t(MixerLine::Mic)] = Named(kMicNames);
        lines[size_t(MixerLine::Cd)] = Named(kCdNames);
        return true;
    }

    const Control &Master() const { return lines[size_t(MixerLine::Master)]; }
};

// Impl is opened before the wrapper is built, so a TAlsaMixer never exists without a working
// mixer.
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

int TAlsaMixer::MasterLeft() const { return d->Master().State().left; }

int TAlsaMixer::MasterRight() const { return d->Master().State().right; }

void TAlsaMixer::SetMasterVolume(int left, int right) { d->Master().SetVolume(left, right); }

// The replacement is opened beside the current one. Only on success does the assignment release
// the old Impl, whose destructor closes that handle.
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
    // snd_mixer_handle_events returns the number of events it processed, so any positive count
    // means a control changed.
    return snd_mixer_handle_events(d->mixer) > 0;
}

std::vector<MixerLine> TAlsaMixer::Lines() const
{
    std::vector<MixerLine> lines;
    // The fixed list gives the order of MixerLine. Master is always present here because Open
    // fails without it.
    for (const MixerLine line : {MixerLine::Master, MixerLine::Pcm, MixerLine::Line, MixerLine::Mic, MixerLine::Cd}) {
        if (d->Find(line))
            lines.push_back(line);
    }
    return lines;
}

std::optional<MixerLineState> TAlsaMixer::Line(MixerLine line) const
{
    if (const Control *control = d->Find(line))
        return control->State();
    return std::nullopt;
}

bool TAlsaMixer::SetLineVolume(MixerLine line, int left, int right)
{
    const Control *control = d->Find(line);
    if (!control)
        return false;
    control->SetVolume(left, right);
    return true;
}

bool TAlsaMixer::SetLineMuted(MixerLine line, bool muted)
{
    const Control *control = d->Find(line);
    // Lines without a switch report false rather than pretending to mute.
    if (!control || !snd_mixer_selem_has_playback_switch(control->elem))
        return false;
    return snd_mixer_selem_set_playback_switch_all(control->elem, muted ? 0 : 1) >= 0;
}

std::unique_ptr<TAudioMixer> CreateAudioMixer()
{
    if (auto alsa = TAlsaMixer::Open(0))
        return alsa;
    return std::make_unique<TNullMixer>();
}

} // namespace wc
