#pragma once

#include <functional>

namespace wc {

class TFormDialogExportMP3;
class TStringPlayList;

// The code the main window is told when songs left the library (with
// argument 1).
inline constexpr int NotifyExportDone = 1425;

// The playlist view's export command: opens the export hub modally with the
// view's songs (selectedOnly: the selected lines whose files exist) and
// the view's list name. prepare, when given, sets the hub up before it is
// shown (the burning windows' command). Afterwards the view's cursor,
// selection and scroll position are as before; when the hub closed with OK
// the main window is told (MainWindowNotification NotifyExportDone, 1).
// Returns the hub's result. User-interface thread; blocks while the hub is
// open.
int ExportFromView(
    TStringPlayList &view, bool selectedOnly, const std::function<void(TFormDialogExportMP3 &)> &prepare = {});

} // namespace wc
