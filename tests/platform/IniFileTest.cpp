/*
 * Tests `IniFile` against real files in a temporary folder. Reads fall back to defaults, and
 * section and key names ignore letter case but keep the file's spelling. Each write reaches the
 * disk without losing comments, unknown keys or old encodings. Reads notice other writers, and a
 * failed or interrupted write leaves the old file. Fresh instances read back what a write stored,
 * so the file on disk is checked rather than one object's memory.
 */
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "support/WriteLimit.h"

#include <gtest/gtest.h>

using wc::IniFile;
using wc::test::TempDir;

// Reading never creates the file; the first write makes it with a single section and key.
TEST(IniFile, MissingFileReadsDefaultsAndFirstWriteCreatesIt)
{
    TempDir dir;
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.readString("S", "K", "dflt"), "dflt");
    EXPECT_EQ(ini.readInteger("S", "N", 7), 7);
    EXPECT_FALSE(QFile::exists(dir.file("a.ini")));
    ASSERT_TRUE(ini.writeString("S", "K", "v"));
    EXPECT_EQ(TempDir::read(dir.file("a.ini")), "[S]\nK=v\n");
}

// A write that names the section and key in other letter case updates the existing line and keeps
// its spelling.
TEST(IniFile, SectionsAndKeysIgnoreLetterCase)
{
    TempDir dir;
    dir.write("a.ini", "[Global]\nLanguage=1\n");
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.readInteger("GLOBAL", "language", 0), 1);
    ini.writeInteger("global", "LANGUAGE", 2);
    EXPECT_EQ(TempDir::read(dir.file("a.ini")), "[Global]\nLanguage=2\n");
}

TEST(IniFile, EveryWriteReachesTheFileAndForeignContentSurvives)
{
    TempDir dir;
    const QByteArray original = "; kept comment\n[OTHER]\nUnknown=x y z\n\n[GLOBAL]\n; about the key\nAutoUpdate=1\n";
    dir.write("a.ini", original);
    IniFile ini(dir.file("a.ini"));
    ini.writeBool("GLOBAL", "AutoUpdate", false);
    IniFile fresh(dir.file("a.ini"));
    EXPECT_FALSE(fresh.readBool("GLOBAL", "AutoUpdate", true));
    const QByteArray written = TempDir::read(dir.file("a.ini"));
    EXPECT_TRUE(written.contains("; kept comment")) << written.constData();
    EXPECT_TRUE(written.contains("; about the key")) << written.constData();
    EXPECT_TRUE(written.contains("Unknown=x y z")) << written.constData();
}

// `ini` is never reopened, so it must notice the file that `other` replaced.
TEST(IniFile, ReadsSeeChangesOfOtherWriters)
{
    TempDir dir;
    dir.write("a.ini", "[S]\nK=1\n");
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.readInteger("S", "K", 0), 1);
    IniFile other(dir.file("a.ini"));
    other.writeString("S", "K", "22");
    EXPECT_EQ(ini.readInteger("S", "K", 0), 22);
    // Writes of the same size within one tick of the file clock: only the
    // replaced file tells them apart.
    for (int value = 10; value < 40; ++value) {
        ASSERT_TRUE(other.writeString("S", "K", QString::number(value)));
        EXPECT_EQ(ini.readInteger("S", "K", 0), value);
    }
}

// Surrounding blanks are trimmed, and anything but a whole integer falls back. A flag is true for
// any non-zero integer, so "-1" is true and "abc" falls back to false.
TEST(IniFile, NumbersAndBooleans)
{
    struct Case {
        const char *text;
        int integer; // read with fallback -9
        bool flag;   // read with fallback false
    };
    const Case cases[] = {
        {"0", 0, false},
        {"1", 1, true},
        {"-1", -1, true},
        {"42", 42, true},
        {" 5 ", 5, true},
        {"abc", -9, false},
        {"", -9, false},
        {"1.5", -9, false},
    };
    TempDir dir;
    IniFile ini(dir.file("a.ini"));
    for (const Case &c : cases) {
        ini.writeString("S", "K", QString::fromLatin1(c.text));
        EXPECT_EQ(ini.readInteger("S", "K", -9), c.integer) << c.text;
        EXPECT_EQ(ini.readBool("S", "K", false), c.flag) << c.text;
    }
    // `writeBool` stores the flag as "1" or "0".
    ini.writeBool("S", "B", true);
    EXPECT_EQ(ini.readString("S", "B", ""), "1");
    ini.writeBool("S", "B", false);
    EXPECT_EQ(ini.readString("S", "B", ""), "0");
}

TEST(IniFile, UnicodeValuesAndOldWindows1252FilesLoseNothing)
{
    TempDir dir;
    // Written by an older installation: "UseDFÜ" and "Müller €" in Windows-1252.
    dir.write("old.ini", "[WWW-INTERNET]\nUseDF\xDC=1\n[LOGIN]\nName=M\xFCller \x80\n");
    IniFile ini(dir.file("old.ini"));
    // The Windows-1252 bytes of the old file are read back as Ü and €.
    EXPECT_EQ(ini.readString("WWW-INTERNET", QStringLiteral("UseDFÜ"), ""), "1");
    EXPECT_EQ(ini.readString("LOGIN", "Name", ""), QStringLiteral("Müller €"));
    ini.writeString("LOGIN", "Other", QStringLiteral("日本語 ☃"));
    // After a value outside Windows-1252 is written, the old values must still read the same from
    // the rewritten file.
    IniFile fresh(dir.file("old.ini"));
    EXPECT_EQ(fresh.readString("LOGIN", "Name", ""), QStringLiteral("Müller €"));
    EXPECT_EQ(fresh.readString("LOGIN", "Other", ""), QStringLiteral("日本語 ☃"));
    EXPECT_EQ(fresh.readString("WWW-INTERNET", QStringLiteral("UseDFÜ"), ""), "1");
}

// U+FEFF is also the byte order mark; a key before any section that starts
// with one may open the file.
TEST(IniFile, AKeyStartingWithTheByteOrderMarkKeepsIt)
{
    TempDir dir;
    const QString key = QChar(0xFEFF) + QStringLiteral("Key");
    {
        IniFile ini(dir.file("mark.ini"));
        ASSERT_TRUE(ini.writeString("", key, "value"));
        ASSERT_TRUE(ini.writeString("Section", "Other", "1"));
    }
    IniFile fresh(dir.file("mark.ini"));
    // The key is listed with its leading U+FEFF, not with the mark stripped as if it marked the
    // start of the file.
    EXPECT_EQ(fresh.keys(""), QStringList({key}));
    EXPECT_EQ(fresh.readString("", key, ""), "value");

    // Written elsewhere: a mark, then the key with its own.
    dir.write("other.ini", "\xEF\xBB\xBF\xEF\xBB\xBFKey=1\n[S]\nA=2\n");
    IniFile other(dir.file("other.ini"));
    EXPECT_EQ(other.readString("", key, ""), "1");
    EXPECT_EQ(other.readString("S", "A", ""), "2");
    dir.write("plain.ini", "\xEF\xBB\xBFKey=1\n");
    // A single mark at the start of the file is not taken into the key.
    EXPECT_EQ(IniFile(dir.file("plain.ini")).readString("", "Key", ""), "1") << "a mark alone is no part of the key";
}

// Keys before any section in files other programs wrote with a mark in
// front: a write of another key keeps them, each under its own name.
TEST(IniFile, KeysBeforeAnySectionAfterAByteOrderMarkSurviveAWrite)
{
    const QString marked = QChar(0xFEFF) + QStringLiteral("Key");
    const struct {
        const char *name;
        QByteArray bytes;
        QString key; // the key before any section
        QString writeSection;
    } cases[] = {
        {"mark, key, section", "\xEF\xBB\xBFKey=1\n[S]\nA=2\n", "Key", "S"},
        {"mark, key only", "\xEF\xBB\xBFKey=1\n", "Key", "S"},
        {"mark, key, write before any section", "\xEF\xBB\xBFKey=1\n[S]\nA=2\n", "Key", ""},
        {"mark, comment, key", "\xEF\xBB\xBF; note\nKey=1\n[S]\nA=2\n", "Key", "S"},
        {"CRLF lines", "\xEF\xBB\xBFKey=1\r\n[S]\r\nA=2\r\n", "Key", "S"},
        {"mark, marked key", "\xEF\xBB\xBF\xEF\xBB\xBFKey=1\n[S]\nA=2\n", marked, "S"},
        {"mark, marked key, write before any section", "\xEF\xBB\xBF\xEF\xBB\xBFKey=1\n", marked, ""},
        {"mark, file comment, marked key", "\xEF\xBB\xBF; note\n\n\xEF\xBB\xBFKey=1\n[S]\n", marked, "S"},
        {"Windows-1252 after the mark", "\xEF\xBB\xBFKey=1\n[S]\nA=M\xFCller\n", "Key", "S"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("a.ini", c.bytes);
        {
            IniFile ini(dir.file("a.ini"));
            ASSERT_EQ(ini.readString("", c.key, ""), "1");
            ASSERT_TRUE(ini.writeString(c.writeSection, "New", "3"));
            EXPECT_EQ(ini.readString("", c.key, ""), "1");
        }
        // Two further rounds write again into the rewritten file, checking that the key before any
        // section also survives a file this class wrote itself.
        for (int round = 0; round < 2; ++round) {
            IniFile fresh(dir.file("a.ini"));
            // Writing into the section "" adds "New" after the existing key; a write into "S"
            // leaves the keys before any section as they were.
            EXPECT_EQ(fresh.keys(""), c.writeSection.isEmpty() ? QStringList({c.key, "New"}) : QStringList({c.key}))
                << TempDir::read(dir.file("a.ini")).toHex(' ').constData();
            EXPECT_EQ(fresh.readString("", c.key, ""), "1");
            EXPECT_EQ(fresh.readString(c.writeSection, "New", ""), "3");
            ASSERT_TRUE(fresh.writeString("S", "Again", QString::number(round)));
        }
    }
}

// The folder does not exist, so the write fails, and the value is not kept for later reads either.
TEST(IniFile, FailedWriteKeepsTheFileAndReportsFalse)
{
    TempDir dir;
    IniFile ini(dir.file("missing-folder/a.ini"));
    EXPECT_FALSE(ini.writeString("S", "K", "v"));
    EXPECT_EQ(ini.readString("S", "K", "dflt"), "dflt");
}

// The disk fills up at every byte of the new file in turn: the old settings
// or the complete new ones are there afterwards, and nothing else.
TEST(IniFile, ADiskFullAtAnyByteLeavesTheOldOrTheNewFile)
{
    TempDir dir;
    const QByteArray old = "[LOGIN]\r\nName=Old member\r\n[RECORDER]\r\nMinDuration=60\r\n";
    const QString path = dir.write("settings.ini", old);
    QByteArray complete;
    {
        IniFile ini(path);
        ASSERT_TRUE(ini.writeString("LOGIN", "Name", QStringLiteral("Jörg ☃")));
        complete = TempDir::read(path);
    }
    // The limit runs from 0 through the full new size, so the disk fills at every byte of the new
    // file, and once with room for all of it.
    for (qint64 limit = 0; limit <= complete.size(); ++limit) {
        dir.write("settings.ini", old);
        IniFile ini(path);
        bool written = false;
        {
            // The limit applies only while this one write runs.
            const wc::test::WriteLimit full {quint64(limit)};
            written = ini.writeString("LOGIN", "Name", QStringLiteral("Jörg ☃"));
        }
        const QByteArray after = TempDir::read(path);
        EXPECT_TRUE(after == (written ? complete : old)) << limit;
        EXPECT_EQ(written, limit >= complete.size()) << limit;
        // Only the settings file may remain; any temporary file left behind by a failed write
        // would show up here.
        EXPECT_EQ(wc::test::FilesIn(dir.path()), QStringList {"settings.ini"}) << limit;
    }
}
