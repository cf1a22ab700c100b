#pragma once

#include <QString>
#include <QStringList>

class QDropEvent;
class QMimeData;
class QObject;

namespace wc {

// What the library windows drag: songs of a playlist view (full paths) and
// playlist names of the playlist manager. The data names the object it
// came from, so a drop knows whether it is a move within the same list;
// songs also travel as file addresses, so the desktop's file manager can
// copy them. User-interface thread only.
namespace songdrag {

inline constexpr auto SongsType = "application/x-wavecatchery-songs";
inline constexpr auto PlaylistType = "application/x-wavecatchery-playlist";

// Data of the given kind; origin identifies the sender (it is not kept,
// only compared).
QMimeData *Make(const char *type, const QStringList &items, const QObject *origin);
bool Holds(const QMimeData *data, const char *type);
bool CameFrom(const QMimeData *data, const QObject *origin);
QStringList Items(const QMimeData *data, const char *type);
// Local files and folders of a drop from outside (text/uri-list), in order.
QStringList LocalFiles(const QMimeData *data);
// Answers a drag entering, moving or dropping: taken as a copy (the lists
// move or add songs themselves; nothing is ever taken from where the drag
// came from), or refused, which shows the no-drop cursor. Returns taken.
bool Answer(QDropEvent *event, bool taken);

} // namespace songdrag
} // namespace wc
