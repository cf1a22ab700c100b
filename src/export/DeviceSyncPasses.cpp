// The sync itself: the plan carried out on the player, and its list file.
#include "export/DeviceSync.h"

#include "export/FatFileName.h"
#include "export/FileCopier.h"
#include "platform/LeftoverFiles.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace wc {

namespace {

// What the list file names at each moment of a sync.
enum class Stage {
    BeforeDeleting, // the songs that stay where they are
    AfterMoving,    // every song kept, at its place now
    Done,           // and every copy that is whole on the player
};

QString StoredFolderOf(const QString &stored) { return stored.section(QLatin1Char('\\'), 0, -2); }

QString StoredNameOf(const QString &stored) { return stored.section(QLatin1Char('\\'), -1); }

// Removes what copies cut short by a killed program left in a folder of the
// player: they are never songs and would only take room for ever.
void RemoveStaleCopies(const DeviceRoot &root, const QString &folder)
{
    for (const QString &leftover : LeftoverFiles(folder, FileCopier::IsTemporaryName))
        root.RemoveFile(leftover);
}

} // namespace

QString DeviceSync::NumberedTarget(const QString &fileName, int n) const
{
    const QString name = StoredNameOf(fileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    const QString number = n < 10000 ? QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) : QString::number(n);
    // The number makes the name longer; it is cut again to fit FAT.
    return StoredFolderOf(fileName) + QLatin1Char('\\')
        + FatSafeName(number + QLatin1String(" - ") + name.left(dot < 0 ? name.size() : dot), ext);
}

SyncResult DeviceSync::Synchronize(const ExportProgress &progress)
{
    SyncResult result;
    progress.Text(QStringLiteral("MSG_SyncDevice"), {m_deviceName});
    if (!m_root.IsValid()) {
        result.error = QStringLiteral("no player chosen");
        return result;
    }
    QList<SyncPlanRecord> plan = Plan();
    const bool changesKeptSongs = std::any_of(plan.cbegin(), plan.cend(),
        [this](const SyncPlanRecord &record) { return record.DoDel || (!m_createPaths && !record.DoCopy); });
    // Before a song is deleted or moved the list file stops naming it.
    if (changesKeptSongs && !WriteInfo(plan, result, int(Stage::BeforeDeleting)))
        return result;
    const bool deleted = DeletePass(plan, result, progress);
    if (deleted && !m_createPaths && !WriteInfo(plan, result, int(Stage::AfterMoving)))
        return result;
    const bool copied = deleted && CopyPass(plan, result, progress);
    result.cancelled = !copied;
    // Also after a cancel: the list file then names what the player holds.
    progress.Text(QStringLiteral("MSG_CreateInfoFile"), {InfoFilePath()});
    WriteInfo(plan, result, int(Stage::Done));
    return result;
}

bool DeviceSync::DeletePass(QList<SyncPlanRecord> &plan, SyncResult &result, const ExportProgress &progress)
{
    progress.Text(QStringLiteral("MSG_DeleteFromDevice"), {m_deviceName});
    const int maximum = int(plan.size()) + 1;
    int position = 0;
    for (SyncPlanRecord &record : plan) {
        progress.Gauge(++position, maximum);
        if (progress.IsCancelled())
            return false;
        const QFileInfo file(record.CopyFile);
        if (record.DoDel) {
            if (m_root.RemoveFile(record.CopyFile)) {
                ++result.deleted;
                m_root.RemoveFolderIfEmpty(file.path());
            } else if (file.exists()) {
                record.DoDel = false; // stays on the player, and in its list
                ++result.deleteFailed;
            }
        } else if (!m_createPaths && !record.DoCopy && QFileInfo(file.path()).canonicalFilePath() != m_root.Path()) {
            const QString target = m_root.Path() + QLatin1Char('/') + file.fileName();
            // A kept song that cannot move stays where it is: it may be the
            // only copy of the song anywhere.
            if (m_root.MoveWithoutReplacing(record.CopyFile, target)) {
                ++result.moved;
                m_root.RemoveFolderIfEmpty(file.path());
                record.CopyFile = target;
            } else {
                ++result.moveFailed;
            }
        }
    }
    return true;
}

bool DeviceSync::CopyPass(QList<SyncPlanRecord> &plan, SyncResult &result, const ExportProgress &progress)
{
    progress.Text(QStringLiteral("MSG_CopyToDevice"));
    const int maximum = int(plan.size()) + 1;
    int position = 0;
    int n = 1;
    QSet<QString> tidied;
    for (SyncPlanRecord &record : plan) {
        progress.Gauge(++position, maximum);
        if (progress.IsCancelled())
            return false;
        if (!record.DoCopy)
            continue;
        if (m_numbers)
            record.FileName = NumberedTarget(record.FileName, n);
        const QString target = m_root.FromStored(record.FileName);
        const QString folder = QFileInfo(target).path();
        if (target.isEmpty() || !m_root.MakeFolders(folder)) {
            ++result.refused;
            continue;
        }
        if (!tidied.contains(folder)) {
            tidied.insert(folder);
            RemoveStaleCopies(m_root, folder);
        }
        if (DiskFree() + m_slack <= record.FileSize) {
            ++result.noRoom;
            continue;
        }
        ++n;
        if (FileCopier::Copy(record.CopyFile, target, FileCopier::Options {true}))
            ++result.copied;
        else if (DiskFree() < record.FileSize)
            ++result.noRoom;
        else
            ++result.copyFailed;
    }
    return true;
}

bool DeviceSync::WriteInfo(const QList<SyncPlanRecord> &plan, SyncResult &result, int stage)
{
    DeviceInfoFile::Info info {m_deviceName, {}, m_createPaths, m_numbers, {}};
    QString current = QStringLiteral("*");
    int listed = 0;
    for (const SyncPlanRecord &record : plan) {
        if (record.DoDel)
            continue;
        const bool moves = !m_createPaths && !record.DoCopy;
        if (stage == int(Stage::BeforeDeleting) && (record.DoCopy || moves))
            continue;
        if (stage == int(Stage::AfterMoving) && record.DoCopy)
            continue;
        if (info.playlists.isEmpty() || record.ListName != current) {
            current = record.ListName;
            info.playlists.append({current, {}});
        }
        const QString path = record.DoCopy ? m_root.FromStored(record.FileName) : record.CopyFile;
        const QString stored = m_root.ToStored(path);
        if (!path.isEmpty() && !stored.isEmpty() && m_root.Contains(path) && QFileInfo(path).isFile()) {
            info.playlists.last().songs << stored;
            ++listed;
        }
    }
    const QDateTime now = Now();
    if (!DeviceInfoFile::Write(InfoFilePath(), info, now)) {
        result.error = QStringLiteral("the list file %1 could not be written").arg(InfoFilePath());
        result.listWritten = false;
        return false;
    }
    m_lastSync = DeviceInfoFile::FormatLastSync(now);
    result.listWritten = true;
    result.listed = listed;
    result.sections = int(info.playlists.size());
    return true;
}

} // namespace wc
