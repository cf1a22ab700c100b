#pragma once

class QSaveFile;

namespace wc {

// Puts a QSaveFile's new content in place only when every byte reached the
// disk. Qt's own commit misses a failed flush of the write buffer, so a full
// disk on a short file would be reported as saved with the file cut short;
// here the buffer is flushed and checked first. On failure the temporary file
// is removed and the old file left as it was. Blocks until the data is out.
bool CommitWhole(QSaveFile &file);

} // namespace wc
