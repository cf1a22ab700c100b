#pragma once

#include <QString>

namespace wc {

// Copies one song file as fast as the kernel can (copy_file_range, then
// sendfile, then large reads and writes) and never leaves a partial file
// under the target's name: the bytes go to a hidden temporary file beside
// the target, which is renamed over the target only when complete. A failed
// or interrupted copy leaves the target as it was (absent, or the old file)
// and removes the temporary file; a process killed mid-copy leaves at most
// a temporary file (IsTemporaryName), never a cut song.
// Blocks on the file system; any thread.
class FileCopier {
public:
    struct Options {
        // Flush the copy to the device before it takes the target's name, so
        // a player unplugged right after the sync holds whole songs.
        bool durable = false;
    };

    // False, with the reason in error (when given), when the source cannot be
    // read or the copy cannot be written completely (a full disk among
    // others). The target's folder must exist.
    static bool Copy(const QString &from, const QString &to, const Options &options, QString *error = nullptr);
    static bool Copy(const QString &from, const QString &to, QString *error = nullptr)
    {
        return Copy(from, to, Options {}, error);
    }

    // Names this class gives its temporary files (".wc-copy-….tmp"), so a
    // scan of the folder can pass over a leftover of a killed copy, and a
    // later copy into the folder can remove it.
    static bool IsTemporaryName(const QString &fileName);
};

} // namespace wc
