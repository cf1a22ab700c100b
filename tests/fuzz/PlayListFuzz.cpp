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

// A list of more lines than this only repeats what its first lines do (each
// line is read on its own; the duplicate checks and sorts meet all their
// cases well within it), and a run spent most of its time on such lists.
// Long lines are still tried: up to the longest a list may hold.
constexpr int kMostLines = 64;

// Lines that leave the fuzzer's folder would make a run depend on what else
// is on the machine (and read whatever is there); lines resolved into the
// folder take the same paths through the code.
bool LeavesFolderOrRepeats(const QByteArray &bytes)
{
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    int lines = 0;
    while (start <= bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArray line = bytes.mid(start, end - start);
        if (line.startsWith('/') || line.contains("..") || (!line.isEmpty() && ++lines > kMostLines))
            return true;
        start = end + 1;
    }
    return false;
}

// Loads a list from the bytes of a file of that name and checks what every
// load must give. The lists are handed over in memory: the route through the
// file system is a read or a write of these same bytes, and a load is only
// as fast as the songs it names can be analysed.
void Load(wc::TPlayList &list, QStringList &lines, const QByteArray &bytes, const QString &path)
{
    list.AttachStrings(&lines);
    list.LoadFromBytes(bytes, path);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Folder folder;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (LeavesFolderOrRepeats(input))
        return 0;

    wc::TPlayList first;
    QStringList firstLines;
    Load(first, firstLines, input, folder.File("list.m3u"));
    const QByteArray saved = first.ToBytes();

    // A relative line made absolute may grow beyond the longest line a list
    // may hold; the reader leaves such a line out and tells so.
    int overlong = 0;
    for (int i = 0; i < first.Count(); ++i) {
        const wc::TPlayListType *entry = first.SelectEntry(i);
        overlong += (entry->Path + entry->FileName).size() > wc::TPlayList::MaxLineLength ? 1 : 0;
    }

    // Entries saved by us are absolute, so the list they form is the same
    // wherever it is read from: read again, it saves as the same bytes. A
    // line left out as overlong is gone from the list read again, which
    // must then stay as it is.
    wc::TPlayList second;
    QStringList secondLines;
    Load(second, secondLines, saved, folder.File("saved.m3u"));
    if (second.Count() != first.Count() - overlong || second.LoadProblems().size() != overlong)
        std::abort();
    const QByteArray again = second.ToBytes();
    wc::TPlayList third;
    QStringList thirdLines;
    if (overlong == 0) {
        if (again != saved)
            std::abort();
    } else {
        Load(third, thirdLines, again, folder.File("again.m3u"));
        if (third.Count() != second.Count() || !third.LoadProblems().isEmpty() || third.ToBytes() != again)
            std::abort();
    }
    wc::TPlayList &last = overlong == 0 ? second : third;
    QStringList &lastLines = overlong == 0 ? secondLines : thirdLines;

    // Sorting only reorders, by any key (one an input, picked by its length,
    // so that the runs cover them all), either way round.
    last.Sort(int(size % 10) - 1);
    if (last.Count() != first.Count() - overlong || lastLines.size() != last.Count())
        std::abort();
    last.SetDescending();
    last.DisplayFormat = 4;
    last.Sort(int(size / 10 % 9));
    if (lastLines.size() != last.Count())
        std::abort();
    return 0;
}
