#pragma once

#include <QString>

#include <optional>

namespace wc {

// Who owns a file. A file rewritten by writing a new one beside it and
// renaming it over the old one would otherwise belong to whoever ran the
// rewrite; the new file is given the old one's owner and group first.
struct FileOwner {
    unsigned uid = 0;
    unsigned gid = 0;

    // None when the file does not exist.
    static std::optional<FileOwner> Of(const QString &path);
    // Gives an open file (its descriptor) this owner and group, or the group
    // alone when the process may not give the owner away; false when
    // neither could be set. Never blocks.
    bool GiveTo(int fd) const;
};

} // namespace wc
