// A playlist file is whatever the user opens: any encoding, lines naming
// songs that exist or not, relative or absolute, written on Windows or here.
// It must load without a crash, every entry must have its display line, and
// a list we saved must read back as the same list.
#include "library/PlayList.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Two frames of MPEG 1 Layer III, 128 kbit/s, 44.1 kHz: enough for the
// analyser to take them for audio.
QByteArray Frames()
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x44);
    return frame + frame + frame;
}

QByteArray Id3v1(const QByteArray &title, const QByteArray &artist)
{
    const auto field = [](const QByteArray &text, int size) { return text.left(size).leftJustified(size, '\0'); };
    return "TAG" + field(title, 30) + field(artist, 30) + field("Album", 30) + "2001" + field("", 30) + char(12);
}

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// The songs the seed lists name, next to the list: with tags, named
// "Artist - Title", in a subfolder with a UTF-8 name, and an empty file.
struct Folder {
    QTemporaryDir dir;
    Folder()
    {
        Write(dir.filePath(QStringLiteral("song.mp3")), Frames() + Id3v1("Tagged Song", "Tag Band"));
        Write(dir.filePath(QStringLiteral("Artist - Title.mp3")), Frames());
        Write(dir.filePath(QStringLiteral("Ärzte/Über – Straße.mp3")), Frames());
        Write(dir.filePath(QStringLiteral("empty.mp3")), QByteArray());
    }
    QString File(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};

// Lines that leave the fuzzer's folder would make a run depend on what else
// is on the machine (and read whatever is there); lines resolved into the
// folder take the same paths through the code.
bool LeavesFolder(const QByteArray &bytes)
{
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start <= bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArray line = bytes.mid(start, end - start);
        if (line.startsWith('/') || line.contains(".."))
            return true;
        start = end + 1;
    }
    return false;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Loads a list and checks what every load must give.
void Load(wc::TPlayList &list, QStringList &lines, const QString &path)
{
    list.AttachStrings(&lines);
    list.LoadFromFile(path);
    if (list.FileName() != path || list.Modified || lines.size() != list.Count())
        std::abort();
    if (list.Count() > 0 && list.CurrentIndex() != 0)
        std::abort();
    for (int i = 0; i < list.Count(); ++i) {
        const wc::TPlayListType *entry = list.SelectEntry(i);
        if (!entry)
            std::abort();
        if (entry->Comment().size() > wc::TPlayListType::CommentSize || entry->Year.size() > 4)
            std::abort();
        if (list.DisplayLine(i + 1).isEmpty())
            std::abort();
    }
}

void Save(wc::TPlayList &list, const QString &path)
{
    if (!list.SaveToFile(path))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Folder folder;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (LeavesFolder(input))
        return 0;
    Write(folder.File("list.m3u"), input);

    wc::TPlayList first;
    QStringList firstLines;
    Load(first, firstLines, folder.File("list.m3u"));
    Save(first, folder.File("saved.m3u"));

    // A relative line made absolute may grow beyond the longest line a list
    // may hold; the reader leaves such a line out and tells so.
    int overlong = 0;
    for (int i = 0; i < first.Count(); ++i) {
        const wc::TPlayListType *entry = first.SelectEntry(i);
        overlong += (entry->Path + entry->FileName).size() > wc::TPlayList::MaxLineLength ? 1 : 0;
    }

    // Entries saved by us are absolute, so the list they form is the same
    // wherever it is read from; reading it twice more must give the same
    // entries and the same file.
    wc::TPlayList second;
    QStringList secondLines;
    Load(second, secondLines, folder.File("saved.m3u"));
    if (second.Count() != first.Count() - overlong || second.LoadProblems().size() != overlong)
        std::abort();
    Save(second, folder.File("again.m3u"));
    wc::TPlayList third;
    QStringList thirdLines;
    Load(third, thirdLines, folder.File("again.m3u"));
    Save(third, folder.File("third.m3u"));
    if (third.Count() != second.Count() || !third.LoadProblems().isEmpty())
        std::abort();
    if (ReadAll(folder.File("again.m3u")) != ReadAll(folder.File("third.m3u")))
        std::abort();

    // Sorting only reorders, by any key (one an input, picked by its length,
    // so that the runs cover them all), either way round.
    third.Sort(int(size % 10) - 1);
    if (third.Count() != first.Count() || thirdLines.size() != third.Count())
        std::abort();
    third.SetDescending();
    third.DisplayFormat = 4;
    third.Sort(int(size / 10 % 9));
    if (thirdLines.size() != third.Count())
        std::abort();
    return 0;
}
