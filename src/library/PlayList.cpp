/*
 * Implements the playlist model. Its entries live in the TRecordList base, and a single current
 * entry is chosen with Select. Adding a file reads its tags and audio data through one shared MPEG
 * analyser and rejects duplicates by path or by title and artist, using hash counts of digests.
 * When a string list (m_strings) is attached, the entry's display line is kept in it. Loading
 * decodes M3U bytes as UTF-8 or Windows-1252 and adds one entry per line, while saving writes full
 * paths as UTF-8. Rating, situation and gain sit at fixed places in each entry's comment buffer.
 */
#include "library/PlayList.h"
#include "library/SongCompleteness.h"
#include "platform/RegularFile.h"

#include "metadata/CharacterCase.h"
#include "metadata/ID3v1.h"
#include "metadata/ID3v2.h"
#include "metadata/MPEGaudio.h"
#include "metadata/Normalise.h"
#include "metadata/SongNames.h"
#include "platform/Windows1252.h"

#include "platform/SaveFileCommit.h"
#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace wc {

namespace {

// Durations are stored as fractions of a day. SecondsToDays and DaysToWholeSeconds convert them
// with this factor.
constexpr double kSecondsPerDay = 86400.0;

// A path written on Windows (drive letter, UNC) separates with backslashes
// too; on Linux a backslash is an ordinary character of a file name.
bool isWindowsPath(const QString &path)
{
    // Matches the drive-letter form, a letter followed by a colon, or a path opened by two
    // backslashes.
    return (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        || path.startsWith(QLatin1String("\\\\"));
}

qsizetype lastSeparator(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // On a Windows-style path the later of slash and backslash wins. On "/home/x\y.mp3" only the
    // slash counts, so the file name is "x\y.mp3".
    return isWindowsPath(path) ? std::max(slash, path.lastIndexOf(QLatin1Char('\\'))) : slash;
}

// With no separator, lastSeparator gives -1 and the whole path is the name.
QString fileNameOf(const QString &path) { return path.mid(lastSeparator(path) + 1); }

// The folder part of a song path with exactly one closing separator. The
// two backslashes that open a Windows network path are no doubled
// separator: made one, the path would read back as a name in the list's own
// folder.
QString folderOf(const QString &path)
{
    QString folder = path.left(lastSeparator(path) + 1);
    const bool windows = isWindowsPath(path);
    const auto separatorAt = [&](qsizetype i) {
        return folder.at(i) == QLatin1Char('/') || (windows && folder.at(i) == QLatin1Char('\\'));
    };
    const qsizetype root = path.startsWith(QLatin1String("\\\\")) ? 2 : 0;
    // Removes separators standing just before the closing one, so "/music//a.mp3" gives "/music/".
    // The loop never shortens below root + 1 characters, so a network path's two opening
    // backslashes are kept.
    while (folder.size() > root + 1 && separatorAt(folder.size() - 2))
        folder.remove(folder.size() - 2, 1);
    return folder;
}

// "mm:ss"; built by hand, as a long list makes one for every line.
QString minutesSeconds(double days)
{
    const int seconds = DaysToWholeSeconds(days);
    // Hours are dropped: 3725 seconds (1 h 2 min 5 s) gives 62 minutes, taken modulo 60 as 2, and
    // shows as "02:05".
    const int minutes = (seconds / 60) % 60, rest = seconds % 60;
    const QChar text[5] = {QChar(u'0' + minutes / 10), QChar(u'0' + minutes % 10), QChar(u':'), QChar(u'0' + rest / 10),
        QChar(u'0' + rest % 10)};
    return QString(text, 5);
}

// A line of a playlist file written on Windows (drive letter, UNC path) is
// kept as it stands; a line that is not absolute is relative to the list.
bool isRelativeLine(const QString &line)
{
    if (line.startsWith(QLatin1Char('/')))
        return false;
    const bool driveLetter = line.size() >= 2 && line.at(1) == QLatin1Char(':') && line.at(0).isLetter();
    // A drive letter, a double backslash or any colon keeps the line as written. "sub/a.mp3" is
    // relative and gets the list's folder put in front.
    return !driveLetter && !line.contains(QLatin1String("\\\\")) && !line.contains(QLatin1Char(':'));
}

QString decodePlaylistBytes(const QByteArray &bytes)
{
    // Checked whole, not by decoding: a decoder takes a sequence cut off at
    // the very end for the start of more input and drops it.
    QString text = QByteArrayView(bytes).isValidUtf8() ? QString::fromUtf8(bytes)
                                                       : Windows1252::decode(bytes); // lists written by older programs
    // Removes a leading byte order mark so that it does not become part of the first path.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Upper case as the duplicate test compares it: per character, as the
// entries' artists were upper-cased, so "ÖßCHEN" meets itself; plain ASCII
// (most paths and titles) without the case tables.
QString upperKey(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        // The fast path upper-cases ASCII only. The first character at or above 0x80 hands the
        // whole text to UpperPerCharacter.
        if (c >= 0x80)
            return UpperPerCharacter(text);
        *to++ = QChar(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
    }
    return out;
}

// A partial recording's comment begins with its mark, just where rating,
// situation and gain are written; the code goes before the mark instead, so
// the song keeps both (the code read as no rating and no gain).
void keepPartialMark(TPlayListType &entry)
{
    const QString comment = entry.Comment();
    const QString mark = PartialMarkOf(comment);
    // Acts only when the whole comment is the mark. Such a comment is rewritten as
    // CommentPrefix(0, 0, 256), which is "000+256", followed by the mark and cut to CommentSize.
    // The setters then overwrite the code part in place.
    if (!mark.isNull() && mark.size() == comment.size())
        entry.SetCommentText(CodeAndPartialMark(CommentPrefix(0, 0, 256), mark, TPlayListType::CommentSize));
}

int numberOrDefault(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // A number with a space anywhere counts as unset: "5 " and " 12" both give the fallback.
    return ok && !text.contains(QLatin1Char(' ')) ? value : fallback;
}

} // namespace

const QString &TPlayListType::EmptyCommentBuffer()
{
    // A comment buffer of CommentSize NUL characters.
    static const QString zeros(CommentSize, QChar(0));
    return zeros;
}

void TPlayListType::SetCommentText(const QString &text)
{
    const QString cut = text.left(CommentSize);
    // The buffer always holds exactly CommentSize characters, padded with NULs. CommentLength
    // records how many of them are real text.
    CommentBuffer = cut + QString(CommentSize - cut.size(), QChar(0));
    CommentLength = int(cut.size());
}

int TPlayListType::DurationSeconds() const { return DaysToWholeSeconds(Duration); }

double SecondsToDays(double seconds) { return seconds / kSecondsPerDay; }

// Rounds to the nearest second, so 183.4 seconds stored in days gives 183.
int DaysToWholeSeconds(double days) { return int(std::lround(days * kSecondsPerDay)); }

QString DecodePlaylistText(const QByteArray &bytes) { return decodePlaylistBytes(bytes); }

TMPEGaudio &MPEGAnalyser()
{
    // One analyser is shared by every playlist, WriteTags and RefreshAudioInfo. Each LoadFromFile
    // replaces its state, so its values must be read before the next load.
    static TMPEGaudio analyser;
    return analyser;
}

QString CommentPrefix(int rating, int situation, int gain)
{
    // For rating 5, situation 3 and gain -12 this gives "5" + "03" + "-" + "012" = "503-012". The
    // rating keeps only its first digit, and a gain of 0 is written "-000".
    const QString ratingText = QString::number(rating).left(1);
    const QString situationText = situation < 10 ? QStringLiteral("0%1").arg(situation) : QString::number(situation);
    return ratingText + situationText + (gain > 0 ? QLatin1Char('+') : QLatin1Char('-'))
        + QStringLiteral("%1").arg(std::abs(gain), 3, 10, QLatin1Char('0'));
}

bool WriteTags(const QString &artist, const QString &title, const QString &comment, const QString &album,
    const QString &year, const QString &genre, const QString &fileName, const QString &encoder)
{
    TMPEGaudio &analyser = MPEGAnalyser();
    analyser.LoadFromFile(fileName);
    TID3v2 &v2 = analyser.ID3v2();
    v2.SetTitle(title);
    v2.SetArtist(artist);
    v2.SetComment(comment);
    v2.SetAlbum(album);
    v2.SetYear(year);
    v2.SetGenre(genre);
    if (!encoder.isEmpty())
        v2.SetEncoder(encoder);
    // The ID3v2 tag is always written. The ID3v1 tag is rewritten only if the file already has
    // one, and the result is true only when both writes succeeded.
    const bool v2Written = v2.SaveToFile(fileName);

    TID3v1 &v1 = analyser.ID3v1();
    const auto writeV1 = [&] {
        v1.SetTitle(title);
        v1.SetArtist(artist);
        v1.SetComment(comment);
        v1.SetAlbum(album);
        v1.SetYear(year);
        v1.SetGenreID(quint8(GenreIndexOf(genre)));
        return v1.SaveToFile(fileName);
    };
    bool v1Written = true;
    if (v1.Exists())
        v1Written = writeV1();
    // At least an ID3v1 tag when the ID3v2 one cannot be written; the write
    // still failed, since the ID3v2 tag keeps its old texts.
    if (!v2Written && !v1.Exists())
        writeV1();
    return v2Written && v1Written;
}

// ---------------------------------------------------------------------------

TPlayList::TPlayList(QObject *parent)
    : QObject(parent)
{
    // Creates the shared analyser on first use, before any list needs it.
    MPEGAnalyser();
}

TPlayList::~TPlayList()
{
    // Detaching the string list first keeps Clear from emptying it while the list is destroyed.
    m_strings = nullptr;
    Clear();
}

TPlayListType *TPlayList::SelectEntry(int index)
{
    Select(index);
    return Current();
}

QString TPlayList::MakeTitleKey(const QString &title, const QString &artist)
{
    // The NUL between the parts keeps "AB"+"C" and "A"+"BC" from giving the same key.
    return upperKey(title) + QChar(0) + upperKey(artist);
}

void TPlayList::UpdateKeys(TPlayListType &entry)
{
    // Both digests must be recomputed whenever the path, file name, title or artist changes. The
    // setters wrap this in IndexEntry(-1) before and IndexEntry(+1) after, so the counts stay in
    // step.
    entry.PathDigest = qHash(upperKey(entry.Path + entry.FileName));
    entry.TitleDigest = qHash(MakeTitleKey(entry.Title, entry.Artist));
}

void TPlayList::IndexEntry(const TPlayListType &entry, int delta)
{
    const auto count = [delta](QHash<size_t, int> &keys, size_t key) {
        // Each digest maps to the number of entries that carry it, and the key is dropped at zero.
        // So contains() means at least one entry still has that digest.
        const int n = keys.value(key) + delta;
        if (n > 0)
            keys.insert(key, n);
        else
            keys.remove(key);
    };
    count(m_pathKeys, entry.PathDigest);
    count(m_titleKeys, entry.TitleDigest);
}

QString TPlayList::SharedFolder(const QString &folder)
{
    // Entries of one folder share the stored QString, so Qt's implicit sharing keeps a single copy
    // of the folder text.
    const auto known = m_folders.constFind(folder);
    if (known != m_folders.constEnd())
        return *known;
    m_folders.insert(folder);
    return folder;
}

void TPlayList::Delete(int index)
{
    Select(index);
    if (!Current())
        return;
    // The digest counts are reduced before the entry goes. An index out of range leaves nothing
    // current and returns without changes.
    IndexEntry(*Current(), -1);
    Modified = true;
    delete m_current;
    m_current = nullptr;
    RemoveRecord(index);
    // The display line is removed only when the string list reaches that index.
    if (m_strings && index < m_strings->size())
        m_strings->removeAt(index);
    emit OnChange();
    emit OnDelete(index);
}

void TPlayList::Clear()
{
    TRecordList::Clear();
    m_pathKeys.clear();
    m_titleKeys.clear();
    m_folders.clear();
    if (m_strings)
        m_strings->clear();
    emit OnChange();
    emit OnClear();
    // Set after the signals, so a cleared list counts as unmodified.
    Modified = false;
}

bool TPlayList::IsDuplicate(
    const QString &pathKey, const QString &titleKey, const QString &title, const QString &artist)
{
    const bool pathHit = !AllowDuplicatePaths && m_pathKeys.contains(qHash(pathKey));
    const bool titleHit = !AllowDuplicateTitles && m_titleKeys.contains(qHash(titleKey));
    if (!pathHit && !titleHit)
        return false;
    // A digest hit alone could be a hash collision. Only a text comparison against an entry
    // confirms a duplicate.
    const size_t pathDigest = qHash(pathKey);
    const QString upperTitle = upperKey(title);
    const QString upperArtist = upperKey(artist);
    // A hit: find the first matching entry, which stays selected. The
    // cheap comparisons go first, so that a list of many songs by one
    // artist or in one folder makes no upper-case copy of every entry.
    for (int i = 0; i < Count(); ++i) {
        Select(i);
        const TPlayListType &entry = *Current();
        if (pathHit && entry.PathDigest == pathDigest && upperKey(entry.Path + entry.FileName) == pathKey)
            return true;
        if (!AllowDuplicateTitles && entry.Artist == upperArtist && upperKey(entry.Title) == upperTitle)
            return true;
    }
    return false;
}

void TPlayList::FillAudioInfo(TPlayListType &entry, const TMPEGaudio &analyser) const
{
    entry.FileLength = analyser.FileLength();
    entry.BitRate = analyser.BitRate();
    // Integer division: 44100 Hz is stored as 44.
    entry.SampleRateKHz = analyser.SampleRate() / 1000;
    entry.ChannelMode = analyser.ChannelMode();
    const double seconds = analyser.Duration();
    // Whole seconds only, as the lists show and compare them.
    entry.Duration
        = std::isfinite(seconds) && seconds >= 0 && seconds < kSecondsPerDay ? SecondsToDays(std::floor(seconds)) : 0;
}

int TPlayList::AddFile(const QString &fileName, const QString &title, const QString &artist, const QString &comment,
    const QString &album, const QString &year, int genreID, bool highlighted)
{
    TMPEGaudio &analyser = MPEGAnalyser();
    analyser.LoadFromFile(fileName);

    QString Title = title, Artist = artist, Comment = comment, Album = album, Year = year;
    int GenreID = genreID;
    // Tags are read only when the title or the artist was not given. ID3v2 is read after ID3v1, so
    // where both exist the ID3v2 values replace all six fields, including those passed in.
    if (Title.isEmpty() || Artist.isEmpty()) {
        if (analyser.ID3v1().Exists()) {
            const TID3v1 &v1 = analyser.ID3v1();
            Title = v1.Title();
            Artist = v1.Artist();
            Comment = v1.Comment();
            Album = v1.Album();
            Year = v1.Year();
            GenreID = v1.GenreID();
        }
        if (analyser.ID3v2().Exists()) {
            const TID3v2 &v2 = analyser.ID3v2();
            Title = v2.Title();
            Artist = v2.Artist();
            Comment = v2.Comment();
            Album = v2.Album();
            Year = v2.Year();
            GenreID = GenreIndexOf(v2.Genre());
        }
    }
    const QString name = fileNameOf(fileName);
    const SongNames names = SongNamesFromFileName(name, Title, Artist);
    Title = names.Title;
    Artist = names.Artist;

    const QString pathKey = upperKey(fileName);
    const QString titleKey = MakeTitleKey(Title, Artist);
    // On a duplicate nothing is added, -1 is returned and the matching entry is left current.
    if (IsDuplicate(pathKey, titleKey, Title, Artist))
        return -1;

    Modified = true;
    auto entry = std::make_unique<TPlayListType>();
    // The adding position, which sort keys 0 and -1 use to restore the order of adding.
    entry->Index = Count();
    entry->FileName = name;
    entry->Path = SharedFolder(folderOf(fileName));
    // A file the analyser read exists; only for the others is it asked.
    entry->FileExists = analyser.FileLength() > 0 || QFileInfo(fileName).isFile();
    entry->Highlighted = highlighted;
    entry->Title = Title;
    entry->Artist = Artist;
    entry->SetCommentText(Comment);
    entry->Album = NormaliseTitle(Album);
    entry->Year = Year.left(4);
    entry->Genre = GenreID < 0 ? QString() : GenreNameOf(unsigned(GenreID)).left(30);
    entry->HasID3v1 = analyser.ID3v1().Exists();
    entry->HasID3v2 = analyser.ID3v2().Exists();
    FillAudioInfo(*entry, analyser);
    entry->PathDigest
        = qHash(entry->Path + entry->FileName == fileName ? pathKey : upperKey(entry->Path + entry->FileName));
    entry->TitleDigest = qHash(titleKey);
    IndexEntry(*entry, +1);
    Append(entry.release());

    // The line is numbered with the new count, counting from 1. DisplayLine builds it from the
    // current entry and returns empty text when no string list is attached.
    const QString line = DisplayLine(Count());
    if (m_strings)
        m_strings->append(line);
    emit OnChange();
    emit OnAdd(line);
    return Count() - 1;
}

void TPlayList::AddEntryCopy(const TPlayListType *entry)
{
    if (!entry)
        return;
    auto *copy = new TPlayListType(*entry);
    // Unlike AddFile, this runs no duplicate test and emits no signals. The copy starts unchanged
    // and gets its digests recomputed.
    copy->TagChanged = false;
    UpdateKeys(*copy);
    IndexEntry(*copy, +1);
    Append(copy);
    if (m_strings)
        m_strings->append(DisplayLine(Count()));
}

void TPlayList::MoveEntry(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || fromIndex >= Count() || toIndex < 0 || toIndex >= Count())
        return; // invalid moves are ignored
    MoveRecord(fromIndex, toIndex);
    if (m_strings && fromIndex < m_strings->size() && toIndex < m_strings->size())
        m_strings->move(fromIndex, toIndex);
    emit OnChange();
    emit OnMove(fromIndex, toIndex);
}

void TPlayList::LoadFromFile(const QString &fileName)
{
    m_fileName.clear();
    QFile file(fileName);
    // A missing or unopenable file leaves an empty list with no load problems and no file name.
    if (!file.exists() || !OpenRegularFile(file, QIODevice::ReadOnly)) {
        Clear();
        m_loadProblems.clear();
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    LoadFromBytes(bytes, fileName);
}

void TPlayList::LoadFromBytes(const QByteArray &bytes, const QString &fileName)
{
    m_fileName = fileName;
    const QString text = decodePlaylistBytes(bytes);
    Clear();
    m_loadProblems.clear();
    // Relative lines are joined to the list's own folder, which ends in a single separator.
    const QString folder = folderOf(QFileInfo(m_fileName).absoluteFilePath());
    // Line by line without splitting the text first: a long list is held
    // once, in its entries.
    const QStringView all(text);
    int number = 0;
    for (qsizetype pos = 0; pos < all.size();) {
        // "\r\n", a lone "\r" and a lone "\n" each end one line. "a\r\n\r\nb" gives the lines "a",
        // "" and "b", numbered 1, 2 and 3.
        qsizetype end = pos;
        while (end < all.size() && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        AddLine(all.mid(pos, end - pos), folder, ++number);
        if (end < all.size() && all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n')
            ++end;
        pos = end + 1;
    }
    if (Count() > 0)
        Select(0);
    // The AddFile calls set Modified, but a freshly loaded list counts as unmodified.
    Modified = false;
}

void TPlayList::LoadFromStrings(const QStringList &lines)
{
    Clear();
    m_loadProblems.clear();
    // Relative lines are resolved against the folder of the file name kept from the last load or
    // from SetFileName.
    const QString folder = folderOf(QFileInfo(m_fileName).absoluteFilePath());
    int number = 0;
    for (const QString &line : lines)
        AddLine(line, folder, ++number);
    if (Count() > 0)
        Select(0);
}

void TPlayList::AddLine(QStringView line, const QString &folder, int number)
{
    // Lines starting with '#' are skipped but still counted, so a problem report names the line as
    // it stands in the file.
    if (line.startsWith(u'#'))
        return;
    if (line.size() > MaxLineLength) {
        m_loadProblems.append(
            QStringLiteral("line %1 is %2 characters long, more than a song path may be (%3); left out")
                .arg(number)
                .arg(line.size())
                .arg(MaxLineLength));
        return;
    }
    const QString path = line.toString();
    AddFile(
        isRelativeLine(path) ? folder + path : path, QString(), QString(), QString(), QString(), QString(), 254, false);
}

QByteArray TPlayList::ToBytes() const
{
    QByteArray out;
    for (int i = 0; i < Count(); ++i) {
        const TPlayListType *entry = static_cast<const TPlayListType *>(RecordAt(i));
        // Always written as UTF-8, one full path per line ending in CRLF, without header lines,
        // whatever encoding the list was read in.
        out += (entry->Path + entry->FileName).toUtf8();
        out += "\r\n";
    }
    return out;
}

bool TPlayList::SaveToFile(const QString &fileName)
{
    const QByteArray out = ToBytes();
    QSaveFile file(fileName);
    // Modified is cleared only when opening, writing every byte and committing all succeed.
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && CommitWhole(file);
    if (saved)
        Modified = false;
    return saved;
}

void TPlayList::SetFileName(const QString &fileName)
{
    m_fileName = fileName;
    if (!fileName.isEmpty())
        LoadFromFile(fileName);
    // Cleared after loading too, even for an empty name.
    Modified = false;
}

QString TPlayList::DisplayLine(int number) const
{
    const TPlayListType *entry = Current();
    if (!entry || !m_strings)
        return QString();
    const QString mark = GainSet() ? QStringLiteral("+") : QStringLiteral("-");
    const QString time
        = entry->Duration > 0 && entry->FileExists ? minutesSeconds(entry->Duration) : QStringLiteral("??:??");
    QString numberText = QString::number(number);
    if (numberText.size() < 3)
        numberText.prepend(QString(3 - numberText.size(), QLatin1Char(' ')));
    switch (DisplayFormat) {
    // Number 12 with the gain set, 3:05, "Song" by "ARTIST" gives " 12 +03:05 Song -> ARTIST".
    case 0: {
        // "nnn -mm:ss Title -> ARTIST", the artist left out when it is the
        // title; appended piece by piece, as a long list makes many.
        QString line;
        line.reserve(numberText.size() + 12 + entry->Title.size() + entry->Artist.size());
        line += numberText;
        line += QLatin1Char(' ');
        line += mark;
        line += time;
        line += QLatin1Char(' ');
        line += entry->Title;
        if (entry->Title != entry->Artist) {
            line += QLatin1String(" -> ");
            line += entry->Artist;
        }
        return line;
    }
    case 4:
        // The bit rate is padded to width 4 and the size is in MB with two decimals in width 6:
        // 5,242,880 bytes shows as "  5.00".
        return QStringLiteral("%1  %2%3  (%4 Kbit/s) -- [%5 MB]  :  %6 -> %7")
            .arg(numberText, mark, time, QStringLiteral("%1").arg(entry->BitRate, 4),
                QStringLiteral("%1").arg(entry->FileLength / 1024.0 / 1024.0, 6, 'f', 2), entry->Title, entry->Artist);
    // Any other display format gives empty lines.
    default: return QString();
    }
}

void TPlayList::RefreshLine()
{
    const int index = CurrentIndex();
    // Uses the current entry's position, numbered from 1 as DisplayLine expects.
    if (m_strings && index >= 0 && index < m_strings->size())
        (*m_strings)[index] = DisplayLine(index + 1);
}

void TPlayList::RebuildLines()
{
    if (!m_strings)
        return;
    // Building each line needs that entry current, so the index is saved and restored around the
    // loop.
    const int saved = CurrentIndex();
    m_strings->clear();
    for (int i = 0; i < Count(); ++i) {
        Select(i);
        m_strings->append(DisplayLine(i + 1));
    }
    Select(saved);
}

// --- fields of the current entry ------------------------------------------

#define WC_CURRENT(expression, fallback) (Current() ? (expression) : (fallback))

QString TPlayList::Title() const { return WC_CURRENT(Current()->Title, QString()); }
QString TPlayList::Artist() const { return WC_CURRENT(Current()->Artist, QString()); }
QString TPlayList::Album() const { return WC_CURRENT(Current()->Album, QString()); }
QString TPlayList::Comment() const { return WC_CURRENT(Current()->Comment(), QString()); }
QString TPlayList::Year() const { return WC_CURRENT(Current()->Year, QString()); }
QString TPlayList::Genre() const { return WC_CURRENT(Current()->Genre, QString()); }
QString TPlayList::Path() const { return WC_CURRENT(Current()->Path, QString()); }
QString TPlayList::EntryFileName() const { return WC_CURRENT(Current()->FileName, QString()); }
QString TPlayList::FullPath() const { return WC_CURRENT(Current()->Path + Current()->FileName, QString()); }
bool TPlayList::FileExists() const { return WC_CURRENT(Current()->FileExists, false); }
qint32 TPlayList::FileLength() const { return WC_CURRENT(Current()->FileLength, -1); }
double TPlayList::Duration() const { return WC_CURRENT(Current()->Duration, 0.0); }
qint32 TPlayList::SampleRateKHz() const { return WC_CURRENT(Current()->SampleRateKHz, -1); }
qint32 TPlayList::BitRate() const { return WC_CURRENT(Current()->BitRate, -1); }
QString TPlayList::ChannelMode() const { return WC_CURRENT(Current()->ChannelMode, QString()); }
bool TPlayList::Marked() const { return WC_CURRENT(Current()->Marked, false); }
bool TPlayList::Playing() const { return WC_CURRENT(Current()->Playing, false); }
bool TPlayList::Highlighted() const { return WC_CURRENT(Current()->Highlighted, false); }
qint32 TPlayList::UserValue() const { return WC_CURRENT(Current()->UserValue, -1); }
qint32 TPlayList::StartPosition() const { return WC_CURRENT(Current()->StartPosition, 0); }
QString TPlayList::ListName() const { return WC_CURRENT(Current()->ListName, QString()); }

#undef WC_CURRENT

int TPlayList::Rating() const
{
    const TPlayListType *entry = Current();
    if (!entry || entry->CommentLength == 0)
        return 0;
    const QChar digit = entry->CommentBuffer.at(0);
    // Only the first character '0' to '6' counts: a buffer starting "503-012" gives 5. Anything
    // else gives 0.
    return digit >= QLatin1Char('0') && digit <= QLatin1Char('6') ? digit.digitValue() : 0;
}

int TPlayList::Situation() const
{
    const TPlayListType *entry = Current();
    // Characters 1 and 2: "503-012" gives 3. A space or non-number gives 0.
    return entry ? numberOrDefault(entry->CommentBuffer.mid(1, 2), 0) : 0;
}

int TPlayList::Gain() const
{
    const TPlayListType *entry = Current();
    if (!entry || entry->CommentLength == 0)
        return 256;
    // Characters 3 to 6 with their sign: "503-012" gives -12. Unreadable text, 1000 or more, or an
    // empty comment all give 256, the value for no gain.
    const int value = numberOrDefault(entry->CommentBuffer.mid(3, 4), 256);
    return value >= 1000 ? 256 : value;
}

void TPlayList::SetTitle(const QString &value)
{
    if (!Current())
        return;
    // Title and artist feed the duplicate digests, so the entry is unindexed, rehashed and
    // reindexed. Its display line is rebuilt.
    IndexEntry(*Current(), -1);
    Current()->Title = value;
    UpdateKeys(*Current());
    IndexEntry(*Current(), +1);
    Current()->TagChanged = true;
    RefreshLine();
}

void TPlayList::SetArtist(const QString &value)
{
    if (!Current())
        return;
    IndexEntry(*Current(), -1);
    Current()->Artist = value;
    UpdateKeys(*Current());
    IndexEntry(*Current(), +1);
    Current()->TagChanged = true;
    RefreshLine();
}

void TPlayList::SetAlbum(const QString &value)
{
    if (!Current())
        return;
    // Album, genre and year change no digest and no display line. They only mark the tags as
    // changed.
    Current()->Album = value;
    Current()->TagChanged = true;
}

void TPlayList::SetGenre(const QString &value)
{
    if (!Current())
        return;
    Current()->Genre = value.left(30);
    Current()->TagChanged = true;
}

void TPlayList::SetYear(const QString &value)
{
    if (!Current())
        return;
    Current()->Year = value.left(4);
    Current()->TagChanged = true;
}

void TPlayList::SetDuration(double days)
{
    if (!Current())
        return;
    Current()->Duration = days;
    RefreshLine();
    emit OnChange();
}

void TPlayList::SetPlaying(bool value)
{
    if (!Current())
        return;
    Current()->Playing = value;
    emit OnPlayingChange(value);
    emit OnChange();
}

void TPlayList::SetMarked(bool value)
{
    if (Current())
        Current()->Marked = value;
}

void TPlayList::SetHighlighted(bool value)
{
    if (Current())
        Current()->Highlighted = value;
}

void TPlayList::SetUserValue(qint32 value)
{
    if (Current())
        Current()->UserValue = value;
}

void TPlayList::SetStartPosition(qint32 value)
{
    if (Current())
        Current()->StartPosition = value;
}

void TPlayList::SetListName(const QString &value)
{
    if (Current())
        Current()->ListName = value;
}

void TPlayList::SetRating(int value)
{
    if (!Current())
        return;
    keepPartialMark(*Current());
    // Values 0 to 6 are written as that digit, and 7 or more as '0'.
    Current()->CommentBuffer[0] = value < 7 ? QString::number(value).at(0) : QLatin1Char('0');
}

void TPlayList::SetSituation(int value)
{
    if (!Current())
        return;
    keepPartialMark(*Current());
    // 5 is written "05". Two-digit or longer values keep their first two digits, so 123 gives
    // "12".
    const QString text = value > 9 ? QString::number(value).left(2) : QStringLiteral("0%1").arg(value);
    Current()->CommentBuffer.replace(1, 2, text.left(2).leftJustified(2, QChar(0)));
}

void TPlayList::SetGain(int value)
{
    if (!Current())
        return;
    keepPartialMark(*Current());
    // Out of range means "no gain": written as +256, which reads back as
    // none (a "-256" would read as a set gain of -256).
    const bool outOfRange = std::abs(value) > 999;
    const QString text = (value < 1 && !outOfRange ? QStringLiteral("-") : QStringLiteral("+"))
        + QStringLiteral("%1").arg(outOfRange ? 256 : std::abs(value), 3, 10, QLatin1Char('0'));
    Current()->CommentBuffer.replace(3, 4, text);
}

void TPlayList::RefreshAudioInfo()
{
    if (!Current())
        return;
    TMPEGaudio &analyser = MPEGAnalyser();
    analyser.LoadFromFile(FullPath());
    // Re-reads the current file's audio data. The tag fields stay as they are.
    FillAudioInfo(*Current(), analyser);
}

// --- whole list -------------------------------------------------------------

qint64 TPlayList::TotalFileLength()
{
    // Summing reads each entry through Select, so the current index is saved and restored.
    const int saved = CurrentIndex();
    qint64 total = 0;
    for (int i = 0; i < Count(); ++i) {
        Select(i);
        total += Current()->FileLength;
    }
    Select(saved);
    return total;
}

double TPlayList::TotalDuration()
{
    const int saved = CurrentIndex();
    double total = 0;
    for (int i = 0; i < Count(); ++i) {
        Select(i);
        total += Current()->Duration;
    }
    Select(saved);
    return total;
}

void TPlayList::Shuffle()
{
    if (Count() == 0)
        return;
    // Seeded from the clock. Each of Count() rounds moves a random entry to a random position.
    // When entry 0 is playing, position 0 is never chosen, so it stays first, and a single playing
    // entry is left alone.
    QRandomGenerator random {quint32(QDateTime::currentMSecsSinceEpoch())};
    Select(0);
    const bool held = Current()->Playing;
    if (!(held && Count() < 2)) {
        for (int n = 0; n < Count(); ++n) {
            int a = int(random.bounded(Count()));
            int b = int(random.bounded(Count()));
            if (held) {
                a = a == 0 ? 1 : a;
                b = b == 0 ? 1 : b;
            }
            if (a < Count() && b < Count())
                MoveRecord(a, b);
        }
    }
    // All display lines are renumbered after the moves.
    RebuildLines();
}

QString TPlayList::SortKey(int key, int position)
{
    Select(position);
    const TPlayListType &entry = *Current();
    switch (key) {
    case 1: return entry.Artist;
    case 2: return entry.Title;
    case 3: return minutesSeconds(entry.Duration);
    case 4: return entry.Path + entry.FileName;
    case 5: return entry.Album;
    case 6: return QString::number(entry.BitRate);
    case 7: return QString::number(Rating());
    case 8: return entry.ListName;
    // Key 0 or unknown keys sort by adding position, padded to width 5.
    default: return QStringLiteral("%1").arg(entry.Index + 1, 5);
    }
}

void TPlayList::Sort(int key)
{
    // Only keys from -1 to 8 are accepted. Any other key, or an empty list, leaves everything as
    // it is.
    if (Count() == 0 || key > 8 || key < -1)
        return;
    const bool savedDescending = Descending;
    const int savedIndex = CurrentIndex();
    if (key == -1)
        Descending = false;
    Select(0);
    // A playing first entry is left out of the sort and stays at position 0.
    const int first = Current()->Playing ? 1 : 0;

    // Keys once, one stable sort, one permutation: the order the repeated
    // passes of swaps settle in, without their quadratic cost.
    struct Item {
        QString key;
        int position;
    };
    std::vector<Item> items;
    items.reserve(size_t(Count() - first));
    for (int p = first; p < Count(); ++p) {
        // The order of adding is compared as a number below: no key text.
        auto &entry = *static_cast<TPlayListType *>(RecordAt(p));
        entry.Moved = false;
        // SortKey selects each entry, which moves the current entry. savedIndex restores the
        // position afterwards.
        items.push_back({key <= 0 ? QString() : SortKey(key, p), p});
        entry.Moved = false;
    }
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    if (key <= 0) {
        // The order of adding is a number: compared as one, a list of more
        // than 99,999 songs keeps it too (as padded text, 100000 would come
        // before 99999), and no collation is needed.
        std::vector<int> added;
        added.reserve(items.size());
        for (const Item &item : items)
            added.push_back(static_cast<const TPlayListType *>(RecordAt(item.position))->Index);
        std::stable_sort(
            order.begin(), order.end(), [&added](int a, int b) { return added[size_t(a)] < added[size_t(b)]; });
    } else {
        // Collation keys once per entry: comparing them is a plain byte compare.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(items.size());
        for (const Item &item : items)
            keys.push_back(collator.sortKey(item.key));
        // The sort is stable, so entries with equal keys keep their present relative order.
        std::stable_sort(
            order.begin(), order.end(), [&keys](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    }
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (int i : order)
        sorted.push_back(std::move(items[size_t(i)]));
    items.swap(sorted);
    // Reversed after the stable sort, so for a descending sort equal keys also come out in
    // reversed order.
    if (Descending)
        std::reverse(items.begin(), items.end());

    // All records are collected before any is written back, since writing in place would overwrite
    // positions still to be read.
    std::vector<TRecord *> records;
    records.reserve(items.size());
    for (const Item &item : items)
        records.push_back(RecordAt(item.position));
    for (size_t k = 0; k < records.size(); ++k)
        SetRecordAt(first + int(k), records[k]);

    // Restores the caller's direction, which key -1 overrode only for this call.
    Descending = savedDescending;
    // Restores the index, not the entry: after sorting, a different song may be current at that
    // position.
    Select(savedIndex);
    RebuildLines();
}

} // namespace wc
