#pragma once

#include <QFile>
#include <QString>

namespace wc {

// A path naming a FIFO, a device or a socket blocks or reads without end
// when it is opened as a song or a list: such paths are refused before they
// are opened. Symbolic links are followed. Any thread; never blocks.
bool IsSpecialFile(const QString &path);

// QFile::open for files the program reads or rewrites: false, with nothing
// opened, for a special file.
bool OpenRegularFile(QFile &file, QIODevice::OpenMode mode);

} // namespace wc
