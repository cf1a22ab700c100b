/*
 * Builds the effects player window on top of the generic two-deck player. Deck operations go to a
 * TQSBASSPlayer through BassDeckSound, the five effects of the current deck are kept by
 * DeckEffects, and the sound card's volume is handled by PlayerMixer. The constructor routes the
 * sound side's state and level reports to the decks and the meter, builds the volume row, the
 * effects row and the pop-ups, picks the first output device, syncs the mixer and starts polling
 * it. Effect changes flow from lamps and pop-up bars into DeckEffects, then back to the widgets
 * through ShowEffects. Opening a song on the current deck, or making a deck current, hands the
 * effects a new song.
 */
#include "gui/players/FormMP3Player4.h"

#include "config/ZephraSettings.h"
#include "gui/base/QSMsg.h"
#include "gui/players/FBVUMeter.h"
#include "gui/players/FormMP3Player4_Settings.h"
#include "gui/players/bsPopupFormUser.h"
#include "recorder/Mixer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace wc {

namespace {

struct EffectTexts {
    const char *name;    // LED<name>, Button<name>, Action<name>
    const char *caption; // the action's caption
    const char *lampHint;
    const char *buttonHint;
};

// Rows must stay in DeckEffects::Effect order, because BuildEffectsPanel turns a row's index
// straight into the effect it drives.
constexpr std::array<EffectTexts, DeckEffects::EffectCount> kEffects {{
    {"Echo", "Echo", "Echo an/aus", "Echo einstellen"},
    {"Flanger", "Flanger", "Flanger ein/aus", "Flanger einstellen"},
    {"Reverb", "Reverb", "Reverb ein/aus", "Reverb einstellen"},
    {"Tempo", "Tempo", "Tempo ein/aus", "Tempo einstellen"},
    {"EQ", "EQ", "Equalizer ein/aus", "Equalizer einstellen"},
}};

// Interval of the timer that asks PlayerMixer whether the slider should show another volume.
constexpr int kMixerPollMs = 500;

} // namespace

// The initialisers run in the members' declared order, and each relies on it: m_sound and
// m_effects use m_player, and m_volumeRules uses m_mixer. The effects get a function rather than a
// slot, so each call finds the slot of whichever deck is current at that moment.
TFormMP3Player4::TFormMP3Player4(QWidget *parent, std::unique_ptr<TAudioMixer> mixer)
    : TFormMP3Player1(parent, QStringLiteral("FormMP3Player4"))
    , m_player(new TQSBASSPlayer(this))
    , m_sound(*m_player)
    , m_effects(*m_player, [this] { return BassDeckSound::SlotOf(Decks().CurrentDeck()); })
    , m_mixer(mixer ? std::move(mixer) : CreateAudioMixer())
    , m_volumeRules(*m_mixer)
{
    setWindowTitle(QStringLiteral("Bass Player"));
    m_player->ResponsiveOutput = true;
    m_sound.Attach();
    // State reports go to DeckPlayer, which applies the deck rules and updates the window.
    m_sound.OnDeckState = [this](int deck, DeckState state) { Decks().StateChanged(deck, state); };
    m_sound.OnLevels = [this](int deck, double left, double right) {
        // Levels from the deck waiting behind are dropped, so the meter shows only the current
        // deck.
        if (deck == Decks().CurrentDeck())
            m_meter->SetLevels(left, right);
    };
    m_player->OnOutDeviceChange = [this](int device, const QString &) { SyncMixer(device); };

    BuildVolumePanel();
    BuildEffectsPanel();
    BuildPopups();
    // The effects row is shown only when the player reports FXLoaded.
    m_effectsPanel->setVisible(m_player->FXLoaded);

    // With no devices listed, no device is selected and the player keeps its own.
    const QStringList devices = m_sound.DeviceNames();
    if (!devices.isEmpty())
        SelectOutputByName(devices.first());
    SyncMixer(m_player->OutputDevice);
    // PollVolume gets the slider's value and returns a volume only when the slider should move.
    // The blocker keeps that move from being sent back to SetVolume.
    connect(&m_mixerPoll, &QTimer::timeout, this, [this] {
        if (const std::optional<int> volume = m_volumeRules.PollVolume(m_volume->value())) {
            const QSignalBlocker block(m_volume);
            m_volume->setValue(*volume);
        }
    });
    m_mixerPoll.start(kMixerPollMs);

    // Called here, in the derived constructor, so this class's InitDriver runs. ShowEffects then
    // brings the lamps and bars to the effects' starting values.
    InitDriver();
    ShowEffects();
    adjustSize();
    // The base applied the language before these panels existed.
    ApplyLanguage(this);
}

TFormMP3Player4::~TFormMP3Player4()
{
    // The player stops its slots as it goes and would report to the decks,
    // which go before it; so it goes first, unheard.
    m_player->OnStateChange = nullptr;
    m_player->OnGetLevel = nullptr;
    m_player->OnOutDeviceChange = nullptr;
    delete m_player;
    m_player = nullptr;
}

void TFormMP3Player4::BuildVolumePanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelVolume"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 0);
    m_volume = new QSlider(Qt::Horizontal, panel);
    m_volume->setObjectName(QStringLiteral("TrackBarVolume"));
    m_volume->setRange(0, PlayerMixer::MaxVolume);
    m_volume->setToolTip(QStringLiteral("Lautstärke einstellen"));
    // No focus, so Space and the arrow keys keep reaching the window's keyPressEvent.
    m_volume->setFocusPolicy(Qt::NoFocus);
    // Only moves that are not blocked reach the mixer, that is the user's moves. SyncMixer and the
    // poll set the slider under a blocker.
    connect(m_volume, &QSlider::valueChanged, this, [this](int value) { m_volumeRules.SetVolume(value); });
    row->addWidget(m_volume, 1);
    m_meter = new TFBVUMeter(panel);
    m_meter->setObjectName(QStringLiteral("FBVUMeter1"));
    m_meter->SetLevelMin(-35);
    m_meter->SetLevelMed(-10);
    m_meter->SetLevelHigh(-4);
    m_meter->setFixedSize(32, 40);
    row->addWidget(m_meter);
    BodyLayout()->addWidget(panel);
}

// For each effect there is a round lamp (dark when off, bright when checked) that switches the
// effect, and a button whose checkable action opens the effect's pop-up.
void TFormMP3Player4::BuildEffectsPanel()
{
    m_effectsPanel = new QWidget(this);
    m_effectsPanel->setObjectName(QStringLiteral("bsSkinPanel4"));
    auto *row = new QHBoxLayout(m_effectsPanel);
    row->setContentsMargins(4, 0, 4, 4);
    for (int i = 0; i < DeckEffects::EffectCount; ++i) {
        const EffectTexts &texts = kEffects[size_t(i)];
        const auto effect = DeckEffects::Effect(i);
        auto *lamp = new QToolButton(m_effectsPanel);
        lamp->setObjectName(QStringLiteral("LED") + QLatin1String(texts.name));
        lamp->setCheckable(true);
        lamp->setFixedSize(14, 14);
        lamp->setToolTip(QString::fromUtf8(texts.lampHint));
        lamp->setFocusPolicy(Qt::NoFocus);
        lamp->setStyleSheet(QStringLiteral("QToolButton { background: #305030; border-radius: 7px; }"
                                           "QToolButton:checked { background: #40ff40; }"));
        // clicked fires only for the user's clicks, not for setChecked in ShowEffects, so
        // redrawing the lamps does not call SetLamp again. Afterwards the lamp shows what
        // DeckEffects holds.
        connect(lamp, &QToolButton::clicked, this, [this, effect](bool on) {
            m_effects.SetLamp(effect, on);
            ShowEffects();
        });
        auto *action = new QAction(QString::fromUtf8(texts.caption), this);
        action->setObjectName(QStringLiteral("Action") + QLatin1String(texts.name));
        action->setCheckable(true);
        action->setToolTip(QString::fromUtf8(texts.buttonHint));
        addAction(action);
        auto *button = new QToolButton(m_effectsPanel);
        button->setObjectName(QStringLiteral("Button") + QLatin1String(texts.name));
        button->setDefaultAction(action);
        button->setFocusPolicy(Qt::NoFocus);
        // toggled also fires for setChecked from code, so when EffectButtonToggled unchecks
        // another button, that button's pop-up is hidden through this same path.
        connect(action, &QAction::toggled, this, [this, effect](bool on) { EffectButtonToggled(effect, on); });
        row->addWidget(lamp);
        row->addWidget(button);
        m_lamps[size_t(i)] = lamp;
        m_effectButtons[size_t(i)] = button;
    }
    row->addStretch();
    BodyLayout()->addWidget(m_effectsPanel);
}

void TFormMP3Player4::BuildPopups()
{
    using Bar = TbsPopupFormUser::Bar;
    // Echo and Reverb share these bars: level 0 to 10 starting at 5, and delay 12 to 128 starting
    // at 70.
    const QList<Bar> levelDelay {{Qt::Horizontal, 0, 10, 5}, {Qt::Horizontal, 12, 128, 70}};
    m_popups[DeckEffects::Echo] = new TbsPopupFormUser(this, QStringLiteral("PopupEcho"), levelDelay, QSize(150, 45));
    m_popups[DeckEffects::Reverb]
        = new TbsPopupFormUser(this, QStringLiteral("PopupReverb"), levelDelay, QSize(150, 45));
    m_popups[DeckEffects::Flanger] = new TbsPopupFormUser(
        this, QStringLiteral("PopupFlanger"), {{Qt::Horizontal, 0, 10, 5}, {Qt::Horizontal, 0, 4, 2}}, QSize(150, 45));
    m_popups[DeckEffects::Tempo]
        = new TbsPopupFormUser(this, QStringLiteral("PopupTempo"), {{Qt::Horizontal, -30, 30, 0}}, QSize(150, 40),
            {QStringLiteral("-30 %"), QStringLiteral(" 0"), QStringLiteral("+30 %")});
    QList<Bar> bands;
    // Tags 1 to 5 are stored on each slider as its "tag" property. Because the bars are vertical,
    // the pop-up lays them side by side.
    for (int tag = 1; tag <= 5; ++tag)
        bands << Bar {Qt::Vertical, -15, 15, 0, tag};
    m_popups[DeckEffects::Equalizer] = new TbsPopupFormUser(this, QStringLiteral("PopupEQ"), bands, QSize(140, 140));

    for (auto effect : {DeckEffects::Echo, DeckEffects::Flanger, DeckEffects::Reverb}) {
        TbsPopupFormUser *popup = m_popups[size_t(effect)];
        // Either bar's move sends both current values, so DeckEffects always gets the full pair.
        popup->OnChange = [this, effect, popup](int) {
            m_effects.SetBars(effect, popup->BarAt(0)->value(), popup->BarAt(1)->value());
            ShowEffects();
        };
    }
    m_popups[DeckEffects::Tempo]->OnChange = [this](int) {
        m_effects.SetTempoBar(m_popups[DeckEffects::Tempo]->BarAt(0)->value());
        ShowEffects();
    };
    m_popups[DeckEffects::Equalizer]->OnChange = [this](int index) {
        QSlider *bar = m_popups[DeckEffects::Equalizer]->BarAt(index);
        // The bar's tag names its band: tag t drives band t - 1.
        m_effects.SetEqualizerBar(bar->property("tag").toInt() - 1, bar->value());
        ShowEffects();
    };
}

// The lamps, bars and hints as the effects are now.
void TFormMP3Player4::ShowEffects()
{
    // setChecked emits toggled but not clicked, so no SetLamp is called while redrawing.
    for (int i = 0; i < DeckEffects::EffectCount; ++i)
        m_lamps[size_t(i)]->setChecked(m_effects.Lamp(DeckEffects::Effect(i)));
    for (auto effect : {DeckEffects::Echo, DeckEffects::Flanger, DeckEffects::Reverb}) {
        TbsPopupFormUser *popup = m_popups[size_t(effect)];
        const DeckEffects::Pair bars = m_effects.Bars(effect);
        // Without the blockers, setValue would fire the pop-up's OnChange and write the shown
        // values back into DeckEffects.
        const QSignalBlocker block0(popup->BarAt(0)), block1(popup->BarAt(1));
        popup->BarAt(0)->setValue(bars.first);
        popup->BarAt(1)->setValue(bars.second);
        const bool flanger = effect == DeckEffects::Flanger;
        // The flanger's bars mean wet/dry and speed. Echo's and reverb's mean level and delay.
        popup->BarAt(0)->setToolTip(flanger ? DeckEffects::WetDryHint(bars.first) : DeckEffects::LevelHint(bars.first));
        popup->BarAt(1)->setToolTip(
            flanger ? DeckEffects::SpeedHint(bars.second) : DeckEffects::DelayHint(bars.second));
    }
    QSlider *tempo = m_popups[DeckEffects::Tempo]->BarAt(0);
    {
        const QSignalBlocker block(tempo);
        tempo->setValue(m_effects.TempoBar());
    }
    tempo->setToolTip(DeckEffects::TempoHint(m_effects.TempoBar()));
    // Assumes the five bars built in BuildPopups. The band comes from the tag, not from the bar's
    // position.
    for (int index = 0; index < 5; ++index) {
        QSlider *bar = m_popups[DeckEffects::Equalizer]->BarAt(index);
        const int band = bar->property("tag").toInt() - 1;
        const QSignalBlocker block(bar);
        bar->setValue(m_effects.EqualizerBar(band));
        bar->setToolTip(DeckEffects::BandHint(band, m_effects.EqualizerBar(band)));
    }
}

// Unchecking hides that effect's pop-up. Checking one unchecks every other button, and through
// their toggled handlers hides their pop-ups, so at most one pop-up opened this way is visible at
// a time.
void TFormMP3Player4::EffectButtonToggled(DeckEffects::Effect effect, bool on)
{
    if (!on) {
        m_popups[size_t(effect)]->hide();
        return;
    }
    for (int i = 0; i < DeckEffects::EffectCount; ++i) {
        if (i != effect && m_effectButtons[size_t(i)]->defaultAction()->isChecked())
            m_effectButtons[size_t(i)]->defaultAction()->setChecked(false);
    }
    // The pop-up opens under the effect's lamp, not under its button.
    m_popups[size_t(effect)]->ShowBelow(m_lamps[size_t(effect)]);
}

bool TFormMP3Player4::SelectOutputByName(const QString &name) { return m_sound.SelectOutputByName(name); }

void TFormMP3Player4::SyncMixer(int device)
{
    const int volume = m_volumeRules.SyncMixer(device);
    // The blocker keeps the new value from going back to the mixer as a SetVolume.
    const QSignalBlocker block(m_volume);
    m_volume->setValue(volume);
}

// The name and device number are taken before selecting. The decks are reopened only if either one
// changed, so OK on the same device leaves playback alone. A selection that fails returns before
// any reopen.
void TFormMP3Player4::ChangeDevice(const QString &name)
{
    const QString before = m_sound.ChosenDevice();
    const int deviceBefore = m_player->OutputDevice;
    if (!SelectOutputByName(name))
        return;
    if (name != before || m_player->OutputDevice != deviceBefore)
        Decks().Reopen();
}

void TFormMP3Player4::InitDriver()
{
    m_player->MaxVolume = 100;
    // Ten steps from 100 down to 0, ten apart except the step of 20 from 50 to 30. The top value
    // matches MaxVolume 100 set above.
    Decks().FadeTable = {100, 90, 80, 70, 60, 50, 30, 20, 10, 0};
    Decks().SetVolumes(100, 0);
}

void TFormMP3Player4::ShowInfo() { MsgInfo(QStringLiteral("BassPlayer %1").arg(m_player->BassVersion())); }

// Here this opens the device dialog instead of the base's mixer program. Cancel changes nothing.
void TFormMP3Player4::ShowVolume()
{
    TFormMP3Player4_Settings dialog(m_sound.DeviceNames(), m_sound.ChosenDevice(), this);
    if (dialog.exec() == QDialog::Accepted)
        ChangeDevice(dialog.SelectedDevice());
}

// ReplayGain settings are read again at every open, and only when settings exist.
bool TFormMP3Player4::OpenDeck(int deck, const QString &path)
{
    // A changed setting holds from the next song on.
    if (HasSettings())
        m_sound.SetReplayGain(ReplayGainVolume::ModeOf(Settings().ReplayGain()), Settings().ReplayGainPreamp());
    const bool opened = m_sound.OpenDeck(deck, path);
    // In crossfade mode, the volume the sound side holds for this deck is applied again to the
    // newly opened song.
    if (opened && Decks().Crossfade())
        m_sound.SetDeckVolume(deck, m_sound.DeckVolume(deck));
    // A song waiting on the other deck gets its effects when it is heard.
    if (deck == Decks().CurrentDeck())
        NewSongEffects();
    return opened;
}

void TFormMP3Player4::PauseDeck(int deck)
{
    m_sound.PauseDeck(deck);
    // Clears the meter so it does not keep showing the last level while paused.
    m_meter->SetLevels(0, 0);
}

void TFormMP3Player4::DeckMadeCurrent(int) { NewSongEffects(); }

// The meter is cleared so the previous song's level does not linger.
void TFormMP3Player4::NewSongEffects()
{
    m_effects.NewSong();
    ShowEffects();
    m_meter->SetLevels(0, 0);
}

} // namespace wc
