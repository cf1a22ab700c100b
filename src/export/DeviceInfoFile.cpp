/*
 * Writes and reads a portable player's list file. Compose builds one numbered section per
 * playlist, then [INFO], as CR LF text, and chooses Windows-1252 or UTF-8 bytes for it. Write
 * passes those bytes to a QSaveFile. Parse decodes the bytes with DecodePlaylistText, splits them
 * into lower-cased INI sections with ParseIni, and rebuilds an Info from them. No count in the
 * file is trusted: each reading loop is capped by what the parsed sections actually hold.
 */
#include "export/DeviceInfoFile.h"

#include "library/PlayList.h"
#include "platform/SaveFileCommit.h"
#include "platform/Windows1252.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QSaveFile>

namespace wc {

namespace {

using Section = QHash<QString, QString>; // keys in lower case

// Sections by lower-case name; the first of repeated keys or sections wins,
// as the private-profile reader of other installations does.
QHash<QString, Section> ParseIni(const QString &text)
{
    QHash<QString, Section> sections;
    Section *current = nullptr;
    // Splitting on '\n' leaves the '\r' of each CR LF at the line's end, and trimmed() then
    // removes it.
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // A comment is recognised only when ';' starts the line; a ';' later in a value is kept as
        // text.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toString().toLower();
            // A repeated section sets current to null, so its keys are skipped until the next
            // header. The first section of that name keeps its own keys.
            current = sections.contains(name) ? nullptr : &sections[name];
            continue;
        }
        // The split is at the first '=', so "Song1=\A=B.MP3" keeps "\A=B.MP3" as its value.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Keys before any header, keys under a repeated header, and lines without '=' are all
        // dropped.
        if (!current || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toString().toLower();
        if (!current->contains(key))
            current->insert(key, line.mid(equals + 1).trimmed().toString());
    }
    return sections;
}

int IntegerOf(const Section &section, const QString &key)
{
    bool ok = false;
    const int value = section.value(key).toInt(&ok);
    // A missing or non-numeric value counts as 0, so "PlaylistCount=abc" yields no playlists.
    return ok ? value : 0;
}

} // namespace

QString DeviceInfoFile::FormatLastSync(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

QByteArray DeviceInfoFile::Compose(const Info &info, const QDateTime &lastSync)
{
    QString text;
    const auto line = [&text](const QString &content) {
        text += content;
        text += QLatin1String("\r\n");
    };
    const auto flag = [](bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); };
    // Counts the sections written; it is stored as PlaylistCount, and Parse reads back exactly
    // that many.
    int section = 0;
    for (const Playlist &list : info.playlists) {
        line(QStringLiteral("[PLAYLIST-%1]").arg(++section));
        line(QLatin1String("Name=") + (list.name.isEmpty() ? QString(RootListName) : list.name));
        // Songs are numbered from 1: two songs give Song1, Song2 and then Count=2.
        for (int k = 0; k < list.songs.size(); ++k)
            line(QStringLiteral("Song%1=%2").arg(k + 1).arg(list.songs.at(k)));
        // A list without songs gets no Count, so Parse reads 0 for it and drops the section.
        if (!list.songs.isEmpty())
            line(QStringLiteral("Count=%1").arg(list.songs.size()));
    }
    line(QStringLiteral("[INFO]"));
    line(QLatin1String("Name=") + info.name);
    line(QStringLiteral("Device="));
    line(QLatin1String("LastSync=") + FormatLastSync(lastSync));
    line(QLatin1String("CreatePath=") + flag(info.createPaths));
    line(QLatin1String("Numbers=") + flag(info.numbers));
    line(QStringLiteral("PlaylistCount=%1").arg(section));
    // The code page's bytes of a name like "BeyoncÃ©" are valid UTF-8 and
    // would read back as "Beyoncé", naming a song the player does not hold.
    if (Windows1252::canEncode(text)) {
        const QByteArray codePage = Windows1252::encode(text);
        // Pure ASCII text passes the second test, because its bytes decode to the same text.
        // "Café" fails UTF-8 validation on the lone byte E9, so the code page is kept as well.
        if (!QByteArrayView(codePage).isValidUtf8() || QString::fromUtf8(codePage) == text)
            return codePage;
    }
    return text.toUtf8();
}

bool DeviceInfoFile::Write(const QString &path, const Info &info, const QDateTime &lastSync)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Compose(info, lastSync);
    // On a short write, cancelWriting makes the following commit discard the temporary file, so
    // the old list file stays as it was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return CommitWhole(file);
}

bool DeviceInfoFile::Read(const QString &path, const QString &defaultName, Info &info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Any readable file counts as success, even an empty one; the Info then holds only the
    // defaults.
    info = Parse(file.readAll(), defaultName);
    return true;
}

DeviceInfoFile::Info DeviceInfoFile::Parse(const QByteArray &bytes, const QString &defaultName)
{
    const QHash<QString, Section> sections = ParseIni(DecodePlaylistText(bytes));
    const Section head = sections.value(QStringLiteral("info"));
    Info info;
    info.name = head.value(QStringLiteral("name"), defaultName);
    info.lastSync = head.value(QStringLiteral("lastsync"));
    info.createPaths = head.value(QStringLiteral("createpath"), QStringLiteral("T")) == QLatin1String("T");
    info.numbers = head.value(QStringLiteral("numbers"), QStringLiteral("F")) == QLatin1String("T");
    // A count larger than the file's sections or keys can be is cut to
    // those, so a damaged file cannot keep the reader busy.
    const int lists = qMin(IntegerOf(head, QStringLiteral("playlistcount")), int(sections.size()));
    // With PlaylistCount=5 but only [INFO] and [PLAYLIST-1] present, lists is min(5, 2) = 2. The
    // missing PLAYLIST-2 reads as an empty section and is dropped.
    for (int i = 1; i <= lists; ++i) {
        const Section section = sections.value(QStringLiteral("playlist-%1").arg(i));
        Playlist list {section.value(QStringLiteral("name")), {}};
        // With Count=3 and the keys name, song1, song2 and count, the cap is min(3, 4) = 3. The
        // missing song3 is empty and is skipped below.
        const int count = qMin(IntegerOf(section, QStringLiteral("count")), int(section.size()));
        for (int k = 1; k <= count; ++k) {
            const QString song = section.value(QStringLiteral("song%1").arg(k));
            if (!song.isEmpty())
                list.songs << song;
        }
        if (!list.songs.isEmpty())
            info.playlists << list;
    }
    return info;
}

} // namespace wc
