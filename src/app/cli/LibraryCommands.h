#pragma once

#include <QStringList>

// Commands on songs, playlists and texts: info, tag, playlist, text.
namespace wc::cli {

int InfoCommand(const QStringList &args);
int TagCommand(const QStringList &args);
int PlaylistCommand(const QStringList &args);
int TextCommand(const QStringList &args);

} // namespace wc::cli
