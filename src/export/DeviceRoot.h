#pragma once

#include <QString>

namespace wc {

// The folder a portable player is mounted on, and the only place a sync may
// delete, move or write: every operation here checks first that its path
// lies below the root once "." and ".." are resolved, and that no part of
// it below the root is a symbolic link (a link could lead off the player,
// into the library). A path that fails the check is refused, never touched.
// Paths stored on the player (the list file) are relative to the root and
// written with backslashes, "\Rock\Artist - Title.MP3".
// Blocks on the file system; any thread.
class DeviceRoot {
public:
    DeviceRoot() = default;
    // root: an existing folder; symbolic links in the root's own path are
    // resolved (the member named it). IsValid() tells whether it was one.
    explicit DeviceRoot(const QString &root);

    bool IsValid() const { return !m_root.isEmpty(); }
    // The resolved root, without a closing '/' (except for "/" itself).
    const QString &Path() const { return m_root; }

    // The absolute path of a stored path (backslashes or slashes, with or
    // without the leading separator); empty when it would leave the root
    // or names the root itself.
    QString FromStored(const QString &stored) const;
    // The stored form of an absolute path below the root; empty when the
    // path is not below it.
    QString ToStored(const QString &absolute) const;

    // path (absolute, not necessarily existing) lies below the root and no
    // existing part of it below the root is a symbolic link.
    bool Contains(const QString &path) const;

    // Each refuses a path Contains refuses, and returns whether it did it.
    bool RemoveFile(const QString &path) const;
    // Removes folder when it is empty and is not the root.
    bool RemoveFolderIfEmpty(const QString &folder) const;
    // Creates folder with every missing parent below the root.
    bool MakeFolders(const QString &folder) const;
    // Renames a file, never over an existing one.
    bool MoveWithoutReplacing(const QString &from, const QString &to) const;

private:
    QString m_root;
};

} // namespace wc
