/*
 * Builds a playlist view: a caption, a filter line, a list box over a TPlayListModel of a
 * TPlayList it owns, three status panels and a row of tool buttons. Every command is a named
 * action, found again by its object name. The list's signals drive the status panels (counted once
 * per event-loop turn), the selection and the owner's callbacks. Commands that open other windows
 * are function members; while one is empty, its menu entries and buttons are hidden. A
 * TPlayListFilter sits between the model and the list box only while a filter text hides lines, so
 * view rows and list lines are converted everywhere through ViewIndex and LineOf. The model tells
 * rows added in a burst to the view late, so methods that index the view call Flush first.
 */
#include "gui/library/StringPlayList.h"

#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "gui/base/FormFPDialogMain.h"
#include "gui/base/LanguageTexts.h"
#include "gui/base/QSMsg.h"
#include "gui/library/FormDialogEditMp3.h"
#include "gui/library/PlayListBox.h"
#include "gui/library/PlayListFilter.h"
#include "gui/library/PlayListModel.h"
#include "gui/library/PreviewCommand.h"
#include "gui/library/SongDrag.h"
#include "library/PlayList.h"
#include "library/PlayListDrop.h"
#include "library/SongFolderReader.h"
#include "library/SongHint.h"
#include "library/TagEdit.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace wc {

namespace {

// Tests one bit of a command set; bit 0 is the lowest.
bool Has(quint32 set, unsigned bit) { return (set >> bit) & 1u; }

// The list's name: the file name without folder, up to its first dot.
QString NameOfList(const QString &fileName) { return QFileInfo(fileName).fileName().section(QLatin1Char('.'), 0, 0); }

} // namespace

TStringPlayList::TStringPlayList(QWidget *parent)
    : QWidget(parent)
    , m_playlist(new TPlayList(this))
    , m_model(nullptr)
    , m_caption(new QLabel(this))
    , m_filterEdit(new QLineEdit(this))
    , m_list(new TPlayListBox(this))
    , m_panelInfo(new QWidget(this))
    , m_statusTitles(new QLabel(m_panelInfo))
    , m_statusDuration(new QLabel(m_panelInfo))
    , m_statusSize(new QLabel(m_panelInfo))
    , m_panelButtons(new QWidget(this))
    , m_popup(new QMenu(this))
    , m_sorting(new QMenu(this))
    , m_transport(new QMenu(this))
{
    setObjectName(QStringLiteral("StringPlayList"));
    // The list is given m_lines to fill; the destructor detaches it again.
    m_playlist->AttachStrings(&m_lines);
    // The model and the filter take the list by reference, so they are made here, after the list
    // exists.
    m_model = new TPlayListModel(*m_playlist, this);
    m_filter = new TPlayListFilter(*m_playlist, this);

    m_caption->setObjectName(QStringLiteral("ListBoxCaption"));
    m_list->setObjectName(QStringLiteral("ListBox"));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    m_list->setDropIndicatorShown(true);
    m_list->setDragDropMode(QAbstractItemView::DragDrop);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Focus changes of the list box, and drags, drops, mouse moves and tooltips on its viewport,
    // all pass through eventFilter.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    // Hints follow the mouse over the lines, also without a button down.
    m_list->setMouseTracking(true);
    m_list->viewport()->setMouseTracking(true);
    m_caption->setBuddy(m_list);

    m_panelInfo->setObjectName(QStringLiteral("PanelInfo"));
    m_statusTitles->setObjectName(QStringLiteral("StatusPanelTitles"));
    m_statusDuration->setObjectName(QStringLiteral("StatusPanelDuration"));
    m_statusSize->setObjectName(QStringLiteral("StatusPanelListSize"));
    auto *info = new QHBoxLayout(m_panelInfo);
    info->setContentsMargins(2, 0, 2, 0);
    for (QLabel *panel : {m_statusTitles, m_statusDuration, m_statusSize}) {
        panel->setFrameShape(QFrame::StyledPanel);
        // The titles panel keeps its own width; the duration and size panels share the space that
        // is left.
        info->addWidget(panel, panel == m_statusTitles ? 0 : 1);
    }
    m_statusTitles->setMinimumWidth(60);

    m_panelButtons->setObjectName(QStringLiteral("PanelButtons"));
    // The actions must exist first: the menu and the buttons look them up by name.
    BuildActions();
    BuildMenu();
    BuildButtons();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_caption);
    layout->addWidget(m_filterEdit);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_panelInfo);
    layout->addWidget(m_panelButtons);

    BuildFilter();
    WirePlaylist();
    m_hintTimer.setSingleShot(true);
    connect(&m_hintTimer, &QTimer::timeout, this, &TStringPlayList::ShowDelayedHint);
    // The popup opens only when some menu set is in use. UpdateActions runs first, so the enabled
    // states match the moment of the click.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        UpdateActions();
        if (!m_popup->actions().isEmpty() && m_menuSet != 0)
            m_popup->popup(m_list->viewport()->mapToGlobal(point));
    });
    WireSelection();
    connect(m_list, &QListView::pressed, this, [this] { m_list->setFocus(); });

    // Init applies the default sets through SetMenuSet and SetButtonSet, which need the actions
    // and buttons built above. LoadList then gives the view the empty list's caption.
    Init(parent);
    LoadList(QString());
}

TStringPlayList::~TStringPlayList()
{
    // The list, freed with the other children after this destructor, tells
    // of its emptying as it goes; nothing here may hear it any more.
    m_playlist->disconnect();
    // m_lines is a member and is destroyed before the QWidget base frees the list as a child, so
    // the list must no longer point at it.
    m_playlist->AttachStrings(nullptr);
}

void TStringPlayList::Init(QWidget *ownerForm)
{
    m_owner = ownerForm;
    // The built-in dialogs are used only when the owner has set no command of its own. Sets of
    // zero then hide the menu commands and buttons until the owner chooses its sets.
    if (!EditTagsCommand)
        EditTagsCommand = EditTagsWithDialog;
    if (!PreviewCommand)
        PreviewCommand = PreviewWithDialog;
    SetShowInfo(true);
    SetButtonStyle(1);
    SetMenuSet(0);
    SetButtonSet(0);
    Translate();
}

// ---------------------------------------------------------------------------
// Building

QAction *TStringPlayList::MakeAction(const char *name, const QString &caption, const QKeySequence &shortcut)
{
    // Each action is a child with the given name, so Action finds it again. Adding it to the
    // widget makes its shortcut work.
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // Shortcuts act while the view has the focus, as the commands expect.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
}

void TStringPlayList::BuildActions()
{
    // Menu actions and their button twins (ActionBtn...) are separate actions, so each can be
    // shown on its own. ApplySets decides which of the two holds the shared shortcut.
    MakeAction("ActionEditMP3", QStringLiteral("Titelangaben ändern"), QKeySequence(Qt::CTRL | Qt::Key_T));
    MakeAction("ActionPlayMP3", QStringLiteral("über 2.Player vorhören"), QKeySequence(Qt::CTRL | Qt::Key_P));
    MakeAction("ActionRemoveMP3", QStringLiteral("Titel entfernen"), QKeySequence(Qt::Key_Delete));
    MakeAction("ActionDeleteMP3", QStringLiteral("Titel löschen"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    MakeAction("ActionEmptyList", QStringLiteral("Liste leeren"), QKeySequence(Qt::CTRL | Qt::Key_L));
    MakeAction("ActionNormalise", QStringLiteral("Laustärke anpassen"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    MakeAction(
        "ActionResetNormalize", QStringLiteral("Laustärkeanpassung zurücksetzen"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    MakeAction("ActionAnalyseGain", QStringLiteral("Lautstärke messen"));
    MakeAction("ActionReplayGainTrack", QStringLiteral("ReplayGain je Titel speichern"));
    MakeAction("ActionReplayGainAlbum", QStringLiteral("ReplayGain als Album speichern"));
    MakeAction("ActionMarkAll", QStringLiteral("alle Titel markieren"), QKeySequence(Qt::CTRL | Qt::Key_M));
    MakeAction("ActionMarkChange", QStringLiteral("Markierung umkehren"), QKeySequence(Qt::CTRL | Qt::Key_U));
    QAction *hint = MakeAction("ShowHint", QStringLiteral("Info anzeigen"));
    hint->setCheckable(true);
    hint->setChecked(true);

    MakeAction("ActionBtnEmptyList", QStringLiteral("Liste leeren"));
    MakeAction("ActionBtnPlayMP3", QStringLiteral("über 2.Player vorhören"));
    MakeAction("ActionBtnEditMP3", QStringLiteral("Titelangaben ändern"));
    MakeAction("ActionBtnExportAll", QStringLiteral("alle Titel transportieren"), QKeySequence(Qt::CTRL | Qt::Key_E));
    MakeAction("ActionBtnExportSelected", QStringLiteral("markierte Titel transportieren"),
        QKeySequence(Qt::CTRL | Qt::Key_O));
    MakeAction("ActionBtnCutter", QStringLiteral("MP3 schneiden"));
    MakeAction("ActionCutter", QStringLiteral("MP3 schneiden"));
    // Ctrl+1 to Ctrl+6 rate the current song; Qt::Key_0 + rating works because the digit keys have
    // consecutive codes.
    for (int rating = 1; rating <= 6; ++rating) {
        QAction *assess = MakeAction(QStringLiteral("ActionAssess%1").arg(rating).toLatin1().constData(),
            QString::number(rating), QKeySequence(Qt::CTRL | (Qt::Key_0 + rating)));
        connect(assess, &QAction::triggered, this, [this, rating] { Rate(rating); });
    }

    // Both commands first make the view's current line the list's current entry, so the list's
    // current entry is the line the member is on.
    const auto editTags = [this] {
        ClickedLine();
        if (EditTagsCommand)
            EditTagsCommand(*this);
    };
    const auto preview = [this] {
        ClickedLine();
        if (PreviewCommand)
            PreviewCommand(*this);
        FocusList();
    };
    connect(Action(QStringLiteral("ActionEditMP3")), &QAction::triggered, this, editTags);
    connect(Action(QStringLiteral("ActionBtnEditMP3")), &QAction::triggered, this, editTags);
    connect(Action(QStringLiteral("ActionPlayMP3")), &QAction::triggered, this, preview);
    connect(Action(QStringLiteral("ActionBtnPlayMP3")), &QAction::triggered, this, preview);
    connect(Action(QStringLiteral("ActionRemoveMP3")), &QAction::triggered, this, [this] { RemoveSongs(false); });
    connect(Action(QStringLiteral("ActionDeleteMP3")), &QAction::triggered, this, [this] { RemoveSongs(true); });
    connect(Action(QStringLiteral("ActionEmptyList")), &QAction::triggered, this, [this] { EmptyList(true); });
    connect(Action(QStringLiteral("ActionBtnEmptyList")), &QAction::triggered, this, [this] { EmptyList(true); });
    // Each gain action passes its own mode, copied into its lambda because the pair only lives for
    // one loop pass.
    for (const auto &[name, mode] :
        {std::pair {"ActionNormalise", GainNormalise}, std::pair {"ActionResetNormalize", GainReset},
            std::pair {"ActionAnalyseGain", GainAnalyse}, std::pair {"ActionReplayGainTrack", GainReplayTrack},
            std::pair {"ActionReplayGainAlbum", GainReplayAlbum}}) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [this, mode = mode] {
            if (NormaliseCommand)
                NormaliseCommand(*this, mode);
        });
    }
    connect(Action(QStringLiteral("ActionMarkAll")), &QAction::triggered, this, [this] { MarkAll(false); });
    connect(Action(QStringLiteral("ActionMarkChange")), &QAction::triggered, this, [this] { MarkAll(true); });
    connect(hint, &QAction::toggled, this, &TStringPlayList::SetShowInfo);
    for (const auto &[name, selected] :
        {std::pair {"ActionBtnExportAll", false}, std::pair {"ActionBtnExportSelected", true}}) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [this, selected = selected] {
            if (ExportCommand)
                ExportCommand(*this, selected);
        });
    }
    connect(Action(QStringLiteral("ActionBtnCutter")), &QAction::triggered, this, &TStringPlayList::RunCutter);
    connect(Action(QStringLiteral("ActionCutter")), &QAction::triggered, this, &TStringPlayList::RunCutter);

    // The sorting menu: one key of a radio group, and the order.
    auto *keys = new QActionGroup(this);
    // The key values go to SortBy: 0 restores the original order, -2 shuffles, and the others are
    // passed to the list's Sort.
    const struct {
        const char *name;
        const char *caption;
        int key;
    } sortings[] = {
        {"SortingDefault", "Originalzustand", 0},
        {"SortingRandom", "Zufällig (Random)", -2},
        {"SortingArtist", "Interpret-Namen", 1},
        {"SortingTitle", "Titel", 2},
        {"SortingDuration", "Spieldauer", 3},
        {"SortingPath", "gleicher Pfad", 4},
        {"SortingAlbum", "Album-Namen", 5},
        {"SortingKbits", "KBit/Sec", 6},
        {"SortingAssess", "Bewertung", 7},
    };
    for (const auto &sorting : sortings) {
        QAction *action = MakeAction(sorting.name, QString::fromUtf8(sorting.caption));
        action->setCheckable(true);
        keys->addAction(action);
        connect(action, &QAction::triggered, this, [this, key = sorting.key] { SortBy(key); });
    }
    auto *orders = new QActionGroup(this);
    // Order 0 is ascending and 1 is descending, as OrderStep reads it.
    for (const auto &[name, caption, order] : {std::tuple {"SortAsc", "Sortierung ist aufsteigend", 0},
             std::tuple {"SortDesc", "Sortierung ist absteigend", 1}}) {
        QAction *action = MakeAction(name, QString::fromUtf8(caption));
        action->setCheckable(true);
        orders->addAction(action);
        connect(action, &QAction::triggered, this, [this, order = order] { OrderStep(order); });
    }
    Action(QStringLiteral("SortAsc"))->setChecked(true);
}

void TStringPlayList::BuildMenu()
{
    m_popup->setObjectName(QStringLiteral("PopupMenu"));
    m_sorting->setObjectName(QStringLiteral("Sorting"));
    m_sorting->setTitle(QStringLiteral("Sortierung nach ..."));
    m_transport->setObjectName(QStringLiteral("PopupMenuTransport"));
    const auto add = [this](QMenu *menu, const char *name) { menu->addAction(Action(QString::fromLatin1(name))); };
    // Separators between groups collapse when a group has nothing to show.
    add(m_popup, "ActionEditMP3");
    add(m_popup, "ActionPlayMP3");
    add(m_popup, "ActionCutter");
    m_popup->addSeparator();
    add(m_popup, "ActionRemoveMP3");
    add(m_popup, "ActionDeleteMP3");
    add(m_popup, "ActionEmptyList");
    m_popup->addSeparator();
    add(m_popup, "ActionNormalise");
    add(m_popup, "ActionResetNormalize");
    add(m_popup, "ActionAnalyseGain");
    add(m_popup, "ActionReplayGainTrack");
    add(m_popup, "ActionReplayGainAlbum");
    m_popup->addSeparator();
    add(m_popup, "ActionMarkAll");
    add(m_popup, "ActionMarkChange");
    m_popup->addSeparator();
    // The sorting submenu is a single entry, which ApplySets hides through its menuAction.
    m_popup->addMenu(m_sorting);
    m_popup->addSeparator();
    add(m_popup, "ShowHint");
    for (const char *name : {"SortingDefault", "SortingRandom", "SortingArtist", "SortingTitle", "SortingDuration",
             "SortingPath", "SortingAlbum", "SortingKbits", "SortingAssess"})
        add(m_sorting, name);
    m_sorting->addSeparator();
    add(m_sorting, "SortAsc");
    add(m_sorting, "SortDesc");
    // The transport menu hangs only on the Transport button, which has no action of its own.
    add(m_transport, "ActionBtnExportAll");
    add(m_transport, "ActionBtnExportSelected");
}

void TStringPlayList::BuildButtons()
{
    auto *layout = new QHBoxLayout(m_panelButtons);
    // The buttons are small: they show the desktop theme's pictures (the
    // style's own where the theme has none) and say what they do in their
    // hints.
    const struct {
        const char *name;
        const char *action;
        const char *themeIcon;
        QStyle::StandardPixmap fallback;
    } buttons[] = {
        {"ButtonEmptyList", "ActionBtnEmptyList", "edit-clear", QStyle::SP_DialogResetButton},
        {"ButtonPlayer", "ActionBtnPlayMP3", "media-playback-start", QStyle::SP_MediaPlay},
        {"ButtonMP3Tag", "ActionBtnEditMP3", "document-properties", QStyle::SP_FileDialogDetailedView},
        {"ButtonTransport", nullptr, "document-send", QStyle::SP_ArrowRight},
        {"ButtonCutter", "ActionBtnCutter", "edit-cut", QStyle::SP_DialogDiscardButton},
    };
    // ApplySets indexes its visibility flags in this same order, so the order of the entries here
    // must stay as it is.
    for (const auto &button : buttons) {
        auto *tool = new QToolButton(m_panelButtons);
        tool->setObjectName(QString::fromLatin1(button.name));
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
        const QIcon icon
            = QIcon::fromTheme(QString::fromLatin1(button.themeIcon), style()->standardIcon(button.fallback));
        // The Transport button has no action: a click opens m_transport at once.
        if (button.action) {
            QAction *action = Action(QString::fromLatin1(button.action));
            action->setIcon(icon);
            tool->setDefaultAction(action);
        } else {
            tool->setIcon(icon);
            tool->setText(QStringLiteral("Transport"));
            tool->setToolTip(QStringLiteral("Transport"));
            tool->setMenu(m_transport);
            tool->setPopupMode(QToolButton::InstantPopup);
        }
        layout->addWidget(tool);
        m_buttons << tool;
    }
    layout->addStretch(1);
}

void TStringPlayList::WirePlaylist()
{
    // Each change of the list only schedules a status update; the totals are counted later by
    // UpdateStatus.
    connect(m_playlist, &TPlayList::OnChange, this, &TStringPlayList::ScheduleStatus);
    connect(m_playlist, &TPlayList::OnClear, this, [this] {
        if (OnListClear)
            OnListClear(this);
    });
    connect(m_playlist, &TPlayList::OnDelete, this, [this] {
        if (OnListDelete)
            OnListDelete(this);
    });
    connect(m_playlist, &TPlayList::OnAdd, this, [this](const QString &line) {
        if (m_playlist->Count() == 1) {
            m_model->Flush();
            m_list->selectionModel()->select(ViewIndex(0), QItemSelectionModel::Select);
        }
        if (OnListAdd)
            OnListAdd(this, line);
    });
    connect(m_playlist, &TPlayList::OnMove, this, [this](int from, int to) {
        if (OnListMove)
            OnListMove(this, from, to);
    });
    connect(m_playlist, &TPlayList::OnPlayingChange, this, [this](bool value) {
        m_list->viewport()->update();
        // The owner hears only real changes of the playing state. The viewport is repainted on
        // every report, because the line styles depend on it.
        if (value != m_lastPlaying && OnListPlayingChange)
            OnListPlayingChange(this, value);
        m_lastPlaying = value;
    });
}

// ---------------------------------------------------------------------------
// Sets and states

QAction *TStringPlayList::Action(const QString &name) const { return findChild<QAction *>(name); }

void TStringPlayList::SetMenuSet(quint32 value)
{
    m_menuSet = value;
    ApplySets();
}

void TStringPlayList::SetButtonSet(quint16 value)
{
    m_buttonSet = value;
    ApplySets();
}

void TStringPlayList::ApplySets()
{
    // Commands whose windows are not there are not offered.
    const bool edit = bool(EditTagsCommand), preview = bool(PreviewCommand), gain = bool(NormaliseCommand);
    // Missing commands are hidden; see the comment above.
    const auto show
        = [this](const char *name, bool visible) { Action(QString::fromLatin1(name))->setVisible(visible); };
    show("ActionEditMP3", Has(m_menuSet, mbEditMP3) && edit);
    show("ActionPlayMP3", Has(m_menuSet, mbPlayMP3) && preview);
    show("ActionRemoveMP3", Has(m_menuSet, mbRemoveMP3));
    show("ActionDeleteMP3", Has(m_menuSet, mbDeleteMP3));
    show("ActionEmptyList", Has(m_menuSet, mbEmptyList));
    show("ActionNormalise", Has(m_menuSet, mbNormalise) && gain);
    show("ActionResetNormalize", Has(m_menuSet, mbResetNormalize) && gain);
    // Analysis and both ReplayGain commands share the normalise bit.
    for (const char *name : {"ActionAnalyseGain", "ActionReplayGainTrack", "ActionReplayGainAlbum"})
        show(name, Has(m_menuSet, mbNormalise) && gain);
    show("ActionMarkAll", Has(m_menuSet, mbMark));
    show("ActionMarkChange", Has(m_menuSet, mbMark));
    show("ShowHint", Has(m_menuSet, mbShowHint));
    m_sorting->menuAction()->setVisible(Has(m_menuSet, mbSorting));

    // One flag per button, in the order BuildButtons made them: empty, player, tag, transport,
    // cutter. The cutter button also needs settings and an installed program.
    const bool buttons[] = {Has(m_buttonSet, bbEmptyList), Has(m_buttonSet, bbPlayer) && preview,
        Has(m_buttonSet, bbMP3Tag) && edit, Has(m_buttonSet, bbTransport) && bool(ExportCommand),
        Has(m_buttonSet, bbCutter) && HasSettings() && Settings().CutterExists()};
    bool any = false;
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setVisible(buttons[i]);
        any = any || buttons[i];
    }
    // The panel disappears when no button is left, so it takes no room.
    m_panelButtons->setVisible(any);
    show("ActionBtnEmptyList", buttons[0]);
    show("ActionBtnPlayMP3", buttons[1]);
    show("ActionBtnEditMP3", buttons[2]);
    show("ActionBtnExportAll", buttons[3]);
    // Both export actions follow the Transport button.
    show("ActionBtnExportSelected", buttons[3]);
    show("ActionBtnCutter", buttons[4]);
    // The menu offers the cutter also before it is installed: it then asks.
    show("ActionCutter", Has(m_buttonSet, bbCutter));
    // A menu command and its button share a key; only the one shown has it.
    Action(QStringLiteral("ActionBtnEmptyList"))
        ->setShortcut(Has(m_menuSet, mbEmptyList) ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_L));
    Action(QStringLiteral("ActionBtnPlayMP3"))
        ->setShortcut(Has(m_menuSet, mbPlayMP3) ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_P));
    Action(QStringLiteral("ActionBtnEditMP3"))
        ->setShortcut(Has(m_menuSet, mbEditMP3) ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_T));
    // Without any menu command, the list box offers no context menu.
    m_list->setContextMenuPolicy(m_menuSet != 0 ? Qt::CustomContextMenu : Qt::NoContextMenu);
    UpdateActions();
}

void TStringPlayList::SetButtonStyle(int value)
{
    // Styles run from 0 to 3, and other values are clamped. Styles 2 and 3 are large, styles 1 and
    // 3 are flat. Style 3 gives top 2 and height 33, so the panel is 2*2+33 = 37 pixels high;
    // style 0 gives 2*4+25 = 33.
    m_buttonStyle = qBound(0, value, 3);
    const bool large = m_buttonStyle >= 2;
    const bool flat = m_buttonStyle == 1 || m_buttonStyle == 3;
    const int top = large ? 2 : 4;
    const int height = large ? 33 : 25;
    for (QToolButton *button : std::as_const(m_buttons)) {
        button->setAutoRaise(flat);
        button->setFixedSize(large ? 40 : 30, height);
        button->setProperty("skin",
            button->menu() ? (large ? "bigtoolmenubutton" : "toolmenubutton")
                           : (large ? "bigtoolbutton" : "toolbutton"));
    }
    if (auto *layout = qobject_cast<QHBoxLayout *>(m_panelButtons->layout())) {
        layout->setContentsMargins(large ? 5 : 4, top, 4, top);
        layout->setSpacing(large ? 5 : 4);
    }
    m_panelButtons->setFixedHeight(2 * top + height);
}

void TStringPlayList::SetShowInfo(bool value)
{
    m_showInfo = value;
    m_model->SetShowHints(value);
    // Setting the check emits toggled, which is connected back to this method; the comparison
    // keeps that to a single round.
    if (QAction *hint = Action(QStringLiteral("ShowHint")); hint && hint->isChecked() != value)
        hint->setChecked(value);
}

bool TStringPlayList::Focused() const { return m_list->hasFocus(); }

// Counts the selected rows of whichever model the list box shows, so lines hidden by the filter
// are not counted.
int TStringPlayList::SelectedCount() const { return int(m_list->selectionModel()->selectedRows().size()); }

bool TStringPlayList::OneSelected() const { return SelectedCount() == 1; }

bool TStringPlayList::SomeSelected() const { return SelectedCount() > 0; }

void TStringPlayList::UpdateActions()
{
    // Menu commands also need the list box to have the focus; their button twins depend only on
    // the selection or on the list.
    const bool focused = Focused();
    const bool notEmpty = m_playlist->Count() > 0;
    const auto enable
        = [this](const char *name, bool enabled) { Action(QString::fromLatin1(name))->setEnabled(enabled); };
    enable("ActionEditMP3", focused && SomeSelected());
    enable("ActionBtnEditMP3", SomeSelected());
    // Preview, cutter and rating need exactly one selected line; marking needs at least two songs
    // in the list.
    enable("ActionPlayMP3", focused && OneSelected());
    enable("ActionBtnPlayMP3", OneSelected());
    enable("ActionRemoveMP3", focused && SomeSelected());
    enable("ActionDeleteMP3", focused && SomeSelected());
    enable("ActionMarkAll", focused && m_playlist->Count() > 1);
    enable("ActionMarkChange", focused && m_playlist->Count() > 1);
    enable("ActionEmptyList", focused && notEmpty);
    enable("ActionBtnEmptyList", notEmpty);
    enable("ActionNormalise", focused && notEmpty);
    for (const char *name :
        {"ActionResetNormalize", "ActionAnalyseGain", "ActionReplayGainTrack", "ActionReplayGainAlbum"})
        enable(name, focused && notEmpty);
    enable("ActionBtnCutter", OneSelected());
    enable("ActionCutter", focused && OneSelected());
    enable("ActionBtnExportAll", notEmpty);
    enable("ActionBtnExportSelected", SomeSelected());
    for (int rating = 1; rating <= 6; ++rating)
        Action(QStringLiteral("ActionAssess%1").arg(rating))->setEnabled(focused && OneSelected());
}

// ---------------------------------------------------------------------------
// Status panels

void TStringPlayList::ScheduleStatus()
{
    // A list that loads thousands of songs changes thousands of times; the
    // totals are counted once when it is done.
    if (m_statusPending)
        return;
    m_statusPending = true;
    // A zero timer runs UpdateStatus once control is back in the event loop. m_statusPending keeps
    // further requests from queuing further calls.
    QTimer::singleShot(0, this, &TStringPlayList::UpdateStatus);
}

QString TStringPlayList::TitlesText() const { return LanguageFormat("TXT_TitleCount", m_playlist->Count()); }

QString TStringPlayList::DurationText() const
{
    // For 90061 seconds: 90061/3600 = 25, 90061/60%60 = 1 and 90061%60 = 1, giving 25:01:01.
    const qint64 seconds = DaysToWholeSeconds(m_playlist->TotalDuration());
    // Lists of a day and more still tell their length.
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return LanguageFormat("TXT_Duration", time);
}

QString TStringPlayList::SizeText() const
{
    // Bytes to mebibytes: 3145728 bytes give 3.0.
    return LanguageFormat("TXT_SizeMB", double(m_playlist->TotalFileLength()) / 1024.0 / 1024.0);
}

void TStringPlayList::UpdateStatus()
{
    // The flag is cleared first, so a change made during the callbacks below schedules a fresh
    // update.
    m_statusPending = false;
    // The panel texts are skipped while the panel is hidden; the actions and the owner's callback
    // run every time.
    if (!m_panelInfo->isHidden()) {
        m_statusTitles->setText(TitlesText());
        m_statusDuration->setText(DurationText());
        m_statusSize->setText(SizeText());
    }
    UpdateActions();
    // The owner's OnListChange hears of changes once they have settled, not of each single one.
    if (OnListChange)
        OnListChange(this);
}

// ---------------------------------------------------------------------------
// Loading and emptying

void TStringPlayList::LoadList(const QString &fileName)
{
    // The name stops at the first dot, so "Rock.old.m3u" gives "Rock".
    const QString name = NameOfList(fileName);
    // The wait message appears only when asked for and only when a file is named.
    const bool message = ShowLoadMessage && !fileName.isEmpty();
    if (message) {
        MessageWnd().Show(m_owner ? m_owner : this,
            LanguageText("MSG_LoadPlaylist") + QStringLiteral("\n\"") + name + QStringLiteral("\"\n")
                + LanguageText("MSG_Wait"));
    }
    m_playlist->SetFileName(fileName);
    // Any rows the list added while taking the new file name are told to the view now, instead of
    // on the next event-loop turn.
    m_model->Flush();
    SetListName(name.isEmpty() ? LanguageText("TXT_EmptyPlayList") : name);
    if (message)
        MessageWnd().Hide();
    ScheduleStatus();
}

void TStringPlayList::EmptyList(bool ask)
{
    // The list box is hidden while the list empties and is shown again on every way out, the early
    // returns included.
    m_list->hide();
    const auto showAgain = qScopeGuard([this] { m_list->show(); });
    // Only a changed, non-empty list asks; Cancel leaves everything as it was.
    if (ask && m_playlist->Modified && m_playlist->Count() > 0) {
        const int answer = MsgYesNoCancel(LanguageFormat("MSG_PlayListDoSaveChanged", ListName()));
        if (answer == QMessageBox::Cancel)
            return;
        // Yes means the changes are kept: written to the list's file, and
        // when there is none or it cannot be written, the songs stay.
        if (answer == QMessageBox::Yes) {
            if (m_playlist->FileName().isEmpty() || !m_playlist->SaveToFile(m_playlist->FileName())) {
                MsgError(LanguageFormat("MSG_PlayListSaveFailed", ListName()));
                return;
            }
        }
    }
    // LoadList with no name drops the file name and shows the empty list's caption. UpdateStatus
    // then refreshes at once instead of waiting for the timer.
    m_playlist->Clear();
    LoadList(QString());
    UpdateStatus();
}

QString TStringPlayList::ListName() const { return m_listName; }

void TStringPlayList::SetListName(const QString &text)
{
    m_listName = text;
    m_caption->setText(text);
}

QString TStringPlayList::FileName() const { return m_playlist->FileName(); }

void TStringPlayList::Translate()
{
    // Only captions and hints are read from the language file, and only when settings exist and
    // the file is there.
    if (HasSettings()) {
        const QString file = Settings().LanguageFolder() + QStringLiteral("StringPlayList.XML");
        if (QFileInfo::exists(file))
            ApplyLanguageFile(this, file, {QStringLiteral("Caption"), QStringLiteral("Hint")}, {});
    }
    m_model->SetHintFormat(SongHintFormat());
    m_filterEdit->setPlaceholderText(LanguageText("TXT_FilterHint"));
    // An unnamed, empty list gets its caption in the new language; a named list keeps its file's
    // name.
    if (m_playlist->FileName().isEmpty() && m_playlist->Count() == 0)
        SetListName(LanguageText("TXT_EmptyPlayList"));
    ScheduleStatus();
}

// ---------------------------------------------------------------------------
// Selection

void TStringPlayList::WireSelection()
{
    // Each change of the list box's model replaces its selection model, so SetFilterText makes
    // these connections again.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TStringPlayList::UpdateActions);
    // Moving the current line also makes it the list's current entry.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &TStringPlayList::ClickedLine);
}

// The filter is in use exactly when it is the list box's model.
bool TStringPlayList::Filtered() const { return m_list->model() == m_filter; }

QAbstractItemModel *TStringPlayList::Lines() const { return m_list->model(); }

// Converts a list line to the row the list box shows. Under a filter, a hidden line gives an
// invalid index, which callers take to mean "not shown".
QModelIndex TStringPlayList::ViewIndex(int line) const
{
    return Filtered() ? m_filter->mapFromSource(m_model->index(line)) : m_model->index(line);
}

// The reverse conversion: a view row to its list line, or -1 for no row.
int TStringPlayList::LineOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    return Filtered() ? m_filter->mapToSource(index).row() : index.row();
}

int TStringPlayList::CurrentLine() const { return LineOf(m_list->currentIndex()); }

void TStringPlayList::SetCurrentLine(int line)
{
    // Pending rows are told first; otherwise a line that was just added would have no index yet.
    m_model->Flush();
    const QModelIndex index = ViewIndex(line);
    // A line that is hidden or out of range changes nothing, not even the list's entry.
    if (!index.isValid())
        return;
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
    m_playlist->SelectEntry(line);
}

QList<int> TStringPlayList::SelectedLines() const
{
    QList<int> lines;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        lines << LineOf(index);
    // Sorted ascending, whatever order the selection model gives. RemoveSongs walks the result
    // from the end.
    std::sort(lines.begin(), lines.end());
    return lines;
}

void TStringPlayList::SelectLines(const QList<int> &lines)
{
    m_model->Flush();
    QItemSelection selection;
    QModelIndex first;
    for (int line : lines) {
        const QModelIndex index = ViewIndex(line);
        if (!index.isValid())
            continue; // filtered out
        selection.select(index, index);
        if (!first.isValid())
            first = index;
    }
    // ClearAndSelect with an empty selection clears it, so if all the lines are hidden, nothing
    // stays selected.
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first.isValid())
        m_list->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

void TStringPlayList::SelectNext()
{
    m_model->Flush();
    const QModelIndex current = m_list->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    // Moves one row down and stops at the last row. With no current row, it starts at row 0; in an
    // empty view, min(0, -1) gives -1 and nothing happens.
    const int next = qMin(row + 1, Lines()->rowCount() - 1);
    if (next < 0)
        return;
    // Only the old current row is deselected; other selected rows stay selected.
    if (current.isValid())
        m_list->selectionModel()->select(current, QItemSelectionModel::Deselect);
    m_list->selectionModel()->setCurrentIndex(Lines()->index(next, 0), QItemSelectionModel::Select);
    m_playlist->SelectEntry(LineOf(Lines()->index(next, 0)));
}

void TStringPlayList::ClickedLine()
{
    const int line = CurrentLine();
    // A view with no current line leaves the list's current entry as it was.
    if (line >= 0)
        m_playlist->SelectEntry(line);
}

void TStringPlayList::FocusList() { m_list->setFocus(); }

// ---------------------------------------------------------------------------
// Filter

void TStringPlayList::BuildFilter()
{
    m_filterEdit->setObjectName(QStringLiteral("EditFilter"));
    m_filterEdit->setClearButtonEnabled(true);
    // Reached by Ctrl+F or a click; it does not take the focus from the
    // list when a window opens.
    m_filterEdit->setFocusPolicy(Qt::ClickFocus);
    m_filterEdit->installEventFilter(this);
    // Typing is not held up by a long list: the lines are narrowed once the
    // member pauses.
    m_filterTimer.setSingleShot(true);
    m_filterTimer.setInterval(FilterDelayMs);
    connect(&m_filterTimer, &QTimer::timeout, this, [this] { SetFilterText(m_filterEdit->text()); });
    connect(m_filterEdit, &QLineEdit::textEdited, this, [this] { m_filterTimer.start(); });
    connect(m_filterEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            SetFilterText(QString()); // the clear button acts at once
    });
    // The platform's Find key reaches the filter line despite its click-only focus policy.
    QAction *find = MakeAction("ActionFilter", QStringLiteral("Filtern"), QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_filterEdit->setFocus();
        m_filterEdit->selectAll();
    });
}

QString TStringPlayList::FilterText() const { return m_filter->Text(); }

void TStringPlayList::SetFilterText(const QString &text)
{
    // A call from elsewhere overrides any typing still waiting on the timer.
    m_filterTimer.stop();
    // The edit is updated only when its text differs. Clearing it emits textChanged, whose handler
    // calls this method once more, and the comparison stops it from going further.
    if (m_filterEdit->text() != text)
        m_filterEdit->setText(text);
    m_model->Flush();
    // The current line and the selection are taken as list lines before the filter changes, so
    // they survive the change of model.
    const int line = CurrentLine();
    const QList<int> selected = SelectedLines();
    m_filter->SetText(text);
    // The filter model stands between list and list box only while it
    // hides lines: following every change of a long list costs it far more
    // than the list box.
    QAbstractItemModel *wanted = m_filter->Active() ? static_cast<QAbstractItemModel *>(m_filter) : m_model;
    if (Lines() != wanted) {
        // setModel does not delete the old selection model, so it is freed here after the swap and
        // the new one is wired.
        QItemSelectionModel *old = m_list->selectionModel();
        m_filter->setSourceModel(m_filter->Active() ? m_model : nullptr);
        m_list->setModel(wanted);
        delete old;
        WireSelection();
    }
    // Only lines that were selected and are still shown stay selected.
    SelectLines(selected);
    // The song the member was on stays in view when it passes.
    const QModelIndex index = ViewIndex(line);
    if (index.isValid()) {
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        m_list->scrollTo(index);
    }
    UpdateActions();
}

void TStringPlayList::SetFilterVisible(bool visible) { m_filterEdit->setVisible(visible); }

// ---------------------------------------------------------------------------
// Dragging, dropping and hints

bool TStringPlayList::eventFilter(QObject *watched, QEvent *event)
{
    // Focus moving in or out of the list box changes which menu commands are enabled.
    if (watched == m_list && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        UpdateActions();
    if (watched == m_filterEdit && event->type() == QEvent::KeyPress)
        return FilterKey(static_cast<QKeyEvent *>(event));
    // Everything handled below concerns only the list box's viewport.
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    // Each enter and each move is answered, so the cursor shows at every point whether a drop
    // would be taken.
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        songdrag::Answer(drag, AcceptsDrop(drag->mimeData()));
        return true;
    }
    case QEvent::Drop: {
        // The lines are moved or added here; the list box must not take
        // anything away.
        auto *drop = static_cast<QDropEvent *>(event);
        if (!songdrag::Answer(drop, AcceptsDrop(drop->mimeData())))
            return true;
        // Songs from this view's own model are moved to the line under the point; anything else
        // accepted is files from outside.
        if (songdrag::CameFrom(drop->mimeData(), m_model))
            DropOn(DropTarget(drop->position().toPoint()));
        else
            AddFiles(songdrag::LocalFiles(drop->mimeData()));
        return true;
    }
    case QEvent::MouseMove: NoteMouseMove(static_cast<QMouseEvent *>(event)->position().toPoint()); break;
    // Leaving the viewport forgets the hovered line, so a delayed hint no longer matches and stays
    // hidden.
    case QEvent::Leave: m_hoveredLine = -1; break;
    case QEvent::ToolTip: return ShowHint(static_cast<QHelpEvent *>(event));
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TStringPlayList::FilterKey(QKeyEvent *key)
{
    // Escape clears a filter; with an empty filter, the key passes on.
    if (key->key() == Qt::Key_Escape && !m_filterEdit->text().isEmpty()) {
        SetFilterText(QString());
        return true;
    }
    // Down and Enter apply the text at once, without waiting for the pause, and move the focus to
    // the list, making the first line current when none is.
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        SetFilterText(m_filterEdit->text());
        if (!m_list->currentIndex().isValid() && Lines()->rowCount() > 0)
            m_list->selectionModel()->setCurrentIndex(Lines()->index(0, 0), QItemSelectionModel::ClearAndSelect);
        FocusList();
        return true;
    }
    return false;
}

// Songs of this view move within it (not while a filter hides lines: where
// they would land is not to be seen); files and folders from the desktop
// are added to a list that may be changed.
bool TStringPlayList::AcceptsDrop(const QMimeData *data) const
{
    if (!AllowDragMove)
        return false;
    if (songdrag::Holds(data, songdrag::SongsType) && songdrag::CameFrom(data, m_model))
        return !Filtered();
    if (songdrag::Holds(data, songdrag::SongsType) || songdrag::Holds(data, songdrag::PlaylistType))
        return false; // songs of another list go through its own commands
    // Anything else is taken only when it holds at least one local file or folder.
    return !songdrag::LocalFiles(data).isEmpty();
}

int TStringPlayList::DropTarget(const QPoint &point) const
{
    int target = LineOf(m_list->indexAt(point));
    // Below the last line means after it.
    const int last = m_playlist->Count() - 1;
    if (target < 0 && last >= 0 && point.y() > m_list->visualRect(ViewIndex(last)).bottom())
        target = last;
    return target;
}

bool TStringPlayList::DropOn(int target)
{
    m_model->Flush();
    if (!AllowDragMove || Filtered() || m_playlist->Count() < 2 || !SomeSelected())
        return false;
    // One flag per list line, true for each selected line. DropSelectedEntries returns the line
    // made current afterwards, or a negative value when nothing moved.
    QList<bool> selected(m_playlist->Count(), false);
    for (int line : SelectedLines())
        selected[line] = true;
    const int first = DropSelectedEntries(*m_playlist, selected, target);
    // A drop that moved nothing leaves the selection as it was.
    if (first < 0)
        return false;
    // Flushed again because the move changes rows before the new current index is looked up.
    m_model->Flush();
    m_list->selectionModel()->setCurrentIndex(ViewIndex(first), QItemSelectionModel::ClearAndSelect);
    FocusList();
    ClickedLine();
    // The immediate update also calls the owner's OnListChange.
    UpdateStatus();
    return true;
}

int TStringPlayList::AddFiles(const QStringList &filesAndFolders)
{
    TMessageWnd &wait = MessageWnd();
    wait.ShowCancel = true;
    // Show reports whether the message appeared; only a message that appeared can be cancelled.
    const bool shown = wait.Show(m_owner ? m_owner : this, LanguageText("MSG_ReadDir"));
    // The first pass turns folders into song paths. The callback keeps events running and ends the
    // reading when the member cancels the wait message.
    SongFolderReader reader([&wait, shown] {
        QCoreApplication::processEvents();
        return shown && wait.Cancelled();
    });
    const QStringList songs = reader.SongsOf(filesAndFolders);
    if (shown)
        wait.Hide();
    if (songs.isEmpty())
        return 0;

    wait.ShowGauge = true;
    wait.ShowCancel = true;
    wait.SetMax(int(songs.size()) - 1);
    const bool gauge = wait.Show(m_owner ? m_owner : this, LanguageText("MSG_AddFiles2"));
    int added = 0, last = -1;
    for (int i = 0; i < songs.size(); ++i) {
        if (gauge) {
            wait.SetPosition(i + 1); // lets the events run
            if (wait.Cancelled())
                break; // the songs added so far stay
        }
        // AddFile returns the new line, or a negative value when the song was not added. Only
        // added songs are counted, and the last one added becomes current.
        const int index = m_playlist->AddFile(songs.at(i));
        if (index >= 0) {
            ++added;
            last = index;
        }
    }
    if (gauge)
        wait.Hide();
    if (last >= 0) {
        SetCurrentLine(last);
        FocusList();
    }
    UpdateStatus();
    return added;
}

// The hint of a line waits a second after the mouse moved, also when a
// hint is showing already, so that moving along the list does not flicker
// one hint after the other.
void TStringPlayList::NoteMouseMove(const QPoint &point)
{
    // Every move re-arms the delay that ShowHint uses for the next hint.
    m_hintDelay = HintDelayMs;
    const int line = LineOf(m_list->indexAt(point));
    if (line != m_hoveredLine) {
        m_hoveredLine = line;
        m_hintTimer.stop();
        // A hint for another line is hidden at once. m_hintReshow makes the next tooltip event
        // wait the delay instead of showing straight away.
        if (QToolTip::isVisible()) {
            QToolTip::hideText();
            m_hintReshow = true;
        }
    }
}

QString TStringPlayList::HintOf(int line) const
{
    // There is no hint when hints are switched off or when the line is not a list line, -1
    // included.
    if (!m_showInfo || line < 0 || line >= m_playlist->Count())
        return QString();
    // The text is the model's tooltip for that line.
    return m_model->data(m_model->index(line), Qt::ToolTipRole).toString();
}

void TStringPlayList::ShowDelayedHint()
{
    // Runs when the hint timer ends. It looks up the line under the mouse now and shows its hint
    // only when the mouse is still on the line the timer was started for.
    const QPoint point = m_list->viewport()->mapFromGlobal(QCursor::pos());
    const int line = LineOf(m_list->indexAt(point));
    const QString hint = HintOf(line);
    if (!hint.isEmpty() && line == m_hoveredLine)
        QToolTip::showText(QCursor::pos(), hint, m_list->viewport(), m_list->visualRect(ViewIndex(line)));
}

// Hints of the list are the view's alone: nothing else shows them.
bool TStringPlayList::ShowHint(QHelpEvent *help)
{
    const int line = LineOf(m_list->indexAt(help->pos()));
    m_hoveredLine = line;
    const QString hint = HintOf(line);
    // An empty hint also hides any hint still showing.
    if (hint.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Right after another line's hint, the next one waits the delay that
    // the last mouse move set; the delay is used up by this hint.
    const int delay = m_hintDelay;
    m_hintDelay = 0;
    const bool reshow = m_hintReshow || QToolTip::isVisible();
    m_hintReshow = false;
    // Suppose the mouse moved onto a new line while a hint showed: delay is HintDelayMs, so the
    // timer starts instead. A tooltip event with no mouse move since the last one finds delay 0
    // and shows at once.
    if (reshow && delay > 0) {
        QToolTip::hideText();
        m_hintTimer.start(delay);
        return true;
    }
    // The hint stays while the mouse is inside the line's rectangle.
    QToolTip::showText(help->globalPos(), hint, m_list->viewport(), m_list->visualRect(ViewIndex(line)));
    return true;
}

// ---------------------------------------------------------------------------
// Commands

QString TStringPlayList::CurrentTitle()
{
    // The view's current line is made the list's entry first, so Title reads that song.
    ClickedLine();
    return m_playlist->Title();
}

void TStringPlayList::RemoveSongs(bool deleteFiles)
{
    const QList<int> lines = SelectedLines();
    if (lines.isEmpty())
        return;
    const QString title = CurrentTitle();
    bool yes;
    // Deleting files asks with a Cancel choice; removing songs from the list asks for a plain
    // confirmation. A single line is named by its title in the question.
    if (lines.size() != 1) {
        yes = deleteFiles ? MsgConfirmCancel(LanguageText("MSG_DeletePoolEntryMulti1") + QLatin1Char('\n')
                  + LanguageText("MSG_DeletePoolEntryMulti2"))
                          : MsgConfirm(LanguageText("MSG_RemoveMP3FileMulti"));
    } else {
        yes = deleteFiles ? MsgConfirmCancel(FormatMessage(LanguageText("MSG_DeletePoolEntrySingle1")
                      + QLatin1Char('\n') + LanguageText("MSG_DeletePoolEntrySingle2"),
                  {title}))
                          : MsgConfirm(LanguageFormat("MSG_RemoveMP3FileSingle", title));
    }
    if (!yes)
        return;

    TMessageWnd &progress = MessageWnd();
    // Progress is shown only when files are deleted and ShowDeleteProgress is set.
    const bool showProgress = deleteFiles && ShowDeleteProgress;
    const int maximum = m_playlist->Count() - 1;
    if (showProgress) {
        progress.ShowGauge = true;
        progress.ShowCancel = true;
        progress.SetMax(maximum);
        progress.Show(m_owner ? m_owner : this, LanguageText("TXT_DeleteMp3FromPool"));
    }
    int last = -1;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (showProgress) {
            progress.SetPosition(maximum - *line);
            QCoreApplication::processEvents();
            // Cancelling stops before the next line; the lines already removed stay removed.
            if (progress.Cancelled())
                break;
        }
        // SelectEntry makes the line the list's current entry and returns it; a null result skips
        // the line.
        const TPlayListType *entry = m_playlist->SelectEntry(*line);
        if (!entry)
            continue;
        if (deleteFiles)
            QFile::remove(entry->Path + entry->FileName); // the entry goes even when the file stays
        m_playlist->Delete(*line);
        last = *line;
    }
    if (showProgress)
        progress.Hide();

    const int current = qMin(last, m_playlist->Count() - 1);
    if (current >= 0)
        SetCurrentLine(current);
    FocusList();
    UpdateStatus();
}

// The member cuts the song in the external cutter; the view waits, then
// reads the file's length again.
void TStringPlayList::RunCutter()
{
    ClickedLine();
    // Nothing happens without a current entry or without settings.
    if (!m_playlist->Current() || !HasSettings())
        return;
    // Without the cutter, the member may install it. The program is looked for again, and the sets
    // are reapplied so the cutter button can appear.
    if (!Settings().CutterExists()) {
        if (!MsgConfirm(LanguageText("MSG_NoMP3Cut")))
            return;
        if (InstallCutterCommand)
            InstallCutterCommand(*this);
        else
            MsgInfo(LanguageText("MSG_InstallMP3Cut"));
        Settings().Reprobe();
        ApplySets();
        if (!Settings().CutterExists())
            return;
    }
    // The view is disabled while the cutter runs and enabled again after the song's audio data has
    // been read anew.
    setEnabled(false);
    RunProgram(
        QuoteForCommandLine(Settings().CutterFile()) + QLatin1Char(' ') + QuoteForCommandLine(m_playlist->FullPath()),
        false, true);
    m_playlist->RefreshAudioInfo();
    m_playlist->SetDuration(m_playlist->Duration());
    setEnabled(true);
    m_list->viewport()->update();
    FocusList();
}

bool TStringPlayList::WriteEntryTags() { return TagEdit::WriteEntryTags(*m_playlist); }

void TStringPlayList::Rate(int rating)
{
    ClickedLine();
    // A rating equal to the stored one is not written again.
    if (m_playlist->Current() && m_playlist->Rating() != rating)
        m_playlist->SetRating(rating);
}

void TStringPlayList::MarkAll(bool invert)
{
    // Restoring the current index below can scroll the view, so the old scroll position is put
    // back afterwards.
    const int top = m_list->verticalScrollBar()->value();
    m_model->Flush();
    const QModelIndex current = m_list->currentIndex();
    // Only the lines the filter shows: hidden songs are not acted on unseen.
    QItemSelection all(Lines()->index(0, 0), Lines()->index(Lines()->rowCount() - 1, 0));
    // Toggle inverts every shown line; Select adds all of them.
    m_list->selectionModel()->select(all, invert ? QItemSelectionModel::Toggle : QItemSelectionModel::Select);
    // The current line stays where it was; NoUpdate leaves the new selection alone.
    m_list->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    m_list->verticalScrollBar()->setValue(top);
    FocusList();
}

void TStringPlayList::SortBy(int key)
{
    // -2 shuffles and leaves the key and the order as they were.
    if (key == -2) {
        m_playlist->Shuffle();
        UpdateStatus();
        return;
    }
    // 0 calls Sort(-1), makes 0 the key and goes through OrderStep with ascending order. OrderStep
    // sorts by key 0 and checks SortAsc.
    if (key == 0) {
        m_playlist->Sort(-1);
        SortKey = 0;
        OrderStep(0);
        return;
    }
    // Any other key keeps the order currently in force.
    SortKey = key;
    OrderStep(SortOrder);
}

void TStringPlayList::OrderStep(int order)
{
    // The direction is set on the list before Sort. The radio check follows even when the call
    // came from SortBy, so the menu shows the order in force.
    if (order == 1)
        m_playlist->SetDescending();
    else
        m_playlist->SetAscending();
    Action(order == 1 ? QStringLiteral("SortDesc") : QStringLiteral("SortAsc"))->setChecked(true);
    m_playlist->Sort(SortKey);
    SortOrder = order;
    UpdateStatus();
}

} // namespace wc
