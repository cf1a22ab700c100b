#pragma once

#include "library/Mp3Fixture.h"
#include "library/PlayList.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <string>

namespace wc::test {

// A library folder of small songs named "Artist - Title.mp3" (no tags, so
// the names give artist and title) and an empty folder standing in for a
// player or an export target.
class ExportFixture {
public:
    // A song of `seconds` in the library; name without extension.
    QString Song(const QString &name, double seconds = 60) const
    {
        return WriteMp3(m_dir.file(QStringLiteral("library/") + name + QStringLiteral(".mp3")), seconds);
    }
    // A song already on the player, at a path below its top folder.
    QString OnDevice(const QString &relative, double seconds = 60) const
    {
        return WriteMp3(Device() + QLatin1Char('/') + relative, seconds);
    }
    QString Device() const
    {
        QDir().mkpath(m_dir.file(QStringLiteral("device")));
        return QFileInfo(m_dir.file(QStringLiteral("device"))).canonicalFilePath();
    }
    QString Folder(const QString &name) const
    {
        QDir().mkpath(m_dir.file(name));
        return QFileInfo(m_dir.file(name)).canonicalFilePath();
    }
    // Every file below folder, relative to it, sorted; hidden ones too.
    static QStringList FilesBelow(const QString &folder)
    {
        QStringList files;
        const QDir root(folder);
        QList<QString> pending {folder};
        while (!pending.isEmpty()) {
            const QDir dir(pending.takeFirst());
            for (const QFileInfo &entry :
                dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
                if (entry.isDir() && !entry.isSymLink())
                    pending << entry.filePath();
                else
                    files << root.relativeFilePath(entry.filePath());
            }
        }
        files.sort();
        return files;
    }
    // Lists and bytes as one text each, so a failed comparison reads.
    static std::string Text(const QStringList &texts) { return texts.join(QStringLiteral(" | ")).toStdString(); }
    static std::string Text(const QByteArray &bytes) { return bytes.toStdString(); }
    static void Fill(TPlayList &list, const QStringList &paths)
    {
        list.AllowDuplicatePaths = list.AllowDuplicateTitles = true;
        for (const QString &path : paths)
            list.AddFile(path);
    }

    TempDir m_dir;
};

} // namespace wc::test
