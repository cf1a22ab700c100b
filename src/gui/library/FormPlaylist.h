#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMimeData;
class QTabWidget;

namespace wc {

class PlaylistFolder;
class PlaylistLocks;
class TPlayList;
class TPlaylistNameBox;
class TStringPlayList;

// The playlist manager, docked into the main window: the playlists of the
// playlist folder on four pages (the member's own lists, and those that
// came from exports, imports and the history, each in a subfolder), the
// songs of the selected list in a playlist view, and the commands to make,
// copy, rename, delete and protect lists. Songs move between lists by
// dragging a list or songs onto a name. Changes to the shown list stay in
// memory until another list is chosen, a list is made, copied or renamed,
// the member saves, or the window closes; the day's record list and the
// lists named in the lock file are protected from being reordered, renamed
// or deleted. User-interface thread only.
class TFormPlaylist : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 ViewMenuSet = 376880;
    static constexpr quint16 ViewButtonSet = 390;
    enum Page { PageStandard, PageExport, PageImport, PageHistory, PageCount };

    explicit TFormPlaylist(QWidget *parent = nullptr);
    ~TFormPlaylist() override;

    // The day's record list: drawn bold and protected.
    QString RecordPlaylistName() const { return m_recordPlaylistName; }
    void SetRecordPlaylistName(const QString &name);
    // Selects the list of that name on the current page (the first when
    // name is empty or not there) and shows it.
    void SelectList(const QString &name);
    // With refill the page is read from the folder again (the selection
    // stays on its name). When the list named is the one shown, it is read
    // again and its last song selected, so a song just filed is seen; songs
    // the member removed or reordered meanwhile stay so, and the songs the
    // file gained are added.
    void ReloadList(const QString &name, bool refill);

    // The commands of the lists' context menu.
    void NewList();
    void DeleteList();
    void CopyList();
    void RenameList();
    void Protect();
    void Save();
    void Cancel();

    bool IsProtected() const;
    int CurrentPage() const { return m_page; }
    void SetCurrentPage(int page);
    // Where the lists of a page are: the playlist folder, or its
    // subfolders Export/, Import/ and History/.
    static QString PageFolder(int page);
    TPlaylistNameBox *ListBox(int page) const { return m_boxes[page]; }
    TPlaylistNameBox *CurrentListBox() const { return m_boxes[m_page]; }
    TStringPlayList *PlayListCtrl() const { return m_view; }
    QString CurrentListPath() const { return m_currentListPath; }
    QAction *Action(const QString &name) const;

    // Applies the texts of the language now chosen.
    void Translate();

    // Asks for a new list's songs and name (the new-playlist dialog);
    // false when the member cancelled. Tests answer instead.
    std::function<bool(QWidget *owner, QString &name, TPlayList &songs)> AskNewPlaylist;

signals:
    // A list file was written by this window (the recorder reads its day's
    // list again when it is that one).
    void ListSaved(const QString &file);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildActions();
    void FillPage();
    void ApplyFonts();
    void PageChanged();
    void ClickName();
    void LoadShown(const QString &file);
    bool SaveShown();
    void Remember();
    void MergeFromFile();
    void UpdateProtection();
    bool NameProtected(const QString &name) const;
    QString ShownName() const;
    QString InputListName(const QString &initial);
    std::unique_ptr<PlaylistFolder> Folder() const;
    bool AcceptsDrop(TPlaylistNameBox *box, const QMimeData *data, const QPoint &point, int *target) const;
    void AppendPlaylist(const QString &targetName, const QString &targetFile);
    void InsertSongs(const QString &targetName, const QString &targetFile);
    void AppendTo(const QString &targetName, const QString &targetFile, const QStringList &songs);
    bool DefaultAskNewPlaylist(QWidget *owner, QString &name, TPlayList &songs);

    TStringPlayList *m_view;
    QTabWidget *m_notebook;
    TPlaylistNameBox *m_boxes[PageCount] {};
    QMenu *m_menu;
    std::unique_ptr<PlaylistLocks> m_locks;
    int m_page = PageStandard;
    bool m_pageChanged = true;
    QString m_currentListPath;
    QString m_recordPlaylistName;
    // The songs of the shown list as its file held them when read or
    // written; what the file gains beyond them is new.
    QSet<QString> m_known;
};

} // namespace wc
