// The steps of an installation that deal with what the update server sends:
// archives are unpacked inside their folder only, a copy that fails half-way
// leaves the installed files as they were, macros are expanded once, and
// commands run as argument lists, never through a shell.

#include "scripting/UpdateArchive.h"
#include "scripting/UpdateCommand.h"
#include "scripting/UpdateCopier.h"
#include "scripting/UpdateMacros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

using namespace wc;

namespace {

// One archive entry. bytes is the content, or the link target when symlink is set. executable
// picks mode 0755 over 0644 for a plain file.
struct Entry {
    const char *name;
    QByteArray bytes;
    bool symlink = false;
    bool executable = false;
};

// Writes a zip at path with the given entries, replacing any file there. It returns true only if
// every entry was added and the archive closed. The buffers are passed with freeing flag 0, so the
// entries keep ownership and must stay alive until zip_close reads them.
bool WriteZip(const QString &path, const QList<Entry> &entries)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const Entry &entry : entries) {
        zip_source_t *source = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        // ZIP_FL_OVERWRITE lets a later entry of the same name replace an earlier one. If adding
        // fails, the archive does not own the source yet, so the source is freed here and the
        // whole archive is discarded.
        const zip_int64_t index = zip_file_add(archive, entry.name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        // Unix mode bits go in the upper 16 bits of the external attributes. S_IFLNK marks a
        // symbolic link whose content is its target, and S_IFREG with 0755 or 0644 marks a plain
        // file.
        const zip_uint32_t mode = (entry.symlink ? S_IFLNK | 0777 : S_IFREG | (entry.executable ? 0755 : 0644));
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    return zip_close(archive) == 0;
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array, which the tests compare like any other
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Returns true only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file below a folder, relative to it.
QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDir dir(folder);
    // System is included so that broken symbolic links are listed too. A link to a folder is
    // listed as a name and not entered, so links are reported rather than followed.
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        if (info.isDir() && !info.isSymLink()) {
            for (const QString &inner : FilesBelow(info.filePath()))
                files.append(info.fileName() + QLatin1Char('/') + inner);
        } else {
            files.append(info.fileName());
        }
    }
    return files;
}

class UpdateArchiveTest : public ::testing::Test {
protected:
    // Each test gets target and outside as sibling folders in a fresh temporary root, so anything
    // written outside target shows up in outside.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        target = root.filePath(QStringLiteral("target"));
        outside = root.filePath(QStringLiteral("outside"));
        archive = root.filePath(QStringLiteral("a.zip"));
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_TRUE(QDir().mkpath(outside));
    }
    QTemporaryDir root;
    QString target, outside, archive;
};

} // namespace

TEST_F(UpdateArchiveTest, EntriesThatLeaveTheFolderRefuseTheWholeArchive)
{
    struct Row {
        const char *what;
        Entry bad;
    };
    // Each bad entry leaves target by a different route: '..' parts with either kind of slash, an
    // absolute path, a drive name, or a symbolic link pointing out of the folder.
    const Row rows[] = {
        {"climbs out", {"../outside/evil", "x"}},
        {"climbs out deeper", {"sub/../../outside/evil", "x"}},
        {"climbs out with backslashes", {"..\\outside\\evil", "x"}},
        {"absolute", {"/tmp/wc-archive-test-evil", "x"}},
        {"drive name", {"C:/evil", "x"}},
        {"symbolic link", {"link", "../outside", true}},
        {"symbolic link to a file", {"passwd", "/etc/passwd", true}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A good entry first: a refused archive writes nothing at all.
        ASSERT_TRUE(WriteZip(archive, {{"good.txt", "fine"}, row.bad}));
        UpdateArchive unpacker;
        EXPECT_FALSE(unpacker.Unpack(archive, target));
        EXPECT_FALSE(unpacker.Error().isEmpty());
        EXPECT_EQ(FilesBelow(target), QStringList());
        EXPECT_EQ(FilesBelow(outside), QStringList());
        // The absolute entry must not have been created at its own path either.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/wc-archive-test-evil")));
    }
}

TEST_F(UpdateArchiveTest, ALinkStandingInTheFolderCarriesNothingOut)
{
    // A link already in target, named like the entry's first folder, would send the write into
    // outside if it were followed.
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/escape")));
    ASSERT_TRUE(WriteZip(archive, {{"escape/evil", "x"}}));
    UpdateArchive unpacker;
    EXPECT_FALSE(unpacker.Unpack(archive, target));
    EXPECT_EQ(FilesBelow(outside), QStringList());
}

TEST_F(UpdateArchiveTest, AFileLinkOfAnEntrysNameIsReplacedNotFollowed)
{
    const QString victim = outside + QStringLiteral("/victim");
    ASSERT_TRUE(Write(victim, "kept"));
    // The existing notes.txt links to a file in outside. Unpacking must replace the link with a
    // plain file and leave the file it pointed at unchanged.
    ASSERT_TRUE(QFile::link(victim, target + QStringLiteral("/notes.txt")));
    ASSERT_TRUE(WriteZip(archive, {{"notes.txt", "new"}}));
    UpdateArchive unpacker;
    ASSERT_TRUE(unpacker.Unpack(archive, target)) << unpacker.Error().toStdString();
    EXPECT_EQ(Read(victim), "kept");
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/notes.txt")).isSymLink());
    EXPECT_EQ(Read(target + QStringLiteral("/notes.txt")), "new");
}

TEST_F(UpdateArchiveTest, UnpacksFoldersReplacesFilesAndKeepsTheExecuteBit)
{
    ASSERT_TRUE(Write(target + QStringLiteral("/tool"), "old"));
    // './docs/' is a folder entry with a leading dot part, and 'docs/read me.txt' contains a
    // blank. The execute bit comes from the entry's Unix mode, and tool replaces a file that
    // already exists.
    ASSERT_TRUE(WriteZip(archive, {{"tool", "#!/bin/sh\n", false, true}, {"./docs/", ""}, {"docs/read me.txt", "hi"}}));
    UpdateArchive unpacker;
    ASSERT_TRUE(unpacker.Unpack(archive, target)) << unpacker.Error().toStdString();
    EXPECT_EQ(Read(target + QStringLiteral("/tool")), "#!/bin/sh\n");
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/tool")).isExecutable());
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/docs/read me.txt")).isExecutable());
    EXPECT_EQ(Read(target + QStringLiteral("/docs/read me.txt")), "hi");
}

TEST_F(UpdateArchiveTest, ABrokenArchiveIsAFailure)
{
    // A file that starts like a zip but holds no valid archive must make Unpack return false with
    // a message.
    ASSERT_TRUE(Write(archive, "PK\x03\x04 not really"));
    UpdateArchive unpacker;
    EXPECT_FALSE(unpacker.Unpack(archive, target));
    EXPECT_FALSE(unpacker.Error().isEmpty());
}

TEST(UpdateCopierTest, AFailureHalfWayLeavesTheInstalledFilesAsTheyWere)
{
    QTemporaryDir dir;
    const auto path = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    ASSERT_TRUE(Write(path("new1"), "new one") && Write(path("new2"), "new two"));
    ASSERT_TRUE(Write(path("app1"), "old one") && Write(path("app2"), "old two"));
    const QList<UpdateCopyList::Pair> pairs
        = {{path("new1"), path("app1")}, {path("new2"), path("app2")}, {path("new1"), path("app3")}};
    struct Row {
        const char *what;
        QString failAt; // the rename that fails; empty: a source is missing
    };
    const Row rows[] = {{"second rename fails", path("app2")}, {"third (new) file fails", path("app3")},
        {"a source is missing", QString()}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        UpdateCopier copier;
        QList<UpdateCopyList::Pair> job = pairs;
        if (row.failAt.isEmpty())
            job.append({path("missing"), path("app4")});
        else
            copier.BeforeRename = [&row](const QString &destination) { return destination != row.failAt; };
        EXPECT_FALSE(copier.Copy(job));
        EXPECT_FALSE(copier.Error().isEmpty());
        EXPECT_EQ(Read(path("app1")), "old one");
        EXPECT_EQ(Read(path("app2")), "old two");
        EXPECT_FALSE(QFileInfo::exists(path("app3")));
        // No file with '.wc-' in its name may stay behind in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".wc-")), QStringList());
    }
    UpdateCopier copier;
    // With no hook and every source present, the same pairs succeed. new1 goes to two
    // destinations, so both app1 and app3 read 'new one'.
    ASSERT_TRUE(copier.Copy(pairs)) << copier.Error().toStdString();
    EXPECT_EQ(Read(path("app1")), "new one");
    EXPECT_EQ(Read(path("app2")), "new two");
    EXPECT_EQ(Read(path("app3")), "new one");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".wc-")), QStringList());
}

namespace {

// The values hold braces, blanks, quotes and shell syntax, so the tests can show that an expanded
// value is never expanded or split again. IniPath answers only one section and key, and answers
// every other pair with an empty text.
UpdateMacros SampleMacros()
{
    UpdateMacros macros;
    macros.TempDir = QStringLiteral("/tmp/");
    macros.AppDir = QStringLiteral("/opt/my app/");
    macros.WorkDir = QStringLiteral("/home/anna/.config/Wavecatchery.FM/");
    macros.DownloadDir = QStringLiteral("/tmp/down {Zip}/");
    macros.UnzipDir = QStringLiteral("/tmp/\"x\"; rm -rf $HOME/");
    macros.IniPath = [](const QString &section, const QString &key) {
        return section == u"WWW-UPDATE" && key == u"UpdateLog" ? QStringLiteral("/var/log/wc {App}#x/") : QString();
    };
    return macros;
}

} // namespace

TEST(UpdateMacrosTest, EachMacroOnceAndValuesNeverReadAgain)
{
    struct Row {
        const char *text;
        const char *expanded;
    };
    // Macro names match case-sensitively and each is replaced once per text. The second {App} and
    // {APP} stay, and so does the {Zip} inside DownloadDir's value. An INI macro that IniPath
    // answers with an empty text is removed.
    const Row rows[] = {
        {"{Temp}CopyList.txt", "/tmp/CopyList.txt"},
        {"{App}lame", "/opt/my app/lame"},
        {"{Work}x", "/home/anna/.config/Wavecatchery.FM/x"},
        {"{Down}a.zip", "/tmp/down {Zip}/a.zip"},
        {"{Down}{Zip}", "/tmp/down {Zip}//tmp/\"x\"; rm -rf $HOME/"},
        {"{App}{App}", "/opt/my app/{App}"},
        {"{app}x", "{app}x"},
        {"{App}x {APP}y", "/opt/my app/x {APP}y"},
        {"{WWW-UPDATE#UpdateLog}Update.Log", "/var/log/wc {App}#x/Update.Log"},
        {"{WWW-UPDATE#Missing}Update.Log", "Update.Log"},
        {"{App}{WWW-UPDATE#UpdateLog}", "/opt/my app//var/log/wc {App}#x/"},
        {"no macro # here", "no macro # here"},
        {"", ""},
    };
    const UpdateMacros macros = SampleMacros();
    for (const Row &row : rows)
        EXPECT_EQ(macros.Expand(QString::fromUtf8(row.text)), QString::fromUtf8(row.expanded)) << row.text;
}

TEST(UpdateCommandTest, CommandsSplitBeforeTheirMacrosAreExpanded)
{
    struct Row {
        const char *text;
        QStringList arguments;
    };
    // Quotes group words, and a doubled quote inside quotes is one quote. Unquoted blanks separate
    // arguments, shell characters stay plain arguments, and an empty pair of quotes gives an empty
    // argument. Splitting comes before expansion, so the blanks and quotes in the {App} and {Zip}
    // values stay inside one argument.
    const Row rows[] = {
        {"{App}setup --quiet", {"/opt/my app/setup", "--quiet"}},
        {"\"{Zip}install\" \"a b\" c", {"/tmp/\"x\"; rm -rf $HOME/install", "a b", "c"}},
        {"tool \"say \"\"hi\"\"\"", {"tool", "say \"hi\""}},
        {"tool $(id) `id` ; x | y", {"tool", "$(id)", "`id`", ";", "x", "|", "y"}},
        {"  spaced   out  ", {"spaced", "out"}},
        {"tool \"\"", {"tool", ""}},
        {"", {}},
    };
    const UpdateMacros macros = SampleMacros();
    for (const Row &row : rows) {
        UpdateCommand command;
        command.Set(QString::fromUtf8(row.text), macros);
        EXPECT_EQ(command.Arguments(), row.arguments) << row.text;
    }
}

TEST(UpdateCommandTest, WithoutAHandOverTheQuotedTailIsDropped)
{
    UpdateCommand command;
    const UpdateMacros macros = SampleMacros();
    // Everything from the first quoted part on is dropped, so only the program and '/S' remain.
    command.DropQuotedTail(QStringLiteral("{App}setup /S \"C:\\Program Files\" x"), macros);
    EXPECT_EQ(command.Arguments(), QStringList({QStringLiteral("/opt/my app/setup"), QStringLiteral("/S")}));
}

TEST(UpdateCommandTest, RunsTheProgramItselfNeverAShell)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const QString out = dir.filePath(QStringLiteral("args"));
    const QString program = dir.filePath(QStringLiteral("record-args"));
    // The recorder writes each argument it receives on its own line to the file named by
    // WC_ARGS_OUT. The test relies on the child seeing this process's environment.
    ASSERT_TRUE(Write(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$WC_ARGS_OUT\"\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("WC_ARGS_OUT", out.toLocal8Bit());
    UpdateMacros macros;
    macros.AppDir = dir.path() + QLatin1Char('/');
    // TempDir holds shell syntax that would create the marker if any shell read it, and the
    // command line also carries ';touch' unquoted.
    macros.TempDir = QStringLiteral("$(touch %1); touch %1 #").arg(marker);
    UpdateCommand command;
    command.Set(QStringLiteral("{App}record-args \"{Temp}\" ;touch %1").arg(marker), macros);
    ASSERT_TRUE(command.Run(true));
    EXPECT_FALSE(QFileInfo::exists(marker));
    // The recorder saw three arguments exactly as given: the expanded TempDir, ';touch' and the
    // marker path. The marker itself was never created.
    EXPECT_EQ(QString::fromUtf8(Read(out)), QStringLiteral("$(touch %1); touch %1 #\n;touch\n%1\n").arg(marker));
    UpdateCommand missing;
    missing.Set(dir.filePath(QStringLiteral("no-such-program")), macros);
    // A program that does not exist makes Run return false.
    EXPECT_FALSE(missing.Run(true));
    qunsetenv("WC_ARGS_OUT");
}
