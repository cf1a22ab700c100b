#pragma once

#include "burning/BurningSDK.h"

class QWidget;

namespace wc {

class TPlayList;

// The export hub's disc exits: opens the audio CD dialog (dataDisc false)
// or the data disc dialog modally over owner with the songs (the hub's own
// list, not copied) and the list's name, and frees it afterwards. factory
// makes the burner (default: libburn). Returns whether a disc was written
// (not only simulated), which counts as an export.
// User-interface thread; blocks while the dialog is open.
bool BurnPlaylist(QWidget *owner, TPlayList &songs, const QString &listName, bool dataDisc,
    const TBurningSDK::BurnerFactory &factory = {});

} // namespace wc
