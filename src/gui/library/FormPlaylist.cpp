/*
 * Manages playlist files in four folders, one notebook page each, with the song names of the
 * selected list in an embedded TStringPlayList. Choosing a name first saves the shown list if it
 * was modified (SaveShown), then loads the chosen file (LoadShown). Loading records the full song
 * paths in m_known, so that ReloadList can merge songs added to the file while the member's own
 * changes are still unsaved. m_page, m_currentListPath and m_pageChanged are shared by most
 * methods; m_pageChanged makes ClickName reload a file that is already shown. The commands create,
 * copy, rename, delete and lock lists, and dropping onto a name appends songs to that list's file.
 */
#include "gui/library/FormPlaylist.h"

#include "config/ZephraSettings.h"
#include "gui/base/FormFPDialogMain.h"
#include "gui/base/LanguageTexts.h"
#include "gui/base/QSMsg.h"
#include "gui/library/FormDialogNewPlaylist.h"
#include "gui/library/PlayListModel.h"
#include "gui/library/PlaylistNameBox.h"
#include "gui/library/SongDrag.h"
#include "gui/library/StringPlayList.h"
#include "library/PlayList.h"
#include "library/PlaylistFolder.h"
#include "metadata/Normalise.h"

#include <QAction>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wc {

namespace {

// The playlist file extension from the settings, or ".M3U" when there are none.
QString Extension() { return HasSettings() ? Settings().PlaylistExt() : QStringLiteral(".M3U"); }

// A list's name is its file name up to the first dot: "Rock.Live.M3U" gives "Rock".
QString NameOfList(const QString &fileName) { return QFileInfo(fileName).fileName().section(QLatin1Char('.'), 0, 0); }

// Full paths of the given lines. Lines without an entry are skipped, so the result can be shorter
// than lines.
QStringList PathsOf(TPlayList &list, const QList<int> &lines)
{
    QStringList paths;
    for (int line : lines) {
        if (const auto *entry = list.EntryAt(line))
            paths << entry->Path + entry->FileName;
    }
    return paths;
}

QList<int> AllLines(const TPlayList &list)
{
    QList<int> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << i;
    return lines;
}

} // namespace

TFormPlaylist::TFormPlaylist(QWidget *parent)
    : QWidget(parent)
    , m_view(new TStringPlayList(this))
    , m_notebook(new QTabWidget(this))
    , m_menu(new QMenu(this))
    , m_locks(std::make_unique<PlaylistLocks>(HasSettings() ? Settings().LockFile() : QString()))
{
    setObjectName(QStringLiteral("FormPlaylist"));
    setWindowTitle(QStringLiteral("Playlisten"));
    m_notebook->setObjectName(QStringLiteral("Notebook"));
    const struct {
        const char *name;
        const char *caption;
    } pages[PageCount] = {
        {"ListBoxUser1", "Standard"},
        {"ListBoxExport", "aus Export"},
        {"ListBoxImport", "aus Import"},
        {"ListBoxHistory", "History"},
    };
    for (int page = 0; page < PageCount; ++page) {
        auto *box = new TPlaylistNameBox(m_notebook);
        box->setObjectName(QString::fromLatin1(pages[page].name));
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        // Drag and drop events reach a list widget's viewport, not the widget itself, so the
        // filter sits there; eventFilter finds the box by comparing viewports.
        box->viewport()->installEventFilter(this);
        m_boxes[page] = box;
        m_notebook->addTab(box, QString::fromUtf8(pages[page].caption));
        // Only the box of the page being shown reacts. A row change in another box loads nothing.
        connect(box, &QListWidget::currentRowChanged, this, [this, box] {
            if (box == CurrentListBox())
                ClickName();
        });
        connect(box, &QWidget::customContextMenuRequested, this,
            [this, box](const QPoint &point) { m_menu->popup(box->viewport()->mapToGlobal(point)); });
    }

    m_view->setObjectName(QStringLiteral("PlayListCtrl"));
    m_view->Init(this);
    m_view->ShowLoadMessage = false; // the day's list is read again after every recording
    m_view->SetMenuSet(ViewMenuSet);
    m_view->SetButtonSet(ViewButtonSet);
    m_view->ListBox()->setCursor(Qt::PointingHandCursor);
    // Moving a line marks the list modified and highlights the moved entry at its new position.
    m_view->OnListMove = [](TStringPlayList *view, int, int to) {
        view->Playlist()->Modified = true;
        if (view->Playlist()->SelectEntry(to))
            view->Playlist()->SetHighlighted(true);
    };

    BuildActions();
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_notebook);
    splitter->addWidget(m_view);
    // The songs get what the window gains; the names keep their width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 700});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);

    // Out-of-range pages and choosing the page already shown are ignored. m_pageChanged forces
    // ClickName to load even when the file path is unchanged.
    connect(m_notebook, &QTabWidget::currentChanged, this, [this](int page) {
        if (page < 0 || page >= PageCount || page == m_page)
            return;
        m_page = page;
        m_pageChanged = true;
        PageChanged();
    });
    Translate();
    FillPage();
    PageChanged();
}

TFormPlaylist::~TFormPlaylist()
{
    // Closing the program must not lose what the member changed.
    SaveShown();
}

void TFormPlaylist::BuildActions()
{
    const struct {
        const char *name;
        const char *caption;
        QKeySequence shortcut;
        void (TFormPlaylist::*run)();
    } actions[] = {
        {"ActionNew", "eine neue Liste erzeugen", QKeySequence::New, &TFormPlaylist::NewList},
        {"ActionDelete", "markierte Liste entfernen", QKeySequence(Qt::Key_Delete), &TFormPlaylist::DeleteList},
        {"ActionCopy", "Kopie von markierter Liste erzeugen", QKeySequence(), &TFormPlaylist::CopyList},
        {"ActionRename", "markierte Liste umbenennen", QKeySequence(Qt::Key_F2), &TFormPlaylist::RenameList},
        {"ActionProtect", "Liste schützen / freigeben", QKeySequence(), &TFormPlaylist::Protect},
        {"ActionSave", "Änderungen speichern", QKeySequence::Save, &TFormPlaylist::Save},
        {"ActionCancel", "Änderungen verwerfen", QKeySequence(), &TFormPlaylist::Cancel},
    };
    // Each action goes onto the notebook with WidgetWithChildrenShortcut, so its key works only
    // while the focus is inside the name lists. Delete pressed in the song view is then left to
    // the view.
    for (const auto &entry : actions) {
        auto *action = new QAction(QString::fromUtf8(entry.caption), this);
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setShortcut(entry.shortcut);
        // Keys of the lists act on the lists; the view has its own.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_notebook->addAction(action);
        connect(action, &QAction::triggered, this, entry.run);
        m_menu->addAction(action);
        // Separators follow the rename entry and the protect entry.
        if (qstrcmp(entry.name, "ActionRename") == 0 || qstrcmp(entry.name, "ActionProtect") == 0)
            m_menu->addSeparator();
    }
    // Saving works from the songs too.
    Action(QStringLiteral("ActionSave"))->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Added to the form as well, so the save key also works while the focus is in the song view.
    addAction(Action(QStringLiteral("ActionSave")));
    // The enabled states are worked out again each time before the menu opens.
    connect(m_menu, &QMenu::aboutToShow, this, &TFormPlaylist::UpdateProtection);
}

QAction *TFormPlaylist::Action(const QString &name) const { return findChild<QAction *>(name); }

void TFormPlaylist::Translate()
{
    if (HasSettings()) {
        // Captions and hints come from the language file only when it exists. The window title and
        // the tab texts are always set from the language texts.
        const QString file = Settings().LanguageFolder() + QStringLiteral("FormPlaylist.XML");
        if (QFileInfo::exists(file))
            ApplyLanguageFile(this, file, {QStringLiteral("Caption"), QStringLiteral("Hint")}, {});
    }
    setWindowTitle(LanguageText("TXT_PlaylistsCaption"));
    for (int page = 0; page < PageCount; ++page) {
        m_boxes[page]->setToolTip(LanguageText("TXT_PlaylistHint"));
        m_notebook->setTabText(
            page, LanguageText(QStringLiteral("TXT_PlaylistPage%1").arg(page).toLatin1().constData()));
    }
    m_view->Translate();
    UpdateProtection();
}

// ---------------------------------------------------------------------------
// Pages

QString TFormPlaylist::PageFolder(int page)
{
    // Empty without settings or without a playlist folder. The standard page uses the root itself
    // and the others use a subfolder of it: a root of "/lists" gives "/lists/Export/" for the
    // export page.
    const QString root = HasSettings() ? Settings().PlaylistDir() : QString();
    if (root.isEmpty())
        return QString();
    static const char *const subfolders[PageCount] = {"", "Export", "Import", "History"};
    const QString base = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return page == PageStandard ? base : base + QString::fromLatin1(subfolders[page]) + QLatin1Char('/');
}

std::unique_ptr<PlaylistFolder> TFormPlaylist::Folder() const
{
    // Built anew on each call, so it always belongs to the page shown now.
    return std::make_unique<PlaylistFolder>(PageFolder(m_page), Extension());
}

void TFormPlaylist::SetCurrentPage(int page)
{
    if (page >= 0 && page < PageCount)
        m_notebook->setCurrentIndex(page);
}

void TFormPlaylist::FillPage()
{
    TPlaylistNameBox *box = CurrentListBox();
    // Signals are blocked so that clearing and selecting row 0 does not run ClickName; the callers
    // decide whether to load.
    const QSignalBlocker block(box);
    box->clear();
    for (const PlaylistFolder::List &list : Folder()->Lists()) {
        auto *item = new QListWidgetItem(list.name, box);
        item->setData(TPlaylistNameBox::FileRole, list.file);
    }
    if (box->count() > 0)
        box->setCurrentRow(0);
    ApplyFonts();
}

void TFormPlaylist::ApplyFonts()
{
    TPlaylistNameBox *box = CurrentListBox();
    for (int row = 0; row < box->count(); ++row) {
        QListWidgetItem *item = box->item(row);
        QFont font = box->font();
        // The record playlist is bold on every page, while names in the lock file are bold on the
        // standard page only.
        font.setBold(
            item->text() == m_recordPlaylistName || (m_page == PageStandard && m_locks->Contains(item->text())));
        item->setFont(font);
    }
}

void TFormPlaylist::PageChanged()
{
    // m_pageChanged is cleared afterwards, so a later click on the same file is a no-op.
    FillPage();
    ClickName();
    m_pageChanged = false;
}

void TFormPlaylist::SetRecordPlaylistName(const QString &name)
{
    m_recordPlaylistName = name;
    ApplyFonts();
    UpdateProtection();
}

void TFormPlaylist::SelectList(const QString &name)
{
    TPlaylistNameBox *box = CurrentListBox();
    // An empty name, or one not found (a negative row), selects row 0.
    const int row = name.isEmpty() ? 0 : box->RowOf(name);
    {
        const QSignalBlocker block(box);
        box->setCurrentRow(qMax(row, 0));
    }
    // Forces a load even when the file is the one already shown. After a rename, for example,
    // m_currentListPath already names the new file.
    m_pageChanged = true;
    ClickName();
    m_pageChanged = false;
}

void TFormPlaylist::ClickName()
{
    TPlaylistNameBox *box = CurrentListBox();
    // On an empty page the shown list is first saved to its old file. The path and m_known are
    // then cleared so that no later save writes to that file.
    if (box->count() == 0) {
        SaveShown();
        m_view->Playlist()->Clear();
        m_view->LoadList(QString());
        m_currentListPath.clear();
        m_known.clear();
        UpdateProtection();
        return;
    }
    // With no current row the first one is selected silently, so ClickName does not run again from
    // the signal.
    if (box->currentRow() < 0) {
        const QSignalBlocker block(box);
        box->setCurrentRow(0);
    }
    const QString file = box->CurrentFile();
    // The same file without forcing leaves the view as it is, unsaved changes included.
    if (!m_pageChanged && file == m_currentListPath)
        return;
    SaveShown();
    LoadShown(file);
}

void TFormPlaylist::LoadShown(const QString &file)
{
    // Duplicates are allowed so every line of the file is shown.
    m_view->Playlist()->AllowDuplicateTitles = true;
    m_currentListPath = file;
    m_view->LoadList(file);
    // m_known now holds the paths as read from the file, which is the base that MergeFromFile
    // compares against.
    Remember();
    if (m_view->Playlist()->Count() > 0)
        m_view->SelectLines({0});
    UpdateProtection();
}

void TFormPlaylist::Remember()
{
    TPlayList &list = *m_view->Playlist();
    const QStringList paths = PathsOf(list, AllLines(list));
    // A set of full paths, so a song listed twice counts once.
    m_known = QSet<QString>(paths.cbegin(), paths.cend());
}

bool TFormPlaylist::SaveShown()
{
    TPlayList &list = *m_view->Playlist();
    // Nothing to write when there are no changes or no file is shown; this counts as success.
    if (!list.Modified || m_currentListPath.isEmpty())
        return true;
    if (!list.SaveToFile(m_currentListPath)) {
        list.Modified = false; // told once; the file keeps what it held
        MsgError(LanguageFormat("MSG_PlayListSaveFailed", NameOfList(m_currentListPath)));
        return false;
    }
    // After a save, the known paths are those just written, so a later merge treats them as
    // present.
    Remember();
    emit ListSaved(m_currentListPath);
    return true;
}

void TFormPlaylist::ReloadList(const QString &name, bool refill)
{
    TPlaylistNameBox *box = CurrentListBox();
    // Refilling re-reads the names and keeps the selection by name, not by row.
    if (refill) {
        const QString keep = box->CurrentName();
        FillPage();
        const int row = box->RowOf(keep);
        if (row >= 0) {
            const QSignalBlocker block(box);
            box->setCurrentRow(row);
        }
        // A list that vanished from the folder is no longer shown.
        if (box->CurrentFile() != m_currentListPath) {
            m_pageChanged = true;
            ClickName();
            m_pageChanged = false;
        }
    }
    // Only acts when the named list is the one selected.
    if (box->CurrentName() != name || box->count() == 0)
        return;
    // With unsaved changes to this very file, the file's new songs are merged in; otherwise the
    // file is loaded fresh.
    if (m_view->Playlist()->Modified && box->CurrentFile() == m_currentListPath)
        MergeFromFile();
    else
        LoadShown(box->CurrentFile());
    // The last line becomes current.
    const int count = m_view->Playlist()->Count();
    if (count > 0)
        m_view->SetCurrentLine(count - 1);
}

// The file gained songs (the recorder filed one) while the member's changes
// to the shown list are not written yet: both are kept.
void TFormPlaylist::MergeFromFile()
{
    // Read into a separate list so the shown list keeps its changes. A path already in m_known is
    // skipped: a song the member removed but the file still holds stays removed, and only paths
    // new since the last load or save are added.
    TPlayList fromFile;
    fromFile.AllowDuplicateTitles = true;
    fromFile.LoadFromFile(m_currentListPath);
    for (int i = 0; i < fromFile.Count(); ++i) {
        const TPlayListType *entry = fromFile.SelectEntry(i);
        const QString path = entry->Path + entry->FileName;
        if (m_known.contains(path))
            continue;
        // Inserted so that a second merge does not add the same song again.
        m_known.insert(path);
        m_view->Playlist()->AddFile(path);
    }
}

// ---------------------------------------------------------------------------
// Protection

QString TFormPlaylist::ShownName() const { return NameOfList(m_currentListPath); }

bool TFormPlaylist::NameProtected(const QString &name) const
{
    // The record playlist is protected on every page; a name in the lock file is protected only on
    // the standard page.
    return name == m_recordPlaylistName || (m_page == PageStandard && m_locks->Contains(name));
}

bool TFormPlaylist::IsProtected() const
{
    // Checks the record playlist by the shown file's name, but the lock file by the name selected
    // in the box, without looking at the page.
    if (ShownName() == m_recordPlaylistName)
        return true;
    return m_locks->Contains(CurrentListBox()->CurrentName());
}

void TFormPlaylist::UpdateProtection()
{
    const bool locked = IsProtected();
    const bool any = CurrentListBox()->count() > 0;
    // A protected list allows no moving of songs, deleting or renaming. Copying only needs some
    // name on the page, and locking needs the standard page.
    m_view->AllowDragMove = !locked;
    Action(QStringLiteral("ActionDelete"))->setEnabled(any && !locked);
    Action(QStringLiteral("ActionRename"))->setEnabled(any && !locked);
    Action(QStringLiteral("ActionCopy"))->setEnabled(any);
    Action(QStringLiteral("ActionProtect"))->setEnabled(any && m_page == PageStandard);
}

void TFormPlaylist::Protect()
{
    TPlaylistNameBox *box = CurrentListBox();
    if (m_page != PageStandard || box->count() == 0)
        return;
    const QString name = box->CurrentName();
    if (name == m_recordPlaylistName)
        return; // protected by the recorder, not by the lock file
    // Toggles the lock after a confirmation that names the list; No changes nothing.
    if (m_locks->Contains(name)) {
        if (!MsgConfirm(LanguageFormat("MSG_PlaylistUnLock", name)))
            return;
        m_locks->Remove(name);
    } else {
        if (!MsgConfirm(LanguageFormat("MSG_PlaylistLock", name)))
            return;
        m_locks->Add(name);
    }
    // Fonts and actions change before the lock file is written, so the new state shows even when
    // writing fails; the error then names Lock.TXT.
    ApplyFonts();
    UpdateProtection();
    if (!m_locks->Save())
        MsgError(LanguageFormat("MSG_PlayListSaveFailed", QStringLiteral("Lock.TXT")));
}

void TFormPlaylist::Save()
{
    // Then Cancel finds Modified false and reloads the file without asking. If the save failed,
    // SaveShown has also cleared Modified, so the file's old content is shown.
    SaveShown();
    Cancel();
}

void TFormPlaylist::Cancel()
{
    // Asks only when there are unsaved changes. Reloading the current file drops them.
    if (m_view->Playlist()->Modified && !MsgConfirm(LanguageText("MSG_PlaylistCancel")))
        return;
    LoadShown(CurrentListBox()->CurrentFile());
    m_view->ListBox()->setFocus();
}

// ---------------------------------------------------------------------------
// Commands

QString TFormPlaylist::InputListName(const QString &initial)
{
    QString value = initial;
    const std::unique_ptr<PlaylistFolder> folder = Folder();
    // Asks until a usable name comes or the input is cancelled, which returns an empty string. A
    // name that is empty after capitalising asks again; an unusable or existing name shows an
    // error first.
    for (;;) {
        if (!MsgInput(LanguageText("TXT_InputPlayListCaption"), LanguageText("TXT_InputPlayListPrompt"), value))
            return QString();
        const QString name = CapitaliseName(value);
        if (name.isEmpty())
            continue;
        if (!PlaylistFolder::IsUsableName(name)) {
            MsgError(LanguageFormat("MSG_PlayListNameInvalid", name));
            continue;
        }
        if (folder->Exists(name)) {
            MsgError(LanguageFormat("MSG_PlayListAlreadyExists", name));
            continue;
        }
        return name;
    }
}

void TFormPlaylist::NewList()
{
    TPlayList songs;
    QString wanted;
    // A set AskNewPlaylist takes the place of the dialog.
    const bool ok = AskNewPlaylist ? AskNewPlaylist(this, wanted, songs) : DefaultAskNewPlaylist(this, wanted, songs);
    if (!ok)
        return;
    SaveShown();
    const std::unique_ptr<PlaylistFolder> folder = Folder();
    // FreeName may return a name other than the wanted one; empty means no usable name was found.
    const QString name = folder->FreeName(wanted);
    if (name.isEmpty()) {
        MsgError(LanguageFormat("MSG_PlayListNameInvalid", wanted));
        return;
    }
    // The page's folder may not exist yet.
    QDir().mkpath(folder->Folder());
    const QString file = folder->FileOf(name);
    if (!songs.SaveToFile(file)) {
        MsgError(LanguageFormat("MSG_PlayListSaveFailed", name));
        return;
    }
    emit ListSaved(file);
    FillPage();
    SelectList(name);
}

void TFormPlaylist::DeleteList()
{
    TPlaylistNameBox *box = CurrentListBox();
    if (box->count() == 0 || IsProtected())
        return;
    const QString name = box->CurrentName();
    // The question names the list by the view's list name.
    if (!MsgConfirmCancel(LanguageFormat("MSG_PlaylistDelete", m_view->ListName())))
        return;
    // The list can be had back from the backup folder; without a backup it
    // stays.
    const std::unique_ptr<PlaylistFolder> folder = Folder();
    const QString backupFolder = HasSettings() ? Settings().BackupFolder() : QString();
    TPlayList &list = *m_view->Playlist();
    // A modified list is written into the backup folder with its unsaved changes; an unchanged one
    // is backed up from its file. The file is removed only after the backup worked.
    const bool backedUp = list.Modified
        ? QDir().mkpath(backupFolder) && list.SaveToFile(folder->BackupFileOf(backupFolder, name))
        : folder->Backup(m_currentListPath, backupFolder, name);
    if (!backedUp || !QFile::remove(m_currentListPath)) {
        MsgError(LanguageFormat("MSG_PlayListDeleteFailed", name));
        return;
    }
    const int old = box->currentRow();
    list.Clear();
    // The cleared list and path keep ClickName's SaveShown from writing the deleted file again.
    list.Modified = false;
    m_currentListPath.clear();
    FillPage();
    {
        const QSignalBlocker block(box);
        // Keeps the position: deleting row 3 of 5 selects the new row 3, the next name. Deleting
        // row 4 of 5 leaves 4 rows, and 4 is not below 4, so row 3 is selected.
        box->setCurrentRow(old < box->count() ? old : old - 1);
    }
    m_pageChanged = true;
    ClickName();
    m_pageChanged = false;
}

void TFormPlaylist::CopyList()
{
    if (CurrentListBox()->count() == 0)
        return;
    // The suggested name is the copy text followed by the list's name.
    const QString name = InputListName(LanguageText("TXT_Copy") + m_view->ListName());
    if (name.isEmpty())
        return;
    SaveShown();
    const std::unique_ptr<PlaylistFolder> folder = Folder();
    QDir().mkpath(folder->Folder());
    const bool modified = m_view->Playlist()->Modified;
    const QString file = folder->FileOf(name);
    const bool saved = m_view->Playlist()->SaveToFile(file);
    // Restored after writing the copy, so writing the copy does not count as saving the shown
    // list.
    m_view->Playlist()->Modified = modified;
    if (!saved) {
        MsgError(LanguageFormat("MSG_PlayListSaveFailed", name));
        return;
    }
    emit ListSaved(file);
    FillPage();
    // The copy is then loaded and becomes the shown list.
    SelectList(name);
}

void TFormPlaylist::RenameList()
{
    if (CurrentListBox()->count() == 0 || IsProtected())
        return;
    const QString name = InputListName(m_view->ListName());
    if (name.isEmpty())
        return;
    SaveShown();
    const QString file = Folder()->FileOf(name);
    if (!QFile::rename(m_currentListPath, file)) {
        MsgError(LanguageFormat("MSG_PlayListSaveFailed", name));
        return;
    }
    // Updated before SelectList, whose forced load then reads the renamed file; no later save
    // writes to the old path.
    m_currentListPath = file;
    FillPage();
    SelectList(name);
}

// ---------------------------------------------------------------------------
// Dropping onto a name

bool TFormPlaylist::AcceptsDrop(TPlaylistNameBox *box, const QMimeData *data, const QPoint &point, int *target) const
{
    // Accepted sources are a playlist name dragged within this same box, or songs dragged from
    // this form's view.
    const bool fromNames = songdrag::Holds(data, songdrag::PlaylistType) && songdrag::CameFrom(data, box);
    const bool fromView = songdrag::Holds(data, songdrag::SongsType) && songdrag::CameFrom(data, m_view->Model());
    if (box != CurrentListBox() || (!fromNames && !fromView))
        return false;
    const QListWidgetItem *item = box->itemAt(point);
    // The target must be a name other than the selected one and must not be protected.
    if (!item || item == box->currentItem() || NameProtected(item->text()))
        return false;
    *target = box->row(item);
    return true;
}

bool TFormPlaylist::eventFilter(QObject *watched, QEvent *event)
{
    TPlaylistNameBox *box = nullptr;
    for (TPlaylistNameBox *candidate : m_boxes) {
        if (candidate && watched == candidate->viewport())
            box = candidate;
    }
    if (!box)
        return QWidget::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QWidget::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    int target = -1;
    // Answer accepts or ignores the event by the rule's result. The filter returns true in every
    // case, so the list widget never handles these drag events itself.
    const bool taken = songdrag::Answer(drop, AcceptsDrop(box, drop->mimeData(), drop->position().toPoint(), &target));
    if (type == QEvent::Drop && taken) {
        const QString name = box->item(target)->text();
        const QString file = box->item(target)->data(TPlaylistNameBox::FileRole).toString();
        // A dragged name appends the whole shown list, while dragged songs append only the
        // selected lines.
        if (songdrag::Holds(drop->mimeData(), songdrag::PlaylistType))
            AppendPlaylist(name, file);
        else
            InsertSongs(name, file);
    }
    return true;
}

void TFormPlaylist::AppendPlaylist(const QString &targetName, const QString &targetFile)
{
    if (!MsgConfirm(LanguageFormat("MSG_AddPlaylist2", m_view->ListName(), targetName)))
        return;
    TPlayList &list = *m_view->Playlist();
    AppendTo(targetName, targetFile, PathsOf(list, AllLines(list)));
}

void TFormPlaylist::InsertSongs(const QString &targetName, const QString &targetFile)
{
    AppendTo(targetName, targetFile, PathsOf(*m_view->Playlist(), m_view->SelectedLines()));
}

void TFormPlaylist::AppendTo(const QString &targetName, const QString &targetFile, const QStringList &songs)
{
    // The selection and scroll position are taken before writing and put back afterwards.
    const int top = m_view->ListBox()->verticalScrollBar()->value();
    const QList<int> selected = m_view->SelectedLines();
    // The songs are added to the target's file, not to the shown list; a failure names the target
    // list.
    if (!PlaylistFolder::AppendSongs(targetFile, songs))
        MsgError(LanguageFormat("MSG_PlayListSaveFailed", targetName));
    else
        emit ListSaved(targetFile);
    m_view->SelectLines(selected);
    m_view->ListBox()->verticalScrollBar()->setValue(top);
}

bool TFormPlaylist::DefaultAskNewPlaylist(QWidget *owner, QString &name, TPlayList &songs)
{
    // The dialog's list goes with the dialog at the end of this function, so its entries are
    // copied one by one into the caller's list.
    TFormDialogNewPlaylist dialog(owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.ListName();
    TPlayList &found = *dialog.Playlist();
    for (int i = 0; i < found.Count(); ++i)
        songs.AddEntryCopy(found.EntryAt(i));
    return true;
}

} // namespace wc
