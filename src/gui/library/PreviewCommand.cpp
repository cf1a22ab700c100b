#include "gui/library/PreviewCommand.h"

#include "gui/library/StringPlayList.h"
#include "gui/players/FormDialogPreviewPlayer.h"
#include "library/PlayList.h"

#include <QFileInfo>
#include <QModelIndex>

namespace wc {

namespace {

// Marks or unmarks a line as playing; the line becomes the list's current
// entry on the way.
void MarkPlaying(TStringPlayList &view, int line, bool playing)
{
    if (!view.Playlist()->SelectEntry(line))
        return;
    view.Playlist()->SetPlaying(playing);
}

} // namespace

void PreviewWithDialog(TStringPlayList &view)
{
    TPlayList &list = *view.Playlist();
    const int first = view.CurrentLine();
    const TPlayListType *entry = list.EntryAt(first);
    if (!entry)
        return;
    TFormDialogPreviewPlayer dialog(view.window());
    dialog.SetFile(entry->Path + entry->FileName);
    dialog.Title = entry->Title;
    dialog.Artist = entry->Artist;
    dialog.StartPosition = entry->StartPosition;
    dialog.HideCue();
    if (!dialog.HasFile)
        return;

    int playing = first;
    int next = -1;
    // The next line the view shows whose song is still there; lines hidden
    // by a filter are passed over as the member does not see them.
    dialog.NextSong = [&]() -> std::optional<DeckSong> {
        for (int line = playing + 1; line < list.Count(); ++line) {
            const TPlayListType *candidate = list.EntryAt(line);
            if (!view.ViewIndex(line).isValid() || !QFileInfo::exists(candidate->Path + candidate->FileName))
                continue;
            next = line;
            return DeckSong {candidate->Path + candidate->FileName, candidate->Title, candidate->Artist,
                candidate->StartPosition, 1};
        }
        return std::nullopt;
    };
    dialog.OnSongChange = [&] {
        if (next < 0)
            return;
        MarkPlaying(view, playing, false);
        playing = next;
        next = -1;
        view.SetCurrentLine(playing);
        MarkPlaying(view, playing, true);
    };

    MarkPlaying(view, first, true);
    dialog.Run();
    // The list may have changed meanwhile only through this dialog, so the
    // line still names the song heard last.
    MarkPlaying(view, playing, false);
    if (dialog.CuePosition >= 0)
        list.SetStartPosition(qint32(dialog.CuePosition));
    view.SetCurrentLine(playing);
}

} // namespace wc
