#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct zip;

namespace wc {

// Unpacks a downloaded ZIP archive into a folder, replacing files of the same
// names. Archives come from the internet, so every entry is checked before
// anything is written: an absolute name, a drive name, a ".." step or a
// symbolic link refuses the whole archive, and no file lands outside the
// folder (not even through a link that already stands in it). Files keep
// their execute permission. Blocks; any thread.
class UpdateArchive {
public:
    // True when every entry was unpacked; otherwise Error() says why, and a
    // refused archive has written nothing.
    bool Unpack(const QString &archive, const QString &folder);
    const QString &Error() const { return m_error; }
    // The files written by the last Unpack, relative to the folder.
    const QStringList &Written() const { return m_written; }

    // The entry name as a relative path below the folder (empty for the
    // folder itself), or nothing when it must not be unpacked. Backslashes
    // count as separators.
    static std::optional<QString> SafeRelativePath(const QString &entryName);

private:
    bool fail(const QString &message);
    bool UnpackEntry(zip *archive, qint64 index, const QString &root, const QString &path, bool isFolder);

    QString m_error;
    QStringList m_written;
};

} // namespace wc
