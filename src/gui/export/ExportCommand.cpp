/*
 * Opens the export hub over a playlist view and leaves the view as the member saw it.
 * ExportFromView snapshots the view's current line, selection and scroll position in a ViewPlace.
 * It builds the list the hub receives, runs the hub modally, then restores the view from the
 * snapshot, whatever happened to it meanwhile.
 */
#include "gui/export/ExportCommand.h"

#include "config/ZephraSettings.h"
#include "gui/export/FormDialogExportMP3.h"
#include "gui/library/StringPlayList.h"
#include "library/PlayList.h"

#include <QDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>

namespace wc {

namespace {

// What the member saw in the view before the hub opened.
struct ViewPlace {
    int line = -1;
    QList<int> selected;
    int scroll = 0;

    explicit ViewPlace(TStringPlayList &view)
        : line(view.CurrentLine())
        , selected(view.SelectedLines())
        , scroll(view.ListBox()->verticalScrollBar()->value())
    {
    }
    void Restore(TStringPlayList &view) const
    {
        view.SelectLines(selected);
        // The cursor is restored only when its line still exists in the list. NoUpdate moves the
        // cursor without disturbing the selection restored just before.
        if (line >= 0 && line < view.Playlist()->Count())
            view.ListBox()->selectionModel()->setCurrentIndex(view.ViewIndex(line), QItemSelectionModel::NoUpdate);
        view.ListBox()->verticalScrollBar()->setValue(scroll);
    }
};

} // namespace

int ExportFromView(TStringPlayList &view, bool selectedOnly, const std::function<void(TFormDialogExportMP3 &)> &prepare)
{
    const ViewPlace place(view);
    TPlayList chosen;
    chosen.AllowDuplicatePaths = chosen.AllowDuplicateTitles = true;
    if (selectedOnly) {
        // The snapshot's selection is used, taken before the hub opened. A line is copied only
        // when the file at Path plus FileName exists. With nothing selected, or no selected file
        // present, the hub gets an empty list.
        for (const int line : place.selected) {
            const TPlayListType *entry = view.Playlist()->EntryAt(line);
            if (entry && QFileInfo::exists(entry->Path + entry->FileName))
                chosen.AddEntryCopy(entry);
        }
    }
    TFormDialogExportMP3 hub(view.window());
    if (prepare)
        prepare(hub);
    // chosen is declared before hub, so it is destroyed after the hub that reads it.
    hub.SetList(selectedOnly ? chosen : *view.Playlist());
    hub.SetName(view.ListName());
    const int result = hub.exec();
    place.Restore(view);
    if (result == QDialog::Accepted && HasSettings())
        emit Settings().MainWindowNotification(NotifyExportDone, 1);
    return result;
}

} // namespace wc
