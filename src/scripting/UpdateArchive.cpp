/*
 * Unpacks a ZIP archive in two passes: Unpack checks every entry name with SafeRelativePath and
 * refuses symbolic links before creating the folder, then UnpackEntry writes each entry after
 * checking its resolved folder against the canonical root. fail keeps the message in m_error, and
 * m_written gets each file once it is committed.
 */
#include "scripting/UpdateArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <zip.h>

#include <memory>

namespace wc {

namespace {

struct ZipCloser {
    // The archive is only read, so zip_discard closes it without writing anything back.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// The Unix mode an entry carries, 0 when it was made elsewhere.
quint32 UnixMode(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return 0;
    // The mode sits in the upper 16 bits: attributes 0x81ED0000 give 0100755, a regular file with
    // execute bits.
    return attributes >> 16;
}

bool Inside(const QString &canonicalFolder, const QString &path)
{
    // The separator is appended so that /a/bc does not count as inside /a/b.
    return path == canonicalFolder || path.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

std::optional<QString> UpdateArchive::SafeRelativePath(const QString &entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A leading slash, any colon (a drive name such as C:) or a NUL character refuses the entry.
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return std::nullopt;
    QStringList parts;
    // Empty parts and "." steps are dropped and any ".." refuses: "./dir//f" gives "dir/f", "./"
    // gives the empty path, "a/../b" gives nothing.
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == u"..")
            return std::nullopt;
        if (part != u".")
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

bool UpdateArchive::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool UpdateArchive::Unpack(const QString &archivePath, const QString &folder)
{
    m_error.clear();
    m_written.clear();
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code));
    if (!archive)
        return fail(QStringLiteral("not a readable ZIP archive: %1").arg(archivePath));
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);

    // Every entry is judged before the first is written, so a refused
    // archive leaves the folder as it was.
    QStringList paths;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const std::optional<QString> path = SafeRelativePath(name);
        if (!path)
            return fail(QStringLiteral("archive entry \"%1\" points outside the folder").arg(name));
        if (S_ISLNK(UnixMode(archive.get(), zip_uint64_t(i))))
            return fail(QStringLiteral("archive entry \"%1\" is a symbolic link").arg(name));
        paths.append(*path);
    }

    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create %1").arg(folder));
    // The root is taken after mkpath because canonicalFilePath is empty for a missing path; it
    // resolves links in the folder's own path, so Inside compares resolved paths.
    const QString root = QFileInfo(folder).canonicalFilePath();
    for (zip_int64_t i = 0; i < count; ++i) {
        if (paths.at(i).isEmpty())
            continue;
        // A folder entry is recognised by the trailing slash of its stored name.
        const bool isFolder = QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), 0)).endsWith(u'/');
        // A failure here stops the loop; entries written before it stay written.
        if (!UnpackEntry(archive.get(), i, root, paths.at(i), isFolder))
            return false;
    }
    return true;
}

bool UpdateArchive::UnpackEntry(zip *archive, qint64 index, const QString &root, const QString &path, bool isFolder)
{
    const QString target = root + QLatin1Char('/') + path;
    const QString folder = isFolder ? target : QFileInfo(target).path();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create %1").arg(folder));
    // A link already standing in the folder must not carry the entry out.
    if (!Inside(root, QFileInfo(folder).canonicalFilePath()))
        return fail(QStringLiteral("archive entry \"%1\" would land outside the folder").arg(path));
    if (isFolder)
        return true;
    std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive, zip_uint64_t(index), 0));
    if (!entry)
        return fail(QStringLiteral("cannot read archive entry \"%1\"").arg(path));
    // A link of that name is replaced, never followed (the save file would
    // write to where it points).
    if (QFileInfo(target).isSymLink() && !QFile::remove(target))
        return fail(QStringLiteral("cannot replace the link %1").arg(target));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(target));
    char buffer[65536];
    zip_int64_t got = 0;
    // zip_fread returns 0 at the end and a negative number on a read error, which the check after
    // the loop catches.
    while ((got = zip_fread(entry.get(), buffer, sizeof buffer)) > 0) {
        if (out.write(buffer, got) != got)
            return fail(QStringLiteral("cannot write %1").arg(target));
    }
    if (got < 0 || !out.commit())
        return fail(QStringLiteral("cannot unpack \"%1\"").arg(path));
    // Any execute bit in the stored mode gives execute to owner, group and others; the other mode
    // bits are not applied.
    if (UnixMode(archive, zip_uint64_t(index)) & 0111) {
        QFile::setPermissions(
            target, QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }
    m_written.append(path);
    return true;
}

} // namespace wc
