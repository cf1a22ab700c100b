/*
 * Builds the generic two-deck player: a stack of two alike deck panels, one shown at a time, whose
 * buttons share one set of actions that forward to the deck logic m_decks. m_decks reports back
 * through OnDisplay, which refreshes a deck's labels and slider and the actions' states. Its play,
 * pause, stop, next and cue reports pass on to the owner's handlers. Keys give play, seeking and
 * Escape. A media-control service on the session bus follows the state and is told of seeks.
 */
#include "gui/players/FormMP3Player1.h"

#include "gui/base/LanguageTexts.h"
#include "gui/base/QSMsg.h"
#include "playback/MixerCommand.h"
#include "playback/MprisService.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace wc {

namespace {

// The deck buttons in the order of DeckControls::buttons, with their action.
constexpr std::array<std::pair<const char *, const char *>, 9> kButtons {{
    {"RxButtonPlaying", "ActionPlay"},
    {"RxButtonPause", "ActionPause"},
    {"RxSpeedButtonStop", "ActionStop"},
    {"RxSpeedButtonNext", "ActionNext"},
    {"RxButtonCue", "ActionCue"},
    {"RxButtonAutoPlay", "ActionAutoPlay"},
    {"RxButtonFading", "ActionBlende"},
    {"RxButtonPreview", "ActionPreview"},
    {"RxSpeedButtonVolume", "ActionVolume"},
}};

} // namespace

TFormMP3Player1::TFormMP3Player1(QWidget *parent, const QString &objectName)
    : TFormFPDialogMain(parent, objectName.isEmpty() ? QStringLiteral("FormMP3Player1") : objectName)
    , m_decks(*this, this)
    , m_stack(new QStackedWidget(this))
    , m_body(new QVBoxLayout(this))
    , m_popup(new QMenu(this))
{
    setWindowTitle(QStringLiteral("MP3-Player Generic"));
    EnterAsTab = false;
    WheelAsArrows = false;
    // The actions must exist before BuildDeck, because each deck button takes its action by name.
    MakeAction("ActionPlay", QStringLiteral("Wiedergabe"), true);
    MakeAction("ActionPause", QStringLiteral("Pause"), true);
    MakeAction("ActionStop", QStringLiteral("Stop"));
    MakeAction("ActionNext", QStringLiteral("nächstes Lied"));
    MakeAction("ActionVolume", QStringLiteral("Ausgabegerät einstellen"));
    MakeAction("ActionAutoPlay", QStringLiteral("nächstes Lied sofort spielen (Autoplay)"), true);
    MakeAction("ActionPreview", QStringLiteral("Lied nach 10 Sekunden beenden (Preview)"), true);
    MakeAction("ActionBlende", QStringLiteral("Kreuzblende"), true);
    MakeAction("ActionCue", QStringLiteral("CUE Punkt setzen"));
    // Connects a named action's triggered signal; the checkable actions hand their checked state
    // to the slot.
    const auto on = [this](const char *name, auto slot) {
        connect(Action(QLatin1String(name)), &QAction::triggered, this, slot);
    };
    on("ActionPlay", [this] { m_decks.PlayAction(); });
    on("ActionPause", [this] { m_decks.PauseAction(); });
    on("ActionStop", [this] { m_decks.StopAction(); });
    on("ActionNext", [this] { m_decks.NextAction(); });
    on("ActionCue", [this] { m_decks.CueAction(); });
    on("ActionVolume", [this] { ShowVolume(); });
    on("ActionAutoPlay", [this](bool checked) { SetAutoPlay(checked); });
    on("ActionPreview", [this](bool checked) { SetPreview(checked); });
    on("ActionBlende", [this](bool checked) { SetCrossfade(checked); });
    QAction *info = m_popup->addAction(QStringLiteral("Info"));
    info->setObjectName(QStringLiteral("MenuInfo"));
    connect(info, &QAction::triggered, this, [this] { ShowInfo(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &point) { m_popup->popup(mapToGlobal(point)); });

    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(2);
    m_body->addWidget(m_stack);
    BuildDeck(0);
    BuildDeck(1);
    m_stack->setCurrentIndex(0);
    setFocusPolicy(Qt::StrongFocus);

    // Each report looks up the owner's handler at the time it happens, so an owner may set or
    // clear OnPlay and the others at any point.
    m_decks.OnDisplay = [this](int deck) { UpdateDeck(deck); };
    m_decks.OnPlay = [this] {
        if (OnPlay)
            OnPlay(this);
    };
    m_decks.OnPause = [this] {
        if (OnPause)
            OnPause(this);
    };
    m_decks.OnStop = [this] {
        if (OnStop)
            OnStop(this);
    };
    m_decks.OnNext = [this] {
        if (OnNext)
            OnNext(this);
    };
    m_decks.OnCue = [this](qint64 position) {
        if (OnCue)
            OnCue(this, position);
    };

    // Zeroes the fade table and both volumes, then sets the defaults: autoplay and crossfade on,
    // preview off, with each setter refreshing the actions.
    InitDriver();
    SetAutoPlay(true);
    SetCrossfade(true);
    SetPreview(false);
    // The mixer's command line, found through the search path; left empty when no mixer is found,
    // which ShowVolume reports.
    MixerProgram = MixerCommand([](const QString &name) { return QStandardPaths::findExecutable(name); });
    m_media.OnRaise = [this] {
        window()->raise();
        window()->activateWindow();
    };
    // Published on the session bus when there is one; without, nothing.
    m_mpris = std::make_unique<MprisService>(m_media);
    // Both decks are drawn once, so their labels show the starting state before any report
    // arrives.
    UpdateDeck(0);
    UpdateDeck(1);
    FinishCreate();
}

TFormMP3Player1::~TFormMP3Player1()
{
    // Once the service is gone, UpdateDeck no longer refreshes it.
    m_mpris.reset();
    // The deck logic outlives nothing it reports to.
    m_decks.OnDisplay = nullptr;
    m_decks.OnStop = nullptr;
}

QAction *TFormMP3Player1::MakeAction(const char *name, const QString &hint, bool checkable)
{
    // The form owns the action and carries it, so its shortcut works while the form has focus;
    // Action finds it by the object name.
    auto *action = new QAction(hint, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setCheckable(checkable);
    addAction(action);
    return action;
}

// Searches the whole child tree by object name; null for an unknown name.
QAction *TFormMP3Player1::Action(const QString &name) const { return findChild<QAction *>(name); }

QWidget *TFormMP3Player1::DeckControl(int deck, const QString &name) const
{
    // Deck 1 means the second panel and the suffix 2; every other value means the first panel and
    // the suffix 1. For example deck 1 and "RxButtonCue" finds "RxButtonCue2" inside the second
    // panel. The result is null when there is no such child.
    return m_deck[size_t(deck == 1)].panel->findChild<QWidget *>(name + QString::number(deck == 1 ? 2 : 1));
}

void TFormMP3Player1::BuildDeck(int deck)
{
    DeckControls &c = m_deck[size_t(deck)];
    // Each child name ends in the deck's number, so the two panels hold distinct names for
    // DeckControl.
    const QString n = QString::number(deck + 1);
    c.panel = new QFrame(m_stack);
    c.panel->setObjectName(QStringLiteral("PanelPlayer") + n);
    c.panel->setFrameShape(QFrame::StyledPanel);
    const auto label = [&](const char *name, const QString &text) {
        auto *l = new QLabel(text, c.panel);
        l->setObjectName(QString::fromLatin1(name) + n);
        return l;
    };
    c.banner = label("SecretPanel", QString());
    c.banner->setFrameShape(QFrame::Panel);
    c.banner->setFrameShadow(QFrame::Sunken);
    c.banner->setMinimumWidth(260);
    c.status = label("LabelStatus", QStringLiteral("Bereit"));
    c.rate = label("LabelSampleRate", QString());
    c.playTime = label("LabelPlayTime", QStringLiteral("00:00"));
    c.time = label("LabelTime", QStringLiteral("00:00"));
    c.slider = new QSlider(Qt::Horizontal, c.panel);
    c.slider->setObjectName(QStringLiteral("RxSlider") + n);
    // A placeholder range until UpdateDeck sets the song's length.
    c.slider->setRange(0, 1);
    c.slider->setFocusPolicy(Qt::NoFocus);
    connect(c.slider, &QSlider::sliderPressed, this, [this, deck] {
        // Pressing the slider of a panel that is not the current deck does nothing.
        if (deck == m_decks.CurrentDeck())
            m_decks.SliderPressed();
    });
    connect(c.slider, &QSlider::sliderReleased, this, [this, deck] {
        if (deck == m_decks.CurrentDeck())
        {
            // The released position becomes the seek target, and the media service is told of the
            // jump.
            m_decks.SliderReleased(m_deck[size_t(deck)].slider->value());
            if (m_mpris)
                m_mpris->NotifySeeked();
        }
    });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    for (size_t i = 0; i < kButtons.size(); ++i) {
        auto *button = new QToolButton(c.panel);
        button->setObjectName(QString::fromLatin1(kButtons[i].first) + n);
        button->setDefaultAction(Action(QString::fromLatin1(kButtons[i].second)));
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button);
        c.buttons[i] = button;
    }
    // Each icon's number indexes c.buttons, which follows the order of kButtons.
    const QList<std::pair<QStyle::StandardPixmap, int>> icons {{QStyle::SP_MediaPlay, 0}, {QStyle::SP_MediaPause, 1},
        {QStyle::SP_MediaStop, 2}, {QStyle::SP_MediaSkipForward, 3}, {QStyle::SP_DialogApplyButton, 4},
        {QStyle::SP_BrowserReload, 5}, {QStyle::SP_MediaSeekForward, 6}, {QStyle::SP_FileDialogContentsView, 7},
        {QStyle::SP_MediaVolume, 8}};
    for (const auto &[pixmap, index] : icons)
        c.buttons[size_t(index)]->setIcon(style()->standardIcon(pixmap));
    c.buttons[4]->hide(); // cue points are set by the owner only
    buttons->addStretch();

    auto *grid = new QGridLayout(c.panel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->addWidget(c.banner, 0, 0, 1, 4);
    grid->addWidget(c.status, 1, 0);
    grid->addWidget(c.rate, 1, 1, 1, 2);
    grid->addWidget(c.playTime, 2, 0);
    grid->addWidget(c.slider, 2, 1, 1, 2);
    grid->addWidget(c.time, 2, 3);
    grid->addLayout(buttons, 3, 0, 1, 4);
    m_stack->addWidget(c.panel);
}

void TFormMP3Player1::UpdateDeck(int deck)
{
    if (m_mpris)
        m_mpris->Refresh();
    // Maps deck numbers to panels the same way DeckControl does.
    const DeckControls &c = m_deck[size_t(deck == 1)];
    const DeckState state = m_decks.State(deck);
    c.banner->setText(m_decks.Banner(deck));
    // The state becomes a text key, and that key is looked up in the chosen language's texts.
    c.status->setText(LanguageText(DeckStateKey(state).toLatin1().constData()));
    c.rate->setText(m_decks.RateText(deck));
    c.time->setText(m_decks.EndText(deck));
    // While the member drags, the slider and the position label stay as they are, so a report
    // cannot move the thumb under the mouse.
    if (!c.slider->isSliderDown()) {
        // Keeps setRange and setValue from emitting signals as if the member had moved the slider.
        const QSignalBlocker block(c.slider);
        // At least 1, so a song of length 0 still gets a range of 0 to 1 rather than 0 to 0.
        c.slider->setRange(0, int(std::max<qint64>(1, m_decks.SliderMaximum(deck))));
        c.slider->setValue(int(m_decks.SliderValue(deck)));
        c.playTime->setText(m_decks.PositionText(deck));
    }
    // The shown panel follows the deck logic whenever its current deck changes.
    if (m_stack->currentIndex() != m_decks.CurrentDeck())
        m_stack->setCurrentIndex(m_decks.CurrentDeck());
    UpdateActions();
}

void TFormMP3Player1::UpdateActions()
{
    // Only the current deck decides the play and pause check marks; the other settings apply to
    // both decks.
    const int deck = m_decks.CurrentDeck();
    Action(QStringLiteral("ActionPlay"))->setChecked(m_decks.PlayPressed(deck));
    Action(QStringLiteral("ActionPause"))->setChecked(m_decks.PausePressed(deck));
    Action(QStringLiteral("ActionPlay"))->setEnabled(m_decks.CanPlay());
    Action(QStringLiteral("ActionPause"))->setEnabled(m_decks.CanPause());
    Action(QStringLiteral("ActionStop"))->setEnabled(m_decks.CanStop());
    Action(QStringLiteral("ActionCue"))->setEnabled(m_decks.CanCue());
    Action(QStringLiteral("ActionAutoPlay"))->setChecked(m_decks.AutoPlay());
    Action(QStringLiteral("ActionBlende"))->setChecked(m_decks.Crossfade());
    Action(QStringLiteral("ActionPreview"))->setChecked(m_decks.Preview());
}

bool TFormMP3Player1::PlayFile(const QString &path) { return m_decks.PlayFile(path); }

void TFormMP3Player1::SetBanner(const QString &text) { m_decks.SetBanner(text); }

void TFormMP3Player1::SetAutoPlay(bool on)
{
    m_decks.SetAutoPlay(on);
    UpdateActions();
}

void TFormMP3Player1::SetPreview(bool on)
{
    m_decks.SetPreview(on);
    UpdateActions();
}

void TFormMP3Player1::SetCrossfade(bool on)
{
    m_decks.SetCrossfade(on);
    UpdateActions();
}

bool TFormMP3Player1::LoadSong(const QString &path, const QString &title, qint64 start, const QString &artist)
{
    // The deck logic takes the artist before the start position, unlike this method.
    return m_decks.LoadSong(path, title, artist, start);
}

bool TFormMP3Player1::LoadAndAutoPlay(const QString &path, const QString &title, qint64 start, const QString &artist)
{
    // Autoplay stays on after the load, whether or not the load succeeds.
    SetAutoPlay(true);
    return LoadSong(path, title, start, artist);
}

void TFormMP3Player1::InitDriver()
{
    // All fade steps and both deck volumes start at zero.
    m_decks.FadeTable.fill(0);
    m_decks.SetVolumes(0, 0);
}

void TFormMP3Player1::ShowInfo() { MsgInfo(QStringLiteral("Generic Player")); }

void TFormMP3Player1::ShowVolume()
{
    // With no mixer found, the member gets a warning naming mixers to install.
    if (MixerProgram.isEmpty()) {
        MsgWarning(QStringLiteral("Kein Mischpult gefunden: bitte pavucontrol, qasmixer oder alsamixer "
                                  "installieren, um die Lautstärke einzustellen."));
        return;
    }
    // The first word is the program and the rest are its arguments; detached, the mixer keeps
    // running after this form closes.
    QProcess::startDetached(MixerProgram.first(), MixerProgram.mid(1));
}

void TFormMP3Player1::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Space goes through the same path as the play button.
    case Qt::Key_Space: m_decks.PlayAction(); return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left seeks back and Right forward, in steps of 5 passed to SeekBy, and each seek is
        // reported to the media service.
        m_decks.SeekBy(event->key() == Qt::Key_Left ? -5 : 5);
        if (m_mpris)
            m_mpris->NotifySeeked();
        return;
    case Qt::Key_Escape:
        // Embedded in another window, Escape is that window's.
        if (parentWidget() && !isWindow()) {
            event->ignore();
            return;
        }
        break;
    default: break;
    }
    // Any other key, and Escape in a player that is its own window, goes to the base dialog's
    // handling.
    TFormFPDialogMain::keyPressEvent(event);
}

} // namespace wc
