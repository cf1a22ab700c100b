/*
 * Collects song paths for a playlist by running SongFolderWalker over folders and checking dropped
 * files by name, with one cancel flag shared by both paths. ReadFolder resets the flag, gives the
 * walker a cancel check that goes through Stop, and drops everything found once cancelled. SongsOf
 * calls ReadFolder for each dropped folder and lets each cleaned path in only once.
 */
#include "library/SongFolderReader.h"

#include "library/SongFolderWalker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace wc {

SongFolderReader::SongFolderReader(Cancel cancel)
    : m_cancel(std::move(cancel))
{
}

bool SongFolderReader::Stop()
{
    // The flag is sticky: once the callback answers true it is not asked again, and every later
    // Stop in this reading reports cancelled.
    if (!m_cancelled && m_cancel && m_cancel())
        m_cancelled = true;
    return m_cancelled;
}

QStringList SongFolderReader::ReadFolder(const QString &folder, bool recursive)
{
    m_cancelled = false;
    QStringList songs;
    if (folder.isEmpty())
        return songs; // "" would be read as the working folder
    // A folder that cannot be read has no songs to add; why is of no use to
    // a list that is being filled.
    SongFolderWalker walker([&songs](const QByteArray &path) { songs << QFile::decodeName(path); },
        [](const QByteArray &, const QString &) {});
    walker.SetRecursive(recursive);
    walker.SetCancel([this] { return Stop(); });
    walker.Walk(QFile::encodeName(folder));
    // A cancelled walk has already delivered some songs; they are thrown away so that a cancelled
    // reading gives nothing.
    if (m_cancelled)
        songs.clear();
    return songs;
}

QStringList SongFolderReader::SongsOf(const QStringList &filesAndFolders)
{
    m_cancelled = false;
    QStringList songs;
    QSet<QString> named;
    const auto add = [&](const QString &path) {
        // cleanPath works on the text alone, so "a/./b.mp3" and "a/b.mp3" count as one song, kept
        // in the spelling that came first.
        const QString key = QDir::cleanPath(path);
        if (!named.contains(key)) {
            named.insert(key);
            songs << path;
        }
    };
    for (const QString &item : filesAndFolders) {
        if (Stop())
            return {};
        const QFileInfo info(item);
        if (info.isDir()) {
            const QStringList found = ReadFolder(item, true);
            if (m_cancelled)
                return {};
            for (const QString &song : found)
                add(song);
        } else if (info.isFile() && SongFolderWalker::IsSongName(QFile::encodeName(info.fileName()))) {
            add(item);
        }
    }
    return songs;
}

} // namespace wc
