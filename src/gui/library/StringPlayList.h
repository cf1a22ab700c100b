#pragma once

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class QAbstractItemModel;
class QAction;
class QHelpEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QMimeData;
class QMenu;
class QToolButton;

namespace wc {

class TPlayList;
class TPlayListFilter;
class TPlayListModel;

// The on-screen view of one playlist, embedded by the library windows: the
// display lines in the style of each song's state (partial recordings marked,
// with a hint saying why), a hint with the song's data, reordering by
// dragging, commands on the selection in a context menu and as buttons, and
// the number of songs, playing time and size below. Each owner chooses which
// commands its view offers (MenuSet, ButtonSet).
// User-interface thread only.
class TStringPlayList : public QWidget {
    Q_OBJECT
public:
    // Bits of MenuSet.
    enum MenuBit : unsigned {
        mbEditMP3 = 0,
        mbPlayMP3 = 1,
        mbRemoveMP3 = 4,
        mbDeleteMP3 = 5,
        mbEmptyList = 6,
        mbNormalise = 14,
        mbResetNormalize = 15,
        mbMark = 16,
        mbSorting = 17,
        mbShowHint = 18,
    };
    // Bits of ButtonSet.
    enum ButtonBit : unsigned {
        bbEmptyList = 0,
        bbPlayer = 1,
        bbMP3Tag = 2,
        bbTransport = 7,
        bbCutter = 8,
    };

    explicit TStringPlayList(QWidget *parent = nullptr);
    ~TStringPlayList() override;

    // Makes ownerForm the owner of the menus and sets the initial state.
    void Init(QWidget *ownerForm);

    TPlayList *Playlist() const { return m_playlist; }
    // The list's lines; while a filter is set, the list box shows them
    // through Filter(), and its rows are not lines: use CurrentLine,
    // SelectedLines, ViewIndex and LineOf.
    TPlayListModel *Model() const { return m_model; }
    TPlayListFilter *Filter() const { return m_filter; }
    QListView *ListBox() const { return m_list; }
    // The list box's index of a line (invalid when the filter hides it), and
    // the line of a list box index (-1 for none).
    QModelIndex ViewIndex(int line) const;
    int LineOf(const QModelIndex &index) const;
    // The line with the list box's cursor (-1 for none).
    int CurrentLine() const;
    // Puts the cursor on line, selects it alone, scrolls to it and makes it
    // the list's current entry.
    void SetCurrentLine(int line);

    // The filter box above the list narrows the lines to the songs whose
    // artist or title hold every word typed, ignoring case and accents,
    // once typing pauses for FilterDelayMs.
    static constexpr int FilterDelayMs = 150;
    QString FilterText() const;
    void SetFilterText(const QString &text);
    void SetFilterVisible(bool visible);

    // Adds the songs of files and folders (folders with everything below
    // them), as a drop from the desktop's file manager does, under the wait
    // window whose cancel keeps what was added; the count added.
    int AddFiles(const QStringList &filesAndFolders);

    // A line's hint after the mouse moved to another line waits this long.
    static constexpr int HintDelayMs = 1000;
    int HintDelay() const { return m_hintDelay; }
    // The hint of a line; empty when hints are off or there is no such line.
    QString HintOf(int line) const;

    quint32 MenuSet() const { return m_menuSet; }
    quint16 ButtonSet() const { return m_buttonSet; }
    void SetMenuSet(quint32 value);
    void SetButtonSet(quint16 value);
    // 0 and 1 small buttons, 2 and 3 large; 1 and 3 flat.
    int ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(int value);

    bool ShowInfo() const { return m_showInfo; }
    void SetShowInfo(bool value);
    bool ShowLoadMessage = true;
    bool AllowDragMove = true;
    bool ShowDeleteProgress = true;
    quint8 EditorMode = 1;
    bool GainOption = true;
    int SortKey = 0;
    int SortOrder = 0; // 1 descending

    // Loads a playlist file (an empty name empties the view) and names the
    // list after the file.
    void LoadList(const QString &fileName);
    // Empties the list; with ask, a changed list asks first, and Cancel
    // keeps every entry.
    void EmptyList(bool ask);
    QString ListName() const;
    void SetListName(const QString &text);
    QString FileName() const;
    // Applies the texts of the language now chosen.
    void Translate();
    // Moves the cursor one line down, selects that line and makes it the
    // playlist's current entry.
    void SelectNext();

    // The action of that name (ActionRemoveMP3, SortingArtist, ...), or null.
    QAction *Action(const QString &name) const;
    // Selected lines, ascending.
    QList<int> SelectedLines() const;
    void SelectLines(const QList<int> &lines);
    // Drops the selected lines on line target as a drag ending there does;
    // false when the view does not take the drop.
    bool DropOn(int target);

    // Commands whose windows are built elsewhere; a command is offered only
    // once its owner has set it. The cutter is offered when the settings
    // find it. Editing tags and the preview are offered from the start,
    // through the tag editor and the preview player, unless the owner sets a
    // command of its own.
    std::function<void(TStringPlayList &)> EditTagsCommand;
    std::function<void(TStringPlayList &)> PreviewCommand;
    std::function<void(TStringPlayList &, int mode)> NormaliseCommand; // one of the Gain modes below
    // Modes of NormaliseCommand: evening out the loudness and taking it
    // back, and beyond them measuring it and writing ReplayGain figures.
    static constexpr int GainNormalise = 0, GainReset = 3, GainAnalyse = 4, GainReplayTrack = 5, GainReplayAlbum = 6;
    std::function<void(TStringPlayList &, bool selectedOnly)> ExportCommand;
    // Gets the missing cutter for the member (the download finder); without
    // it the member is told to install one with the system's package manager.
    std::function<void(TStringPlayList &)> InstallCutterCommand;

    // Events for the owner.
    std::function<void(TStringPlayList *)> OnListChange;
    std::function<void(TStringPlayList *)> OnListClear;
    std::function<void(TStringPlayList *)> OnListDelete;
    std::function<void(TStringPlayList *, const QString &)> OnListAdd;
    std::function<void(TStringPlayList *, int, int)> OnListMove;
    std::function<void(TStringPlayList *, bool)> OnListPlayingChange;

    // Writes the current entry's tags into its song file; false when the
    // file could not be written. Blocks for the write.
    bool WriteEntryTags();
    // Source kind and menu position of the artist's, the title's and the
    // album's candidates in the last tag edit taken over, kept for repeating
    // that edit.
    std::array<int, 6> LastTagSources {};

    // What the status panels say.
    QString TitlesText() const;
    QString DurationText() const;
    QString SizeText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildActions();
    void BuildMenu();
    void BuildButtons();
    void WirePlaylist();
    QAction *MakeAction(const char *name, const QString &caption, const QKeySequence &shortcut = {});
    void ApplySets();
    void UpdateActions();
    void UpdateStatus();
    void ScheduleStatus();
    bool Focused() const;
    int SelectedCount() const;
    bool OneSelected() const;
    bool SomeSelected() const;
    void ClickedLine();
    void FocusList();
    void BuildFilter();
    void WireSelection();
    // The filter model is between list and list box.
    bool Filtered() const;
    QAbstractItemModel *Lines() const;
    bool FilterKey(QKeyEvent *key);
    bool AcceptsDrop(const QMimeData *data) const;
    int DropTarget(const QPoint &point) const;
    void NoteMouseMove(const QPoint &point);
    bool ShowHint(QHelpEvent *help);
    void ShowDelayedHint();

    void RemoveSongs(bool deleteFiles);
    void RunCutter();
    void Rate(int rating);
    void MarkAll(bool invert);
    void SortBy(int key);
    void OrderStep(int order);
    QString CurrentTitle();

    TPlayList *m_playlist;
    QStringList m_lines;
    TPlayListModel *m_model;
    TPlayListFilter *m_filter = nullptr;
    QLabel *m_caption;
    QLineEdit *m_filterEdit;
    QTimer m_filterTimer;
    QListView *m_list;
    QWidget *m_panelInfo;
    QLabel *m_statusTitles;
    QLabel *m_statusDuration;
    QLabel *m_statusSize;
    QWidget *m_panelButtons;
    QList<QToolButton *> m_buttons; // in layout order
    QMenu *m_popup;
    QMenu *m_sorting;
    QMenu *m_transport;
    QWidget *m_owner = nullptr;

    quint32 m_menuSet = 0;
    quint16 m_buttonSet = 0;
    int m_buttonStyle = 1;
    bool m_showInfo = true;
    bool m_lastPlaying = false;
    int m_hoveredLine = -1;
    int m_hintDelay = 0;
    bool m_hintReshow = false;
    QTimer m_hintTimer;
    bool m_statusPending = false;
    QString m_listName;
};

} // namespace wc
