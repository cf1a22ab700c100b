/*
 * Maps a filed recording's path to the hidden path it is written under and back, by adding or
 * stripping a leading dot and a suffix on the part after the last slash, and finds such files left
 * in a folder.
 */
#include "library/TemporaryRecording.h"

#include <QDir>
#include <QFileInfo>

namespace wc {

namespace {

const QLatin1Char kHidden('.');
const QLatin1String kSuffix(".recording");

qsizetype fileNameStart(const QString &path) { return path.lastIndexOf(QLatin1Char('/')) + 1; }

} // namespace

QString TemporaryRecordingName(const QString &filedFile)
{
    const qsizetype start = fileNameStart(filedFile);
    // With no slash, start is 0 and the whole string is the name; "a/Song.MP3" becomes
    // "a/.Song.MP3.recording".
    return filedFile.left(start) + kHidden + filedFile.mid(start) + kSuffix;
}

bool IsTemporaryRecording(const QString &file)
{
    const QStringView name = QStringView(file).mid(fileNameStart(file));
    // The length test wants at least one character between the dot and the suffix, so a file named
    // ".recording" alone is not one.
    return name.size() > 1 + kSuffix.size() && name.startsWith(kHidden) && name.endsWith(kSuffix);
}

QString FiledRecordingName(const QString &temporaryFile)
{
    if (!IsTemporaryRecording(temporaryFile))
        return temporaryFile;
    const qsizetype start = fileNameStart(temporaryFile);
    return temporaryFile.left(start) + temporaryFile.mid(start + 1, temporaryFile.size() - start - 1 - kSuffix.size());
}

QStringList TemporaryRecordingsIn(const QString &folder)
{
    QStringList found;
    const QDir dir(folder);
    for (const QFileInfo &info :
        dir.entryInfoList({QLatin1String("*") + kSuffix}, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        if (IsTemporaryRecording(info.fileName()))
            found << info.absoluteFilePath();
    }
    return found;
}

} // namespace wc
