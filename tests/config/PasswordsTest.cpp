#include "config/FakeSecretStore.h"
#include "config/PathHelpers.h"
#include "config/SettingsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using wc::TZephraSettings;
using wc::test::FakeSecretStore;
using wc::test::SettingsFixture;
using wc::test::TempDir;

namespace {

mode_t Mode(const QString &path)
{
    struct stat info { };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// The messages the program logs while the object lives.
class LogCapture {
public:
    LogCapture() { s_lines.clear(), m_old = qInstallMessageHandler(Handler); }
    ~LogCapture() { qInstallMessageHandler(m_old); }
    const QStringList &Lines() const { return s_lines; }

private:
    static void Handler(QtMsgType, const QMessageLogContext &, const QString &text) { s_lines.append(text); }
    static inline QStringList s_lines;
    QtMessageHandler m_old = nullptr;
};

const QString kScrambled = wc::Scramble(QStringLiteral("geheim"), QStringLiteral("Lumo-Bridge"));

} // namespace

// The settings file takes the owner-only mode once it holds a password, and
// a loaded one that others could read is tightened and told about once.
TEST(Passwords, TheSettingsFileIsOwnerOnlyWhileItHoldsAPassword)
{
    const mode_t oldMask = ::umask(022);
    struct Case {
        const char *name;
        QByteArray ini; // empty: no file before the load
        bool setPassword;
        mode_t expected;
        bool told;
    };
    const Case cases[] = {
        {"no password", "", false, 0644, false},
        {"a password set", "", true, 0600, false},
        {"a loose file with a password", "[LOGIN]\nName=bob\nPW=" + kScrambled.toLatin1() + "\n", false, 0600, true},
        {"a loose file with a proxy password", "[WWW-INTERNET]\nProxyUser=p\nProxyPW=x\n", false, 0600, true},
        {"a loose file without a password", "[LOGIN]\nName=bob\nPW=\n", false, 0644, false},
    };
    for (const Case &c : cases) {
        SettingsFixture fx;
        const QString path = fx.programDir() + "Wavecatchery.Ini";
        if (!c.ini.isEmpty()) {
            fx.writeProgramFile("Wavecatchery.Ini", c.ini);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        LogCapture log;
        const auto s = fx.load();
        s->SetMinDuration(61); // any write
        if (c.setPassword)
            s->SetLoginPassword(QStringLiteral("geheim"));
        EXPECT_EQ(Mode(path), c.expected) << c.name;
        EXPECT_EQ(log.Lines().filter("readable only by you").size(), c.told ? 1 : 0) << c.name;
    }
    ::umask(oldMask);
}

// A file the program may not change (here: another user's) is left as it is,
// with a warning.
TEST(Passwords, AFileThatCannotBeTightenedIsLeftWithAWarning)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a file owned by someone else: run as root";
    SettingsFixture fx;
    fx.writeProgramFile("Wavecatchery.Ini", "[LOGIN]\nName=bob\nPW=" + kScrambled.toLatin1() + "\n");
    const QString path = fx.programDir() + "Wavecatchery.Ini";
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The fixture's own folders up to the file are opened to others (never
    // the system's temporary folder itself), and this thread acts as nobody
    // for the file system.
    const QString temp = QDir(QDir::tempPath()).canonicalPath() + '/';
    for (QString dir = QFileInfo(path).canonicalPath(); dir.startsWith(temp); dir = QFileInfo(dir).path())
        ::chmod(QFile::encodeName(dir).constData(), 0755);
    LogCapture log;
    std::unique_ptr<TZephraSettings> s;
    ::setfsuid(65534);
    s = fx.load();
    ::setfsuid(0);
    EXPECT_EQ(s->LoginPassword(), "geheim");
    EXPECT_EQ(Mode(path), 0644u);
    EXPECT_EQ(log.Lines().filter("its mode cannot be changed").size(), 1) << log.Lines().join('\n').toStdString();
}

// The user's own settings folder is created for the owner alone.
TEST(Passwords, TheUsersSettingsFolderIsCreatedOwnerOnly)
{
    SettingsFixture fx;
    auto env = fx.environment();
    env.programDir = fx.home("no-such-program-dir/");
    TZephraSettings s(env);
    ASSERT_TRUE(s.UsesUserConfig());
    EXPECT_EQ(Mode(fx.home(".config/Wavecatchery.FM")), 0700u);
}

// With a keyring the passwords live there: one found in the file moves in,
// and the file keeps it when the keyring refuses.
TEST(Passwords, TheKeyringHoldsThePasswordsAndNothingIsLostOnTheWay)
{
    SettingsFixture fx;
    fx.writeProgramFile("Wavecatchery.Ini",
        "[LOGIN]\nName=bob\nPW=" + kScrambled.toLatin1()
            + "\n[WWW-INTERNET]\nProxy=proxy.lan\nProxyUser=p\nProxyPW=x\n");
    FakeSecretStore::Items items;
    auto env = fx.environment();
    env.secretStore = [&items] { return std::make_unique<FakeSecretStore>(items); };

    items.refuse = true;
    {
        TZephraSettings s(env);
        EXPECT_EQ(s.LoginPassword(), "geheim");
        EXPECT_TRUE(TempDir::read(s.IniFile()).contains("PW=" + kScrambled.toLatin1())) << "kept in the file";
    }
    items.refuse = false;
    {
        TZephraSettings s(env);
        EXPECT_EQ(s.LoginPassword(), "geheim");
        EXPECT_EQ(s.ProxyPassword(), "x");
        EXPECT_EQ(s.PasswordsKept(), "the test keyring");
        const QByteArray text = TempDir::read(s.IniFile());
        EXPECT_TRUE(text.contains("PW=\n") && text.contains("ProxyPW=\n")) << text.constData();
        EXPECT_EQ(items.passwords.value("member|http://127.0.0.1:18930|bob"), "geheim");
        EXPECT_EQ(items.passwords.value("proxy|proxy.lan:80|p"), "x");
    }
    {
        TZephraSettings s(env);
        EXPECT_EQ(s.LoginPassword(), "geheim") << "read from the keyring";
        s.SetLoginPassword("neu");
        s.SetLoginName("carol");
        EXPECT_EQ(items.passwords.value("member|http://127.0.0.1:18930|carol"), "neu");
        EXPECT_FALSE(items.passwords.contains("member|http://127.0.0.1:18930|bob"));
        EXPECT_FALSE(TempDir::read(s.IniFile()).contains(wc::Scramble("neu", "Lumo-Bridge").toLatin1()));
        s.SetLoginPassword("");
        EXPECT_FALSE(items.passwords.contains("member|http://127.0.0.1:18930|carol"));
    }
}

// Reports show whether a password is set, never the password.
TEST(Passwords, ReportsShowOnlyWhetherAPasswordIsSet)
{
    SettingsFixture fx;
    fx.writeProgramFile(
        "Wavecatchery.Ini", "[LOGIN]\nName=bob\nPW=" + kScrambled.toLatin1() + "\n[WWW-INTERNET]\nProxyPW=\n");
    const auto s = fx.load();
    QMap<QString, QVariant> all;
    for (const auto &[name, value] : s->AllSettings())
        all.insert(name, value);
    EXPECT_EQ(all.value("LoginPassword").toString(), "(set)");
    EXPECT_EQ(all.value("ProxyPassword").toString(), "");
    for (const QVariant &value : all)
        EXPECT_FALSE(value.toString().contains("geheim") || value.toString().contains(kScrambled));
}
