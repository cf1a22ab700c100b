/*
 * Builds the portable-player sync window around m_sync, which holds the device, its playlists and
 * the song set; the widgets only show its state and pass the member's edits to it. The constructor
 * builds the song view, then the fields, the device's playlists (through SyncPlaylistModel) and
 * the buttons; the caller then sets the library songs and the device. On the first show the device
 * is read through a queued call. ReadDevice, TickList, RemoveOrRestore and EmptyDevice change
 * m_sync, after which ShowSongs copies its songs into the view and refreshes the totals and the
 * actions. OK runs Synchronize, and the window stays open.
 */
#include "gui/export/FormDialogExportSync.h"

#include "config/SystemHelpers.h"
#include "export/SyncPlaylistModel.h"
#include "gui/base/LanguageTexts.h"
#include "gui/base/Mnemonics.h"
#include "gui/base/QSMsg.h"
#include "gui/export/ExportWaitWindow.h"
#include "gui/library/StringPlayList.h"
#include "library/PlayList.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace wc {

namespace {

// Of the view's commands the sync offers marking all lines, inverting the
// marks and the song hint in the menu, and emptying the player and the
// preview as buttons.
constexpr quint32 kMenuSet = (1u << TStringPlayList::mbMark) | (1u << TStringPlayList::mbShowHint);
// Each bit, shifted by the view's button index, picks one button; the menu set above picks its
// commands the same way.
constexpr quint16 kButtonSet = (1u << TStringPlayList::bbEmptyList) | (1u << TStringPlayList::bbPlayer);
// The same display format the hub sets on its own view.
constexpr int kLongLines = 4;

// Binary megabytes: 1048576 bytes give 1.0, and 5242880 give 5.0.
double Megabytes(qint64 bytes) { return double(bytes) / 1024.0 / 1024.0; }

// Lists found on the player are drawn bold.
class BoldOnDevice : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the font changes: the bold is added after the base has filled the option, and a row
    // whose OnDeviceRole is false or missing keeps the normal font.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(SyncPlaylistModel::OnDeviceRole).toBool())
            option->font.setBold(true);
    }
};

QLabel *FieldLabel(const char *name, const QString &text, QWidget *buddy)
{
    // Parented to the buddy's parent so the label and the field share a widget; the buddy must
    // already have a parent.
    auto *label = new QLabel(text, buddy->parentWidget());
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}

QLabel *InfoLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

// m_listModel is built from m_sync in the initialiser list, which relies on m_sync being declared
// before m_listModel.
TFormDialogExportSync::TFormDialogExportSync(QWidget *parent)
    : TFormDialogOkCancel(parent, QStringLiteral("FormDialogExportSync"))
    , m_listModel(new SyncPlaylistModel(m_sync, this))
{
    setWindowTitle(QStringLiteral("mit MP3-Player synchronisieren"));
    // A default name until a device is read; ShowDeviceFields below puts it into the name field.
    m_sync.SetDeviceName(LanguageText("TXT_NewDeviceName"));
    // BuildView comes first because BuildControls places m_view into the layout and the tab order.
    BuildView();
    BuildControls();
    // A tick clicked in the playlist list goes to TickList, which asks before anything changes.
    connect(m_listModel, &SyncPlaylistModel::tickRequested, this, &TFormDialogExportSync::TickList);
    resize(820, 620);
    FinishCreate();
    // With no device set yet, the fields, the totals and the actions show m_sync's starting state.
    ShowDeviceFields();
    UpdateTotals();
    UpdateActions();
}

TFormDialogExportSync::~TFormDialogExportSync() = default;

QAction *TFormDialogExportSync::MakeAction(
    const char *name, const QString &caption, const QString &hint, const QKeySequence &key)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setShortcut(key);
    // As window shortcuts, Delete and Ctrl+Delete work anywhere in this window, not only inside
    // the song list.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
}

void TFormDialogExportSync::BuildControls()
{
    QWidget *client = ClientPanel();
    m_name = new QLineEdit(client);
    m_name->setObjectName(QStringLiteral("EditName"));
    m_drive = new QLineEdit(client);
    m_drive->setObjectName(QStringLiteral("EditDrive"));
    // Read-only: the drive and the last sync are only ever written from m_sync.
    m_drive->setReadOnly(true);
    m_lastSync = new QLineEdit(client);
    m_lastSync->setObjectName(QStringLiteral("EditLastSync"));
    m_lastSync->setReadOnly(true);
    m_lists = new QListView(client);
    m_lists->setObjectName(QStringLiteral("CheckListBoxPlaylists"));
    m_lists->setModel(m_listModel);
    m_lists->setItemDelegate(new BoldOnDevice(m_lists));
    // No editing in place; ticking is the only change a row offers, and it goes through
    // tickRequested.
    m_lists->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *listsCaption = new QLabel(QStringLiteral("vorhandene Abspiel-Listen"), client);
    listsCaption->setObjectName(QStringLiteral("LabelPlaylists"));
    listsCaption->setBuddy(m_lists);
    m_withPaths = new QCheckBox(QStringLiteral("Verzeichnisse anlegen"), client);
    m_withPaths->setObjectName(QStringLiteral("CheckBoxWithPathes"));
    m_withPaths->setToolTip(QStringLiteral("auf Player Verzeichnisse mit Abspiel-Listennamen anlegen"));
    m_numbers = new QCheckBox(QStringLiteral("Nummerierung"), client);
    m_numbers->setObjectName(QStringLiteral("CheckBoxNumbers"));
    m_numbers->setToolTip(QStringLiteral("Nummerierung der Titel (0001-9999) für Sortierung"));

    QAction *sync
        = MakeAction("ActionSync", QStringLiteral("Sync"), QStringLiteral("mit MP3-Player synchronisieren"), {});
    QAction *refresh = MakeAction(
        "ActionRefreshDevice", QStringLiteral("Player"), QStringLiteral("Playlisten vom Player neu einlesen"), {});
    QAction *remove = MakeAction(
        "ActionRemove", QStringLiteral("Entfernen"), QStringLiteral("markierte Titel entfernen"), Qt::Key_Delete);
    QAction *add = MakeAction("ActionAdd", QStringLiteral("Hinzu"), QStringLiteral("markierte Titel wieder hinzufügen"),
        QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(sync, &QAction::triggered, this, &TFormDialogExportSync::Synchronize);
    connect(refresh, &QAction::triggered, this, &TFormDialogExportSync::RefreshDevice);
    connect(remove, &QAction::triggered, this, [this] { RemoveOrRestore(true); });
    connect(add, &QAction::triggered, this, [this] { RemoveOrRestore(false); });

    // The OK button of the base is the sync; the window stays open after it.
    ButtonOk()->setObjectName(QStringLiteral("BitBtnOk"));
    disconnect(ButtonOk(), &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonOk(), &QPushButton::clicked, sync, &QAction::trigger);
    ButtonBack()->setObjectName(QStringLiteral("BitBtnCancel"));
    ButtonBack()->setText(QStringLiteral("Abbruch"));
    ButtonBack()->setToolTip(QStringLiteral("ohne Sync beenden"));
    // Each button mirrors its action's enabled state, so when UpdateActions disables Remove, its
    // button greys out too.
    const auto button = [client](const char *name, QAction *action) {
        auto *made = new QPushButton(action->text(), client);
        made->setObjectName(QString::fromLatin1(name));
        made->setToolTip(action->toolTip());
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, made, &QWidget::setEnabled);
        return made;
    };
    QPushButton *refreshButton = button("ButtonRefresh", refresh);
    QPushButton *removeButton = button("ButtonRemove", remove);
    QPushButton *addButton = button("ButtonAdd", add);

    m_deviceSize = InfoLabel("LabelDeviceSize", client);
    m_usedSize = InfoLabel("LabelUsedSize", client);
    m_freeSize = InfoLabel("LabelFreeSize", client);
    m_gauge = new QProgressBar(client);
    m_gauge->setObjectName(QStringLiteral("GaugeDiskSize"));
    m_gauge->setRange(0, 100); // percent: player sizes do not fit the bar's int
    m_titleCount = InfoLabel("LabelTitleCount", client);
    m_duration = InfoLabel("LabelDuration", client);
    m_size = InfoLabel("LabelSize", client);
    m_fits = InfoLabel("ImageFits", client);

    // Typing goes straight into m_sync and the view's caption; ShowDeviceFields blocks this signal
    // while it writes the field, so a device read is not echoed back.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &name) {
        m_sync.SetDeviceName(name);
        ShowCaption();
    });
    // The ticks go straight into m_sync; the shown song list is not rebuilt for them.
    connect(m_withPaths, &QCheckBox::toggled, this, [this](bool on) { m_sync.SetCreatePaths(on); });
    connect(m_numbers, &QCheckBox::toggled, this, [this](bool on) { m_sync.SetNumbers(on); });

    auto *fields = new QGridLayout;
    fields->addWidget(FieldLabel("LabelName", QStringLiteral("Name "), m_name), 0, 0);
    fields->addWidget(m_name, 0, 1);
    fields->addWidget(FieldLabel("LabelDrive", QStringLiteral("Laufwerk"), m_drive), 1, 0);
    fields->addWidget(m_drive, 1, 1);
    fields->addWidget(FieldLabel("LabelLastSync", QStringLiteral("Letzmalig am"), m_lastSync), 2, 0);
    fields->addWidget(m_lastSync, 2, 1);
    fields->addWidget(m_withPaths, 3, 1);
    fields->addWidget(m_numbers, 4, 1);
    fields->setColumnStretch(1, 1);
    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(listsCaption);
    left->addWidget(m_lists, 1);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(refreshButton);
    listButtons->addWidget(removeButton);
    listButtons->addWidget(addButton);
    left->addLayout(listButtons);
    left->addWidget(m_deviceSize);
    left->addWidget(m_gauge);
    left->addWidget(m_usedSize);
    left->addWidget(m_freeSize);

    auto *totals = new QHBoxLayout;
    totals->addWidget(m_titleCount);
    totals->addWidget(m_duration, 1);
    totals->addWidget(m_size, 1);
    totals->addWidget(m_fits);
    auto *right = new QVBoxLayout;
    right->addWidget(m_view, 1);
    right->addLayout(totals);
    auto *layout = new QHBoxLayout(client);
    // The fields and the playlists take two parts of the width, the songs three.
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);

    setTabOrder(m_name, m_withPaths);
    setTabOrder(m_withPaths, m_numbers);
    setTabOrder(m_numbers, m_lists);
    // From the playlists the tab moves into the song list, then to the list buttons.
    setTabOrder(m_lists, m_view->ListBox());
    setTabOrder(m_view->ListBox(), refreshButton);
    setTabOrder(refreshButton, removeButton);
    setTabOrder(removeButton, addButton);
}

void TFormDialogExportSync::BuildView()
{
    m_view = new TStringPlayList(ClientPanel());
    m_view->Init(this);
    m_view->ShowLoadMessage = false;
    // The view's lines are the sync's songs, line for line: no reordering,
    // no filter, and the totals are the sync's (below the view's own).
    m_view->AllowDragMove = false;
    m_view->SetFilterVisible(false);
    m_view->SetShowInfo(false);
    m_view->ListBox()->setCursor(Qt::PointingHandCursor);
    m_view->SetMenuSet(kMenuSet);
    m_view->SetButtonSet(kButtonSet);
    m_view->Playlist()->DisplayFormat = kLongLines;
    // Both kinds of duplicate are allowed so the view can hold every song of m_sync, line for
    // line, as the comment above requires.
    m_view->Playlist()->AllowDuplicatePaths = m_view->Playlist()->AllowDuplicateTitles = true;
    QAction *emptyButton = m_view->Action(QStringLiteral("ActionBtnEmptyList"));
    // Cuts the view's own emptying from its button; the button now goes to EmptyDevice, which asks
    // before emptying the player.
    disconnect(emptyButton, &QAction::triggered, m_view, nullptr);
    connect(emptyButton, &QAction::triggered, this, &TFormDialogExportSync::EmptyDevice);
    // Each change of selection re-checks whether Remove and Add may run on the selected lines.
    connect(m_view->ListBox()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &TFormDialogExportSync::UpdateActions);
}

QAction *TFormDialogExportSync::Action(const QString &name) const { return findChild<QAction *>(name); }

void TFormDialogExportSync::SetLibraryList(const TPlayList &songs, const QString &name)
{
    // The full paths, folder plus file name, are all that the sync takes from the library list.
    QStringList paths;
    for (int i = 0; i < songs.Count(); ++i)
        paths << songs.EntryAt(i)->Path + songs.EntryAt(i)->FileName;
    m_sync.SetLibraryList(name, paths);
}

bool TFormDialogExportSync::SetDevice(const QString &root)
{
    // A root the sync refuses leaves every field as it was, and the caller gets false.
    if (!m_sync.SetDevice(root))
        return false;
    m_drive->setText(m_sync.Root().Path());
    // Device size in megabytes, together with the root path the sync settled on.
    m_deviceSize->setText(LanguageFormat("TXT_DeviceSizeMB", m_sync.Root().Path(), Megabytes(m_sync.DeviceSize())));
    ShowDeviceFields();
    UpdateTotals();
    return true;
}

void TFormDialogExportSync::ShowCaption()
{
    // The view's caption names both the device and its root path, and follows every edit of the
    // name field.
    m_view->SetListName(LanguageFormat("TXT_Playlistname", m_sync.DeviceName(), m_sync.Root().Path()));
}

void TFormDialogExportSync::ShowDeviceFields()
{
    // The blockers keep these writes from firing the textChanged and toggled handlers, which would
    // write the same values back into m_sync; ShowCaption is therefore called directly below.
    const QSignalBlocker name(m_name);
    const QSignalBlocker paths(m_withPaths);
    const QSignalBlocker numbers(m_numbers);
    m_name->setText(m_sync.DeviceName());
    m_lastSync->setText(m_sync.LastSync());
    m_withPaths->setChecked(m_sync.CreatePaths());
    m_numbers->setChecked(m_sync.Numbers());
    ShowCaption();
}

void TFormDialogExportSync::ShowSongs(int line)
{
    // The view is rebuilt from m_sync's songs each time.
    TPlayList &shown = *m_view->Playlist();
    const TPlayList &songs = m_sync.Songs();
    {
        // Told to the view once, below, rather than song by song.
        const QSignalBlocker quiet(&shown);
        shown.Clear();
        // A full copy each time, so a line number in the view is also a song index in m_sync,
        // which RemoveOrRestore and TickList rely on.
        for (int i = 0; i < songs.Count(); ++i)
            shown.AddEntryCopy(songs.EntryAt(i));
    }
    emit shown.OnClear();
    emit shown.OnChange();
    if (shown.Count() > 0)
        m_view->SetCurrentLine(std::clamp(line, 0, shown.Count() - 1));
    UpdateTotals();
    UpdateActions();
}

void TFormDialogExportSync::ReadDevice(bool forceRescan)
{
    {
        // The wait window is closed before the fields are shown again.
        ExportWaitWindow wait(this, LanguageFormat("MSG_ReadDevice", m_sync.DeviceName()), false, true);
        m_sync.ReadDevice(forceRescan, wait.Progress());
    }
    ShowDeviceFields();
    // The cursor goes to the last song already on the player, before the
    // library's songs.
    int onDevice = 0;
    for (int i = 0; i < m_sync.Songs().Count(); ++i)
        onDevice += m_sync.Songs().EntryAt(i)->UserValue == int(SongOrigin::OnDevice);
    ShowSongs(onDevice - 1);
    // Warns straight after reading when the songs already do not fit.
    WarnWhenFull();
}

void TFormDialogExportSync::RefreshDevice()
{
    // A rescan the member asked for forces a full read; the first read on showing passes false.
    if (MsgConfirm(LanguageFormat("MSG_ReloadDevice", m_sync.DeviceName())))
        ReadDevice(true);
}

void TFormDialogExportSync::TickList(int row, bool ticked)
{
    // The row of the model is the row of m_sync's playlists, so the name for the question comes
    // from there.
    const QString name = m_sync.Lists().Name(row);
    if (!MsgConfirm(LanguageFormat(ticked ? "MSG_ReAddPlaylist" : "MSG_RemovePlaylist", name)))
        return; // the line keeps its tick: the model shows the sync's
    // Adding a list reads its songs under a wait window; removing one runs without it.
    if (ticked) {
        ExportWaitWindow wait(this, LanguageFormat("MSG_AddPlaylist", name), true, true);
        m_sync.TickList(row, true, wait.Progress());
    } else {
        m_sync.TickList(row, false);
    }
    // The view is rebuilt, and the cursor stays on the same line number, clamped to the new
    // length.
    ShowSongs(m_view->CurrentLine());
    // Only an added list can fill the player further, so only then is the warning given.
    if (ticked)
        WarnWhenFull();
}

void TFormDialogExportSync::RemoveOrRestore(bool remove)
{
    // The selected lines come first; with none selected, the cursor line alone is used; with
    // neither, nothing happens.
    QList<int> rows = m_view->SelectedLines();
    if (rows.isEmpty() && m_view->CurrentLine() >= 0)
        rows << m_view->CurrentLine();
    if (rows.isEmpty())
        return;
    if (remove) {
        // A single line names its song in the question; several lines get the general question.
        const TPlayListType *entry = m_sync.Songs().EntryAt(rows.size() == 1 ? rows.first() : m_view->CurrentLine());
        const QString question = rows.size() == 1 && entry ? LanguageFormat("MSG_RemoveMP3FileSingle", entry->Title)
                                                           : LanguageText("MSG_RemoveMP3FileMulti");
        if (!MsgConfirm(question))
            return;
        m_sync.RemoveSongs(rows);
    } else {
        m_sync.RestoreSongs(rows);
    }
    // The rebuilt view puts the cursor on the first handled line.
    ShowSongs(rows.first());
    // One line handled: on to the next, so the key can be pressed again.
    if (rows.size() == 1)
        m_view->SelectNext();
    // The focus returns to the song list so the keys act on it again.
    m_view->ListBox()->setFocus();
}

void TFormDialogExportSync::EmptyDevice()
{
    if (MsgConfirm(LanguageFormat("MSG_DoEmptyDevice", m_sync.DeviceName())))
        m_sync.EmptyDevice();
    // Runs even when the member says no, which only redraws the unchanged list.
    ShowSongs(m_view->CurrentLine());
}

void TFormDialogExportSync::Synchronize()
{
    {
        ExportWaitWindow wait(this, LanguageFormat("MSG_SyncDevice", m_sync.DeviceName()), true, true);
        // The wait window closes before the fields and any warning are shown.
        m_result = m_sync.Synchronize(wait.Progress());
    }
    // Set once Synchronize has run, whatever its result; the hub reads it through Synced to count
    // the export.
    m_synced = true;
    m_lastSync->setText(m_sync.LastSync());
    UpdateTotals();
    // A positive noRoom in the result gives the same warning as WarnWhenFull.
    if (m_result.noRoom > 0)
        MsgWarning(LanguageFormat("MSG_NotEnoughSize", m_sync.Root().Path()));
}

void TFormDialogExportSync::WarnWhenFull()
{
    // Judged from m_sync's totals, the same ones UpdateTotals shows.
    if (!m_sync.Totals().Fits())
        MsgWarning(LanguageFormat("MSG_NotEnoughSize", m_sync.Root().Path()));
}

void TFormDialogExportSync::UpdateTotals()
{
    // All the figures come from one snapshot of m_sync's totals; for the duration, 90000 seconds
    // (a day and an hour) shows 01:00:00.
    const SyncTotals totals = m_sync.Totals();
    m_titleCount->setText(LanguageFormat("TXT_TitleCount", totals.songs));
    // A day and more shows the hours of the day only.
    m_duration->setText(
        LanguageFormat("TXT_Duration", FormatSeconds(QStringLiteral("hh:nn:ss"), totals.seconds % 86400)));
    m_size->setText(LanguageFormat("TXT_SizeMB", Megabytes(totals.bytes)));
    // A check icon when the songs fit and a critical icon when they do not.
    const QStyle::StandardPixmap led = totals.Fits() ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical;
    m_fits->setPixmap(style()->standardIcon(led).pixmap(16, 16));
    // The same answer is kept as the dynamic property fits, readable by name.
    m_fits->setProperty("fits", totals.Fits());
    // Percent of the player used after the sync: 30 GB of a 60 GB player gives 50, and a device
    // size of 0 shows 0 without dividing.
    m_gauge->setValue(totals.deviceBytes > 0 ? int(totals.usedAfterSync * 100 / totals.deviceBytes) : 0);
    m_usedSize->setText(LanguageFormat("TXT_DeviceUsedMB", Megabytes(totals.usedAfterSync)));
    m_freeSize->setText(LanguageFormat("TXT_DeviceFreeMB", Megabytes(totals.freeAfterSync)));
}

void TFormDialogExportSync::UpdateActions()
{
    const QList<int> selected = m_view->SelectedLines();
    // Whether Remove and Add apply to the selected lines is decided by m_sync, not by the view.
    Action(QStringLiteral("ActionRemove"))->setEnabled(m_sync.CanRemove(selected));
    Action(QStringLiteral("ActionAdd"))->setEnabled(m_sync.CanRestore(selected));
}

// The player is read once the window is on the screen, so the member sees
// what is being read.
void TFormDialogExportSync::showEvent(QShowEvent *event)
{
    TFormDialogOkCancel::showEvent(event);
    // m_painted limits the read to the first show; showing the window again after hiding it does
    // not read the player again.
    if (m_painted)
        return;
    m_painted = true;
    // Queued so that ReadDevice runs after this event returns and the window has been drawn;
    // called directly, the read would block before anything shows.
    QMetaObject::invokeMethod(
        this, [this] { ReadDevice(false); }, Qt::QueuedConnection);
}

void TFormDialogExportSync::RefreshTexts()
{
    // The OK button takes the sync action's texts after a language change.
    ButtonOk()->setText(Action(QStringLiteral("ActionSync"))->text());
    ButtonOk()->setToolTip(Action(QStringLiteral("ActionSync"))->toolTip());
    m_view->Translate();
    ShowCaption();
    // The device size is written only once a device is set; before that its label stays empty.
    if (m_sync.Root().IsValid())
        m_deviceSize->setText(LanguageFormat("TXT_DeviceSizeMB", m_sync.Root().Path(), Megabytes(m_sync.DeviceSize())));
    UpdateTotals();
    // Runs last, after all the captions have their new texts.
    AssignMnemonics(this);
}

} // namespace wc
