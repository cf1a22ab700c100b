// Large-library playlist work.
//   playlist_bench            sort benchmarks (Google Benchmark)
//   playlist_bench --library [N]
//                             adds N (10,000) generated tagged songs to a
//                             playlist and reads the same files with TagLib,
//                             printing files per second for both.

#include "library/PlayList.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>
#include <memory>

namespace {

// A list of n entries with varied texts, made without touching files.
std::unique_ptr<wc::TPlayList> syntheticList(int n)
{
    auto list = std::make_unique<wc::TPlayList>();
    list->AllowDuplicatePaths = list->AllowDuplicateTitles = true;
    // The same entry is refilled on each pass and handed to AddEntryCopy, so the list's contents
    // come only from what that call keeps.
    wc::TPlayListType entry;
    for (int i = 0; i < n; ++i) {
        // Multiplying by 2654435761 wraps modulo 2^32 and scatters consecutive i, so the fields
        // below come out unordered; for i = 1, mix is 2654435761, giving "Title 35761", "ARTIST
        // 89" (10368889 % 997), bit rate 128 (mix % 5 = 1) and 361 seconds.
        const quint32 mix = quint32(i) * 2654435761u;
        entry.Title = QStringLiteral("Title %1").arg(mix % 100000);
        entry.Artist = QStringLiteral("ARTIST %1").arg((mix >> 8) % 997);
        entry.Path = QStringLiteral("/music/");
        entry.FileName = QStringLiteral("%1.mp3").arg(i);
        entry.BitRate = 96 + int(mix % 5) * 32;
        entry.Duration = wc::SecondsToDays(double(mix % 600));
        entry.Index = i;
        list->AddEntryCopy(&entry);
    }
    return list;
}

void BM_Sort(benchmark::State &state)
{
    const int key = int(state.range(0));
    for (auto _ : state) {
        // A fresh list is built untimed in every iteration, because Sort works on the list itself
        // and a second run would meet an already sorted one.
        state.PauseTiming();
        auto list = syntheticList(10000);
        state.ResumeTiming();
        list->Sort(key);
        state.PauseTiming();
        list.reset(); // not part of the sort
        state.ResumeTiming();
    }
}
// Each Arg is handed to Sort as its key, so each sort order gets its own timing.
BENCHMARK(BM_Sort)->Arg(1)->Arg(2)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

// One tagged song (ID3v2.3 and ID3v1, two MPEG frames with a Xing header).
QByteArray taggedSong()
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    QByteArray audio = frame;
    // The Xing tag is followed by two big-endian words, 7000 frames and 7000 * 417 bytes, built
    // byte by byte in the loop below.
    QByteArray xing("Xing\0\0\0\3", 8);
    for (quint32 value : {7000u, 7000u * 417u})
        for (int shift = 24; shift >= 0; shift -= 8)
            xing += char((value >> shift) & 0xFF);
    // Written at byte 36 of the first frame, the same offset WriteSong in LibrarySongs.h uses for
    // its Xing header.
    audio.replace(36, xing.size(), xing);
    audio += frame;
    return audio;
}

int libraryRun(int n)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("seed.mp3"));
    {
        QFile f(first);
        f.open(QIODevice::WriteOnly);
        f.write(taggedSong());
    }
    // The ID3v2 tag is added here by WriteTags; taggedSong itself returns only the two frames.
    wc::WriteTags(QStringLiteral("Some Artist"), QStringLiteral("Some Title"), QStringLiteral("comment"),
        QStringLiteral("Some Album"), QStringLiteral("2006"), QStringLiteral("Rock"), first, QString());
    {
        // Also an ID3v1 tag, as many libraries carry both.
        QFile f(first);
        f.open(QIODevice::Append);
        // 128 bytes: "TAG", the 30-byte title field from byte 3, and zeros for the rest.
        QByteArray v1(128, '\0');
        v1.replace(0, 3, "TAG");
        v1.replace(3, 10, "Some Title");
        f.write(v1);
    }
    QFile seed(first);
    seed.open(QIODevice::ReadOnly);
    // Every generated file is a byte-for-byte copy of the seed, so all share one title; that is
    // why AllowDuplicateTitles is set below.
    const QByteArray bytes = seed.readAll();
    QStringList files;
    for (int i = 0; i < n; ++i) {
        const QString path = dir.filePath(QStringLiteral("Artist %1 - Title %1.mp3").arg(i));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        files << path;
    }
    // Warm the page cache so both readers see the same conditions.
    for (const QString &path : files) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        f.readAll();
    }

    QElapsedTimer timer;
    wc::TPlayList list;
    list.AllowDuplicateTitles = true; // the generated songs share their tags
    // Only the AddFile loop is timed; the list's construction comes before start.
    timer.start();
    for (const QString &path : files)
        list.AddFile(path);
    const double oursSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    int seen = 0;
    for (const QString &path : files) {
        // The second argument asks TagLib to read audio properties too, in its fast mode, so both
        // readers fetch tags and length.
        TagLib::FileRef ref(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Fast);
        // seen counts only non-empty titles, showing how many files TagLib read tags from.
        if (!ref.isNull() && ref.tag() && ref.audioProperties()) {
            seen += ref.tag()->title().isEmpty() ? 0 : 1;
            benchmark::DoNotOptimize(ref.audioProperties()->lengthInMilliseconds());
            benchmark::DoNotOptimize(ref.audioProperties()->bitrate());
        }
    }
    const double taglibSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("files: %d (entries added: %d, TagLib titles read: %d)\n", n, list.Count(), seen);
    std::printf("AddFile: %.0f files/s (%.3f s)\n", n / oursSeconds, oursSeconds);
    std::printf("TagLib:  %.0f files/s (%.3f s)\n", n / taglibSeconds, taglibSeconds);
    // Above 1 means AddFile took less time than TagLib for the same files.
    std::printf("ratio:   %.2f\n", taglibSeconds / oursSeconds);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 2 && QByteArray(argv[1]) == "--library")
        return libraryRun(argc >= 3 ? std::atoi(argv[2]) : 10000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
