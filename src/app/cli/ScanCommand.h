#pragma once

#include <QStringList>

namespace wc::cli {

// wavecatchery-cli scan FOLDER|FILE... [--jsonl]: one line per song (path,
// artist, title, album, duration, bit rate, sample rate), folders read with
// all the folders below them, every file opened once.
int ScanCommand(const QStringList &args);

} // namespace wc::cli
