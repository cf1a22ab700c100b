/*
 * Tests the autostart desktop entry: where its file lies, that writing creates the folders and
 * replaces the entry whole, that removing it is idempotent, and how the program path is escaped
 * for Exec. `ScopedVariable` points the XDG variables at a temporary folder for each test and
 * restores them afterwards.
 */
#include "platform/AutostartEntry.h"
#include "support/TempDir.h"

#include <QSettings>

#include <gtest/gtest.h>

using wc::AutostartEntry;
using wc::test::TempDir;

namespace {

// Points XDG_CONFIG_HOME (and HOME) somewhere for one test and puts them
// back afterwards.
class ScopedVariable {
public:
    // Records whether the variable was set, and its old value, before overwriting it.
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    // A variable that was unset before is removed again rather than left set to an empty value.
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// The entry's file name lives under "autostart" inside XDG_CONFIG_HOME. Each step below checks
// `Exists` against the previous action.
TEST(AutostartEntry, WrittenIntoTheConfigFolderAndRemovedAgain)
{
    TempDir dir;
    const ScopedVariable config("XDG_CONFIG_HOME", dir.file("config").toUtf8());
    const AutostartEntry entry;
    EXPECT_EQ(entry.Path(), dir.file("config/autostart/fm.wavecatchery.Wavecatchery.desktop"));
    EXPECT_FALSE(entry.Exists());
    EXPECT_TRUE(entry.Remove()) << "nothing to remove is no failure";

    ASSERT_TRUE(entry.Write("/usr/bin/wavecatchery")) << "the missing folders are made";
    ASSERT_TRUE(entry.Exists());
    QSettings desktop(entry.Path(), QSettings::IniFormat);
    desktop.beginGroup("Desktop Entry");
    EXPECT_EQ(desktop.value("Type").toString(), "Application");
    EXPECT_EQ(desktop.value("Exec").toString(), "/usr/bin/wavecatchery");
    EXPECT_EQ(desktop.value("Name").toString(), "Wavecatchery.FM");

    ASSERT_TRUE(entry.Write("/opt/wc/bin/wavecatchery")) << "an entry is replaced";
    EXPECT_TRUE(TempDir::read(entry.Path()).contains("Exec=/opt/wc/bin/wavecatchery\n"));
    // A single file in the folder shows that replacing the entry leaves no temporary file beside
    // it.
    EXPECT_EQ(QDir(dir.file("config/autostart")).entryList(QDir::Files).size(), 1) << "no temporary file left";

    EXPECT_TRUE(entry.Remove());
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.Write("")) << "no program, no entry";
    EXPECT_FALSE(entry.Exists());
}

// An empty or relative XDG_CONFIG_HOME falls back to HOME/.config, and an absolute one with a
// trailing slash gives no doubled separator.
TEST(AutostartEntry, FolderFollowsTheBaseDirectoryRules)
{
    TempDir dir;
    const ScopedVariable home("HOME", dir.path().toUtf8());
    const struct {
        const char *config; // XDG_CONFIG_HOME
        QString folder;
    } cases[] = {
        {"", dir.file(".config/autostart")},
        {"relative/config", dir.file(".config/autostart")}, // relative paths are ignored
        {"/etc/xdg-user/", "/etc/xdg-user/autostart"},
    };
    for (const auto &c : cases) {
        // Declared inside the loop, so each case's value is restored before the next case sets its
        // own.
        const ScopedVariable config("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(AutostartEntry::Folder(), c.folder) << c.config;
    }
}

TEST(AutostartEntry, UnwritableFolderFailsAndKeepsNothingHalfWritten)
{
    TempDir dir;
    // A file where the configuration folder should be.
    const ScopedVariable config("XDG_CONFIG_HOME", dir.write("config", "not a folder").toUtf8());
    const AutostartEntry entry;
    EXPECT_FALSE(entry.Write("/usr/bin/wavecatchery"));
    EXPECT_FALSE(entry.Exists());
    // The file standing in the folder's place must keep its content after the failed write.
    EXPECT_EQ(TempDir::read(dir.file("config")), "not a folder");
}

// What a desktop's launcher would run must be the program's path exactly.
TEST(AutostartEntry, ExecValueQuotesAndEscapesThePath)
{
    // Plain paths pass unchanged apart from "%" becoming "%%". A path with a blank or special
    // character is quoted, and a backslash goes before `$`, `"` and `\`; the backslashes are then
    // doubled, so one backslash in the path becomes four.
    const struct {
        const char *program, *exec;
    } cases[] = {
        {"/usr/bin/wavecatchery", "/usr/bin/wavecatchery"},
        {"/home/anna/My Programs/wavecatchery", R"("/home/anna/My Programs/wavecatchery")"},
        {"/opt/100%/wavecatchery", "/opt/100%%/wavecatchery"},
        {"/opt/$HOME/wc", R"("/opt/\\$HOME/wc")"},
        {R"(/opt/a"b/wc)", R"("/opt/a\\"b/wc")"},
        {R"(/opt/back\slash/wc)", R"("/opt/back\\\\slash/wc")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AutostartEntry::ExecValue(c.program), c.exec) << c.program;
}
