#pragma once

#include <QStringList>

// Commands that take songs out of the library: export (to a folder), sync
// (with a portable player mounted as a folder), handover (to the music
// server). Progress on stderr, a JSON summary on stdout.
namespace wc::cli {

int ExportCommand(const QStringList &args);
int SyncCommand(const QStringList &args);
int HandoverCommand(const QStringList &args);

} // namespace wc::cli
