// mp3gain's output as the pipes deliver it: whole lines however the bytes
// were cut, and the table read by its columns.

#include "gain/MP3GainOutput.h"
#include "gain/ConsoleLines.h"

#include <gtest/gtest.h>

using wc::ConsoleLines;
using wc::MP3GainOutput;

namespace {

// What `mp3gain -r -c -o -p -f -s s -m 0 FILE` printed here, stdout and
// stderr interleaved as a terminal shows them, for a file in a folder whose
// name holds ".MP3" and a blank.
const QByteArray kApplyRun = "File\tMP3 gain\tdB gain\tMax Amplitude\tMax global_gain\tMin global_gain\n"
                             "                                           \r  8% of 960887 bytes analyzed\r"
                             "                                           \r 95% of 960887 bytes analyzed\r"
                             "                                                 \r"
                             "/music/Best.MP3 hits/a b.MP3\t4\t6.710000\t2761.177246\t210\t124\n"
                             "Applying mp3 gain change of 4 to /music/Best.MP3 hits/a b.MP3...\n"
                             "  8% of 960887 bytes written\r100% of 960887 bytes written\r\n";
// The path appears as kApplyRun's table row and its "Applying" line write it. Its ".MP3" and blank
// would mislead a reader that cut the line at either.
const QString kFile = "/music/Best.MP3 hits/a b.MP3";

// One ConsoleLines and one MP3GainOutput last for all the chunks, so a line cut between chunks is
// joined before it is read. Finish hands on a last line that has no line end.
MP3GainOutput ReadChunks(const QList<QByteArray> &chunks)
{
    ConsoleLines lines;
    MP3GainOutput output;
    for (const QByteArray &chunk : chunks)
        output.FeedLines(lines.Feed(chunk));
    output.FeedLines(lines.Finish());
    return output;
}

// The run must give exactly one row and an applied change of 4, both tied to kFile. The header,
// the progress counters and the blank padding count as neither rows nor problems.
void ExpectApplyRun(const MP3GainOutput &output, const std::string &how)
{
    const auto row = output.RowFor(kFile);
    ASSERT_TRUE(row) << how;
    EXPECT_EQ(row->change, 4) << how;
    EXPECT_DOUBLE_EQ(row->decibels, 6.71) << how;
    EXPECT_NEAR(row->maxAmplitude, 2761.177246, 1e-6) << how;
    EXPECT_EQ(output.AppliedTo(kFile), 4) << how;
    EXPECT_EQ(output.Rows().size(), 1u) << how;
    EXPECT_TRUE(output.Problems().isEmpty()) << how;
}

} // namespace

TEST(ConsoleLines, JoinsLinesCutBetweenChunks)
{
    struct Case {
        QList<QByteArray> chunks;
        QStringList lines;
    };
    // A CR alone or a CRLF ends a line, empty lines and a NUL byte vanish, padding is trimmed, and
    // case is kept. An empty chunk changes nothing, and a UTF-8 character split between chunks
    // decodes whole.
    const Case cases[] = {
        {{"one\ntw", "o\n"}, {"one", "two"}},
        {{"one\r", "\ntwo"}, {"one", "two"}},
        {{"a\r\r\n\nb\r"}, {"a", "b"}},
        {{"  padded  \n"}, {"padded"}},
        {{"cut", "", " short"}, {"cut short"}},
        {{QByteArray("zero\0 dropped", 13), "\nnext\n"}, {"zero dropped", "next"}},
        {{"\xc3", "\xa4pfel\n"}, {QString::fromUtf8("\xc3\xa4pfel")}},
        {{"Mixed Case\n"}, {"Mixed Case"}},
    };
    for (const Case &c : cases) {
        ConsoleLines lines;
        QStringList got;
        for (const QByteArray &chunk : c.chunks)
            got += lines.Feed(chunk);
        got += lines.Finish();
        EXPECT_EQ(got, c.lines) << c.chunks.join("|").toStdString();
    }
}

TEST(MP3GainOutput, ReadsTheTableHoweverThePipeCutIt)
{
    ExpectApplyRun(ReadChunks({kApplyRun}), "all in one chunk");
    // Every cut position from 1 to size - 1 is tried. So the split falls inside each line, in the
    // blank padding, and between a CR and the LF after it.
    for (qsizetype cut = 1; cut < kApplyRun.size(); ++cut)
        ExpectApplyRun(ReadChunks({kApplyRun.left(cut), kApplyRun.mid(cut)}), "cut at " + std::to_string(cut));
    // With a size of 1 each byte arrives alone. 64 cuts the long padding runs at several places.
    for (qsizetype size : {1, 2, 3, 7, 64}) {
        QList<QByteArray> chunks;
        for (qsizetype at = 0; at < kApplyRun.size(); at += size)
            chunks.append(kApplyRun.mid(at, size));
        ExpectApplyRun(ReadChunks(chunks), "chunks of " + std::to_string(size));
    }
}

TEST(MP3GainOutput, TellsStatusLinesAndPassesOverOthers)
{
    struct Case {
        const char *what;
        QStringList lines;
        std::optional<int> applied;
        bool unchanged;
        int rows;
        int problems;
    };
    const QString header = "File\tMP3 gain\tdB gain\tMax Amplitude\tMax global_gain\tMin global_gain";
    // "No changes" marks the file unchanged without an applied change. A row whose change is not a
    // number is dropped silently. Without a header, a row is still read as six columns.
    const Case cases[] = {
        {"no change needed",
            {header, kFile + "\t0\t0.690000\t5522.354492\t214\t128", "No changes to " + kFile + " are necessary"},
            std::nullopt, true, 1, 0},
        {"undo by a given gain", {header, "Applying gain change of -3 to " + kFile + "..."}, -3, false, 0, 0},
        {"a file mp3gain cannot read", {header, "Can't find any valid MP3 frames in file " + kFile}, std::nullopt,
            false, 0, 1},
        {"a row whose numbers are not numbers", {header, kFile + "\tx\t0.69\t5522\t214\t128"}, std::nullopt, false, 0,
            0},
        {"a row without its header uses six columns", {kFile + "\t-2\t-3.1\t30000\t214\t128"}, std::nullopt, false, 1,
            0},
        {"a tab inside the file name", {header, "/a\tb.mp3\t1\t1.5\t100\t200\t100"}, std::nullopt, false, 1, 0},
        {"lower case text is still read", {header, "applying mp3 gain change of 2 to " + kFile + "..."}, 2, false, 0,
            0},
    };
    for (const Case &c : cases) {
        MP3GainOutput output;
        output.FeedLines(c.lines);
        EXPECT_EQ(output.AppliedTo(kFile), c.applied) << c.what;
        EXPECT_EQ(output.Unchanged(kFile), c.unchanged) << c.what;
        EXPECT_EQ(int(output.Rows().size()), c.rows) << c.what;
        EXPECT_EQ(int(output.Problems().size()), c.problems) << c.what;
    }
    // The tab row has seven fields against six columns. The numbers come from the end, so change
    // is 1 and the first two fields, joined by their tab, make the name "/a\tb.mp3".
    MP3GainOutput tab;
    tab.FeedLines({header, "/a\tb.mp3\t1\t1.5\t100\t200\t100"});
    ASSERT_TRUE(tab.RowFor("/a\tb.mp3"));
    EXPECT_EQ(tab.RowFor("/a\tb.mp3")->change, 1);
}

TEST(MP3GainOutput, ReadsProgressCounters)
{
    struct Case {
        QString line;
        std::optional<int> percent;
        bool writing;
    };
    // "analyzed" gives a percent with writing false, and "written" sets writing. A percent that is
    // not a number, or a table row, gives no progress.
    const Case cases[] = {
        {" 8% of 960887 bytes analyzed", 8, false},
        {"100% of 960887 bytes written", 100, true},
        {"x% of 1 bytes written", std::nullopt, false},
        {kFile + "\t4\t6.7\t2761\t210\t124", std::nullopt, false},
    };
    for (const Case &c : cases) {
        // The line is trimmed first, as ConsoleLines trims the lines it hands on, so " 8%" arrives
        // as "8%".
        const auto progress = MP3GainOutput::ProgressOf(c.line.trimmed());
        EXPECT_EQ(progress ? std::optional<int>(progress->percent) : std::nullopt, c.percent) << c.line.toStdString();
        if (progress) {
            EXPECT_EQ(progress->writing, c.writing);
        }
    }
}
