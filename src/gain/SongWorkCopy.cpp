/*
 * Makes a hidden byte-for-byte copy of a song in the song's own folder, lets a tool change it
 * through Path, and then either renames it over the song or removes it. Make first drops any copy
 * this object still holds and older leftovers of the same song, then copies with the song's
 * permissions. Commit gives the copy the song's modification time, flushes it and renames it.
 * Discard and the destructor remove a copy that was not committed.
 */
#include "gain/SongWorkCopy.h"

#include "platform/LeftoverFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace wc {

SongWorkCopy::SongWorkCopy(const QString &song)
    : m_song(song)
{
}

SongWorkCopy::~SongWorkCopy() { Discard(); }

bool SongWorkCopy::IsWorkCopyName(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.gain-[A-Za-z0-9]{6}(\\.[^.]*)?$"));
    return pattern.match(fileName).hasMatch();
}

void SongWorkCopy::RemoveStaleCopies() const
{
    const QFileInfo song(m_song);
    // Example: for /m/a.b.mp3 the prefix is ".a.b.gain-" and the suffix ".mp3"; the length check
    // then allows exactly six characters between them, so ".a.b.gain-Q3xY9z.mp3" is taken.
    const QString prefix = QLatin1Char('.') + song.completeBaseName() + QStringLiteral(".gain-");
    const QString suffix = song.suffix().isEmpty() ? QString() : QLatin1Char('.') + song.suffix();
    const auto ofThisSong = [&](const QString &name) {
        return name.startsWith(prefix) && name.endsWith(suffix) && name.size() == prefix.size() + 6 + suffix.size()
            && IsWorkCopyName(name);
    };
    for (const QString &leftover : LeftoverFiles(song.absolutePath(), ofThisSong))
        QFile::remove(leftover);
}

bool SongWorkCopy::Make(QString &error)
{
    Discard();
    RemoveStaleCopies();
    if (!CopyBytes(error)) {
        Discard();
        return false;
    }
    return true;
}

bool SongWorkCopy::CopyBytes(QString &error)
{
    const QFileInfo info(m_song);
    QFile song(m_song);
    if (!info.isFile() || !song.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(m_song);
        return false;
    }
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QTemporaryFile copy(
        info.absolutePath() + QStringLiteral("/.") + info.completeBaseName() + QStringLiteral(".gain-XXXXXX") + suffix);
    copy.setAutoRemove(false);
    if (!copy.open()) {
        error = QStringLiteral("cannot write a copy beside %1").arg(m_song);
        return false;
    }
    // Recorded before any byte is copied, so a failure below leaves the partial file named for
    // Make's Discard to remove.
    m_copy = copy.fileName();
    QByteArray block;
    while (!(block = song.read(1 << 20)).isEmpty()) {
        if (copy.write(block) != block.size())
            break;
    }
    // A short write breaks the loop before the song's end, and a failed read also leaves atEnd
    // false, so both cases land here.
    if (!song.atEnd() || !copy.flush() || !copy.setPermissions(info.permissions())) {
        error = QStringLiteral("cannot copy %1 (disk full?)").arg(m_song);
        return false;
    }
    return true;
}

bool SongWorkCopy::Commit(QString &error)
{
    const QFileInfo info(m_song);
    QFile copy(m_copy);
    if (m_copy.isEmpty() || !copy.open(QIODevice::ReadWrite)) {
        error = QStringLiteral("the changed copy of %1 is gone").arg(m_song);
        return false;
    }
    copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
    const bool durable = ::fsync(copy.handle()) == 0;
    copy.close();
    if (!durable || std::rename(QFile::encodeName(m_copy).constData(), QFile::encodeName(m_song).constData()) != 0) {
        error = QStringLiteral("cannot put the changed copy in place of %1").arg(m_song);
        return false;
    }
    // Cleared so that Discard and the destructor no longer act on this path; on any failure above,
    // the copy stays recorded and goes with the object.
    m_copy.clear();
    return true;
}

void SongWorkCopy::Discard()
{
    if (!m_copy.isEmpty())
        QFile::remove(m_copy);
    m_copy.clear();
}

} // namespace wc
