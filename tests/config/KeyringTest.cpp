// The desktop keyring for real: run by with-keyring.sh on a private session
// bus with gnome-keyring; elsewhere the tests are skipped.
#include "config/PathHelpers.h"
#include "config/SettingsFixture.h"
#include "platform/SecretServiceStore.h"

#include <gtest/gtest.h>

using wc::SecretKey;
using wc::SecretServiceStore;
using wc::TZephraSettings;
using wc::test::SettingsFixture;
using wc::test::TempDir;

namespace {

// Each test skips itself when WC_KEYRING_TEST is unset or empty, since qEnvironmentVariableIsEmpty
// treats both alike.
class Keyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("WC_KEYRING_TEST"))
            GTEST_SKIP() << "run through with-keyring.sh";
    }
};

// The password in the scrambled form the settings file keeps under PW; the two file-based tests
// seed their ini with it.
const QString kScrambled = wc::Scramble(QStringLiteral("geheim ☃"), QStringLiteral("Lumo-Bridge"));

} // namespace

TEST_F(Keyring, StoresLooksUpAndRemoves)
{
    SecretServiceStore store(QStringLiteral("Wavecatchery.FM"));
    ASSERT_TRUE(store.Available());
    const SecretKey key {QStringLiteral("member"), QStringLiteral("https://service.example"), QStringLiteral("bob")};
    // A missing entry comes back as an empty string, not nullopt, which value_or would turn into
    // "failed"; this also requires that no earlier run left the key behind.
    EXPECT_EQ(store.Lookup(key).value_or("failed"), "");
    ASSERT_TRUE(store.Store(key, QStringLiteral("Wavecatchery.FM password of member bob"), QStringLiteral("geheim ☃")));
    EXPECT_EQ(store.Lookup(key).value_or("failed"), QStringLiteral("geheim ☃"));
    // The user is part of the key: another user at the same kind and address finds nothing.
    EXPECT_EQ(store.Lookup({key.kind, key.address, QStringLiteral("carol")}).value_or("failed"), "");
    // Storing again under the same key replaces the password.
    ASSERT_TRUE(store.Store(key, QStringLiteral("again"), QStringLiteral("neu")));
    EXPECT_EQ(store.Lookup(key).value_or("failed"), "neu");
    EXPECT_TRUE(store.Remove(key));
    EXPECT_EQ(store.Lookup(key).value_or("failed"), "");
}

TEST_F(Keyring, APasswordInTheSettingsFileMovesIntoTheKeyring)
{
    SettingsFixture fx;
    fx.writeProgramFile("Wavecatchery.Ini", "[LOGIN]\nName=dora\nPW=" + kScrambled.toLatin1() + "\n");
    auto env = fx.environment();
    // Settings built from this environment get a real keyring store, so the PW found in the file
    // is moved into it on load.
    env.secretStore = [] { return std::make_unique<SecretServiceStore>(QStringLiteral("Wavecatchery.FM")); };
    {
        TZephraSettings s(env);
        EXPECT_EQ(s.LoginPassword(), QStringLiteral("geheim ☃"));
        EXPECT_EQ(s.PasswordsKept(), "the desktop keyring");
        EXPECT_TRUE(TempDir::read(s.IniFile()).contains("PW=\n"));
    }
    // A second settings object on the same file, whose PW is now empty, can only find the password
    // in the keyring.
    TZephraSettings again(env);
    EXPECT_EQ(again.LoginPassword(), QStringLiteral("geheim ☃")) << "from the keyring";
    SecretServiceStore store(QStringLiteral("Wavecatchery.FM"));
    // The entry is keyed by the fixture's service address and the login name from the ini.
    EXPECT_EQ(
        store.Lookup({"member", "http://127.0.0.1:18930", "dora"}).value_or("failed"), QStringLiteral("geheim ☃"));
}

TEST_F(Keyring, WithoutASessionBusThePasswordStaysInTheFile)
{
    // The bus address is saved and unset so the store has no bus to reach, and it is put back at
    // the end.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    SettingsFixture fx;
    fx.writeProgramFile("Wavecatchery.Ini", "[LOGIN]\nName=erik\nPW=" + kScrambled.toLatin1() + "\n");
    auto env = fx.environment();
    env.secretStore = [] { return std::make_unique<SecretServiceStore>(QStringLiteral("Wavecatchery.FM")); };
    {
        TZephraSettings s(env);
        EXPECT_EQ(s.LoginPassword(), QStringLiteral("geheim ☃"));
        // Without a bus the password stays scrambled in the file, and one set afterwards is
        // written there scrambled the same way.
        EXPECT_EQ(s.PasswordsKept(), "the settings file, readable only by you");
        EXPECT_TRUE(TempDir::read(s.IniFile()).contains("PW=" + kScrambled.toLatin1()));
        s.SetLoginPassword("neu");
        EXPECT_TRUE(TempDir::read(s.IniFile()).contains("PW=" + wc::Scramble("neu", "Lumo-Bridge").toLatin1()));
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}
