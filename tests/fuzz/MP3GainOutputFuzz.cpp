// What mp3gain prints reaches us through a pipe, cut wherever the reader
// happened to look, and may hold anything a file name holds. However the
// bytes are cut, the lines and the table read from them must be the same
// as from the bytes in one piece, and no line may carry a line break.
#include "gain/ConsoleLines.h"
#include "gain/MP3GainOutput.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Reading {
    QStringList lines;
    wc::MP3GainOutput output;
};

// The first byte of the input picks the cuts: chunks of 1 to 16 bytes,
// their sizes taken from the bytes that follow in turn.
Reading Read(const QByteArray &bytes, int cutSeed)
{
    Reading reading;
    wc::ConsoleLines lines;
    qsizetype at = 0;
    int step = 0;
    while (at < bytes.size()) {
        const qsizetype size
            = cutSeed < 0 ? bytes.size() : 1 + (quint8(bytes.at((at + step++) % bytes.size())) + cutSeed) % 16;
        reading.lines += lines.Feed(bytes.mid(at, size));
        at += size;
    }
    reading.lines += lines.Finish();
    reading.output.FeedLines(reading.lines);
    return reading;
}

bool SameRows(const wc::MP3GainOutput &a, const wc::MP3GainOutput &b)
{
    if (a.Rows().size() != b.Rows().size() || a.Problems() != b.Problems())
        return false;
    for (size_t i = 0; i < a.Rows().size(); ++i) {
        const wc::MP3GainRow &x = a.Rows()[i];
        const wc::MP3GainRow &y = b.Rows()[i];
        if (x.file != y.file || x.change != y.change || a.AppliedTo(x.file) != b.AppliedTo(x.file)
            || a.Unchanged(x.file) != b.Unchanged(x.file))
            return false;
        if (!a.RowFor(x.file) || a.RowFor(x.file)->file != x.file)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const Reading whole = Read(bytes, -1);
    const Reading cut = Read(bytes, data[0]);
    if (whole.lines != cut.lines || !SameRows(whole.output, cut.output))
        std::abort();
    for (const QString &line : whole.lines) {
        if (line.isEmpty() || line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            std::abort();
        (void)wc::MP3GainOutput::ProgressOf(line);
    }
    return 0;
}
