/*
 * Copies a list's songs into a folder named after the list, with a PartWriter holding the current
 * part's folder, numbering and copied names while Run walks the songs in order. Run first sums the
 * whole list's measure to choose between Part1 and the list's own folder, then calls Finish to
 * move on once the running sum passes the limit. Playlists hold only the names actually copied.
 */
#include "export/FolderExport.h"

#include "export/FatFileName.h"
#include "export/FileCopier.h"
#include "library/PlayList.h"
#include "metadata/Normalise.h"
#include "platform/SaveFileCommit.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace wc {

namespace {

// The part being filled: its folder, the names copied into it so far.
class PartWriter {
public:
    // Options and result are held by reference and must outlive the writer; part 0 is the list's
    // own folder, with no Part subfolder.
    PartWriter(const FolderExportOptions &options, int part, FolderExportResult &result)
        : m_options(options)
        , m_part(part)
        , m_result(result)
    {
    }

    QString Folder() const
    {
        QString folder = m_options.exportDir + QLatin1Char('/') + FatSafeName(m_options.listName);
        if (m_part > 0)
            folder += QStringLiteral("/Part%1").arg(m_part);
        return folder;
    }

    // Creates the part's folder once.
    bool MakeFolder()
    {
        // After Finish the part number changes, so Folder() no longer matches m_made and the next
        // part's folder is made on its first song; a failed mkpath returns false.
        if (m_made != Folder() && QDir().mkpath(Folder()))
            m_made = Folder();
        return m_made == Folder();
    }

    // The next song's name in this part: numbering starts at 1 in every part.
    QString NextName(const TPlayListType &song)
    {
        // The number is raised before the name is built, so a part's first song gets 1; a song
        // whose copy then fails still uses up its number.
        ++m_number;
        const QString stem = m_options.numbered ? NumberedSongFileName(m_number, song.Artist, song.Title, QString())
                                                : SongFileName(song.Artist, song.Title, QString());
        return FatSafeName(stem, SongFileExt);
    }

    void Copied(const QString &name)
    {
        // A folder is listed on its part's first successful copy, so a part whose songs all fail
        // is not listed.
        if (m_lines.isEmpty() && !m_result.folders.contains(Folder()))
            m_result.folders << Folder();
        m_lines << name;
    }

    // Writes the part's playlist and starts the next part.
    void Finish()
    {
        // A part with no copied song gets no playlist file.
        if (!m_lines.isEmpty() && m_options.writePlaylist)
            WritePlaylist();
        m_lines.clear();
        m_number = 0;
        ++m_part;
    }

private:
    void WritePlaylist()
    {
        const QString path = Folder() + QLatin1Char('/') + FatSafeName(m_options.listName, m_options.playlistExt);
        QByteArray text;
        for (const QString &line : std::as_const(m_lines))
            text += line.toUtf8() + "\r\n";
        QDir().mkpath(Folder());
        QSaveFile file(path);
        // The path counts as written only when the whole text was written and committed; otherwise
        // one failure line is added instead.
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && CommitWhole(file))
            m_result.playlists << path;
        else
            m_result.failures << QStringLiteral("%1: the playlist could not be written").arg(path);
    }

    const FolderExportOptions &m_options;
    int m_part;
    FolderExportResult &m_result;
    QStringList m_lines;
    int m_number = 0;
    QString m_made; // the folder known to exist
};

// The measure a part is filled by: bytes or seconds of a song.
qint64 MeasureOf(const TPlayListType &song, SplitMode split)
{
    return split == SplitMode::Minutes ? song.DurationSeconds() : qint64(song.FileLength);
}

qint64 LimitOf(const FolderExportOptions &options)
{
    if (options.split == SplitMode::Minutes)
        return qint64(options.maxMinutes) * 60;
    // Megabytes are binary here: 700 gives 700 × 1024 × 1024 = 734003200 bytes.
    return qint64(options.maxMegabytes) * 1024 * 1024;
}

} // namespace

FolderExportResult FolderExport::Run(
    const TPlayList &songs, const FolderExportOptions &options, const ExportProgress &progress)
{
    FolderExportResult result;
    const int n = songs.Count();
    progress.Text(QStringLiteral("MSG_InsertTitles"));
    progress.Gauge(0, n);
    const qint64 limit = LimitOf(options);
    qint64 total = 0;
    for (int i = 0; i < n; ++i)
        total += MeasureOf(*songs.EntryAt(i), options.split);
    // Split lists start in Part1 only when they need more than one part's
    // worth; a list that fits stays in the list's folder.
    const int firstPart = options.split != SplitMode::None && total >= limit ? 1 : 0;
    PartWriter part(options, firstPart, result);
    qint64 running = 0;
    for (int i = 0; i < n; ++i) {
        progress.Gauge(i + 1, n);
        if (progress.IsCancelled()) {
            result.cancelled = true;
            return result;
        }
        const TPlayListType &song = *songs.EntryAt(i);
        if (options.split != SplitMode::None) {
            running += MeasureOf(song, options.split);
            // Example: limit 100, songs of 60 and 50: the second makes running 110, so the first
            // part is finished with one song and the next part starts at 50.
            if (running > limit) {
                part.Finish();
                running = MeasureOf(song, options.split);
            }
        }
        progress.Text(QStringLiteral("MSG_CopyTitle"), {song.Title});
        const QString name = part.NextName(song);
        const QString target = part.Folder() + QLatin1Char('/') + name;
        QString error;
        // A folder that cannot be made leaves error empty, which selects the failure text below.
        if (part.MakeFolder() && FileCopier::Copy(song.Path + song.FileName, target, &error)) {
            ++result.copied;
            result.bytes += song.FileLength;
            part.Copied(name);
        } else {
            ++result.failed;
            result.failures << (error.isEmpty() ? QStringLiteral("cannot create %1").arg(part.Folder()) : error);
        }
    }
    // Writes the last part's playlist; a cancel returns earlier, so the part being filled then
    // gets none.
    part.Finish();
    return result;
}

FolderCheck FolderExport::Check(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return FolderCheck::Empty;
    const QFileInfo info(folder);
    if (info.isDir())
        return FolderCheck::Usable;
    return info.exists() ? FolderCheck::NotFolder : FolderCheck::Missing;
}

bool FolderExport::Create(const QString &folder)
{
    return !folder.trimmed().isEmpty() && QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

} // namespace wc
