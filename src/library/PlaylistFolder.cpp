/*
 * Finds, names, extends and backs up the line-based playlist files of one folder, and keeps the
 * lock file's protected names. readLines drops blank lines and tells a missing file (empty, ok)
 * from an unreadable one. Writes go through QSaveFile, so a failed write leaves the old file.
 * PlaylistLocks reads its file once and changes only memory until Save.
 */
#include "library/PlaylistFolder.h"

#include "library/PlayList.h"
#include "metadata/Normalise.h"
#include "platform/SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace wc {

namespace {

QString withSeparator(const QString &folder)
{
    // An empty folder stays empty, which Lists treats as no folder; "lists" becomes "lists/", and
    // only '/' counts as a closing separator.
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A run of digits from pos, without its leading zeros; pos moves past it.
QStringView digitRun(const QString &text, qsizetype &pos)
{
    qsizetype end = pos;
    while (end < text.size() && text[end].isDigit())
        ++end;
    qsizetype start = pos;
    // Skips leading zeros but keeps the last digit: "007" gives "7" and "000" gives "0", with pos
    // moved past all three.
    while (start + 1 < end && text[start] == u'0')
        ++start;
    pos = end;
    return QStringView(text).mid(start, end - start);
}

// Names as people read them: letters without regard to case, runs of
// digits by their value ("Rock 9" before "Rock 10"); the same in any locale.
int compareNames(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QStringView left = digitRun(a, i), right = digitRun(b, j);
            // A longer run without leading zeros is the larger number, so "9" against "10" is
            // decided by length (1 < 2); runs of equal length compare digit by digit, and "07"
            // equals "7".
            if (left.size() != right.size())
                return left.size() < right.size() ? -1 : 1;
            if (const int order = left.compare(right); order != 0)
                return order;
            continue;
        }
        if (const int order = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive))
            return order;
        ++i;
        ++j;
    }
    return i < a.size() ? 1 : (j < b.size() ? -1 : 0);
}

// Everything before the first dot: ".hidden.m3u" gives an empty name, which Lists skips.
QString nameOfFile(const QString &fileName) { return fileName.section(QLatin1Char('.'), 0, 0); }

// Lines of a text file; empty when it cannot be read, ok says which.
QStringList readLines(const QString &fileName, bool *ok)
{
    QFile file(fileName);
    if (!file.exists()) {
        *ok = true;
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    *ok = true;
    const QString text = DecodePlaylistText(file.readAll());
    QStringList lines;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

bool writeLines(const QString &fileName, const QStringList &lines)
{
    QByteArray out;
    // Each line is written as UTF-8 followed by CRLF, whatever line ends the file used before.
    for (const QString &line : lines)
        out += line.toUtf8() + "\r\n";
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && CommitWhole(file);
}

} // namespace

PlaylistFolder::PlaylistFolder(const QString &folder, const QString &extension)
    : m_folder(withSeparator(folder))
    , m_extension(extension)
{
}

QList<PlaylistFolder::List> PlaylistFolder::Lists() const
{
    QList<List> lists;
    if (m_folder.isEmpty())
        return lists;
    const QDir dir(m_folder);
    const QStringList pattern {QLatin1Char('*') + m_extension};
    // QDir name filters match without regard to case unless told otherwise, so "*.M3U" also finds
    // "rock.m3u"; hidden and system files count too.
    for (const QFileInfo &info : dir.entryInfoList(pattern, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = nameOfFile(info.fileName());
        if (!name.isEmpty())
            lists << List {name, info.absoluteFilePath()};
    }
    std::stable_sort(lists.begin(), lists.end(), [](const List &a, const List &b) {
        const int order = compareNames(a.name, b.name);
        // Names that compare equal, such as "Rock" and "rock", fall back to the file path, so the
        // order does not depend on the directory listing.
        return order != 0 ? order < 0 : a.file < b.file;
    });
    return lists;
}

QString PlaylistFolder::FileOf(const QString &name) const { return m_folder + name + m_extension; }

bool PlaylistFolder::Exists(const QString &name) const
{
    if (QFileInfo::exists(FileOf(name)))
        return true;
    // The exact path misses when the file's name or extension differs in case, so the folder
    // listing is scanned case-insensitively; "Rock.Best.m3u" does not count as "Rock".
    const QString wanted = name + m_extension;
    const QStringList files = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(files.cbegin(), files.cend(),
        [&wanted](const QString &file) { return file.compare(wanted, Qt::CaseInsensitive) == 0; });
}

bool PlaylistFolder::IsUsableName(const QString &name)
{
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    return std::none_of(name.cbegin(), name.cend(),
        [](QChar c) { return c == u'/' || c == u'\\' || c.category() == QChar::Other_Control; });
}

QString PlaylistFolder::FreeName(const QString &wanted) const
{
    // Each candidate is rebuilt from wanted, not from the previous candidate, and the loop runs
    // until Exists finds no file of that name.
    QString name = CapitaliseName(wanted);
    if (!IsUsableName(name))
        return QString();
    // The underscore joins the number; capitalising turns it into a blank.
    for (int n = 1; Exists(name); ++n)
        name = CapitaliseName(wanted + QLatin1Char('_') + QString::number(n));
    return name;
}

bool PlaylistFolder::AppendSongs(const QString &listFile, const QStringList &songs, int *added)
{
    if (added)
        *added = 0;
    bool ok = false;
    QStringList lines = readLines(listFile, &ok);
    if (!ok)
        return false;
    // Duplicates are checked against the file and against songs earlier in the same batch: with
    // lines a, b and songs b, c, c and an empty one, only c is appended and added is 1.
    QSet<QString> present(lines.cbegin(), lines.cend());
    int count = 0;
    for (const QString &song : songs) {
        if (song.isEmpty() || present.contains(song))
            continue;
        present.insert(song);
        lines << song;
        ++count;
    }
    // Nothing new means no write and true with added 0; added is set only after a successful
    // write.
    if (count == 0)
        return true;
    if (!writeLines(listFile, lines))
        return false;
    if (added)
        *added = count;
    return true;
}

QString PlaylistFolder::BackupFileOf(const QString &backupFolder, const QString &name) const
{
    return withSeparator(backupFolder) + name + m_extension;
}

bool PlaylistFolder::Backup(const QString &listFile, const QString &backupFolder, const QString &name) const
{
    if (!QDir().mkpath(backupFolder))
        return false;
    const QString target = BackupFileOf(backupFolder, name);
    QFile source(listFile);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    QSaveFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && CommitWhole(file);
}

PlaylistLocks::PlaylistLocks(const QString &lockFile)
    : m_file(lockFile)
{
    bool ok = false;
    // A missing lock file and an unreadable one both give an empty list; ok is not consulted.
    m_names = readLines(lockFile, &ok);
}

void PlaylistLocks::Add(const QString &name)
{
    if (!m_names.contains(name))
        m_names << name;
}

void PlaylistLocks::Remove(const QString &name) { m_names.removeAll(name); }

bool PlaylistLocks::Save() const { return writeLines(m_file, m_names); }

} // namespace wc
