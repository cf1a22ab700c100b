#pragma once

#include <QStringList>

namespace wc {
class TPlayList;
class TZephraSettings;
} // namespace wc

// Commands that take songs out of the library: export (to a folder), sync
// (with a portable player mounted as a folder), handover (to the music
// server). Progress on stderr, a JSON summary on stdout.
namespace wc::cli {

int ExportCommand(const QStringList &args);
int SyncCommand(const QStringList &args);
int HandoverCommand(const QStringList &args);

// Shared with the other commands that take a playlist: the settings (loaded
// once, when first asked for), and a list given as a file or by its name in
// the playlist folder, loaded with its problems told on stderr.
TZephraSettings &Settings();
struct NamedList {
    QString name;
    QString file;
};
bool FindList(const QString &given, NamedList &list, QString &error);
bool LoadList(const NamedList &named, TPlayList &list, const QString &command);

} // namespace wc::cli
