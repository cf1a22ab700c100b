/*
 * Tests the system helpers: duration formatting, unique file names, starting external programs,
 * command-line quoting, user, machine and disk queries, and opening an address that carries a
 * credential. The RunProgram tests install callbacks through SetMainWindowAccess to watch the main
 * window's enable state, and each resets them with an empty set at the end so later tests do not
 * call into destroyed locals.
 */
#include "config/SystemHelpers.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::TempDir;

TEST(SystemHelpers, FormatSeconds)
{
    EXPECT_EQ(FormatSeconds("hh:nn:ss", 3725), "01:02:05");
    EXPECT_EQ(FormatSeconds("nn:ss", 65), "01:05");
    EXPECT_EQ(FormatSeconds("h:n:s", 3725), "1:2:5");
    EXPECT_EQ(FormatSeconds("hh:nn:ss", 0), "00:00:00");
    EXPECT_EQ(FormatSeconds("hh:nn:ss", 86399), "23:59:59");
    EXPECT_EQ(FormatSeconds("hh:nn:ss", 86400), "??:??");
    EXPECT_EQ(FormatSeconds("hh:nn:ss", 90000), "??:??");
    EXPECT_EQ(FormatSeconds("hh:nn:ss", -1), "??:??");
    EXPECT_EQ(FormatSeconds("'Zeit' nn\"m\"", 120), "Zeit 02m");
}

TEST(SystemHelpers, UniqueFileName)
{
    TempDir dir;
    // A free path comes back unchanged; otherwise _1, _2 and so on go before the last extension,
    // skipping taken names.
    EXPECT_EQ(UniqueFileName(dir.file("a.b.mp3")), dir.file("a.b.mp3"));
    dir.write("a.b.mp3", "x");
    EXPECT_EQ(UniqueFileName(dir.file("a.b.mp3")), dir.file("a.b_1.mp3"));
    dir.write("a.b_1.mp3", "x");
    EXPECT_EQ(UniqueFileName(dir.file("a.b.mp3")), dir.file("a.b_2.mp3"));
    dir.write("my.dir/song", "x");
    // The dot in the folder name is not taken for an extension, so the suffix goes at the end of
    // "song".
    EXPECT_EQ(UniqueFileName(dir.file("my.dir/song")), dir.file("my.dir/song_1"));
}

TEST(SystemHelpers, RunProgramThatCannotStartFailsAtOnceAndLeavesWindowEnabled)
{
    bool enabled = true;
    int changes = 0;
    SetMainWindowAccess({[&] { return enabled; },
        [&](bool on) {
            enabled = on;
            ++changes;
        }});
    QElapsedTimer timer;
    timer.start();
    // Even with waiting asked for, a program that cannot start fails within the two-second bound
    // and never touches the window callback.
    EXPECT_FALSE(RunProgram("/no/such/program --x", false, true));
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(RunProgram("", false, false));
    SetMainWindowAccess({});
}

TEST(SystemHelpers, RunProgramWaitsWithTheMainWindowDisabled)
{
    bool enabled = true;
    QList<bool> states;
    SetMainWindowAccess({[&] { return enabled; },
        [&](bool on) {
            enabled = on;
            states << on;
        }});
    TempDir dir;
    const QString marker = dir.file("done");
    EXPECT_TRUE(RunProgram(QStringLiteral("sh -c \"sleep 0.3; touch '%1'\"").arg(marker), true, true));
    EXPECT_TRUE(QFile::exists(marker)) << "returned only after the program ended";
    // While waiting, the window is disabled exactly once and enabled exactly once after the
    // program ends.
    EXPECT_EQ(states, QList<bool>({false, true}));
    SetMainWindowAccess({});
}

// Whatever a path holds, it reaches the program as one argument.
TEST(SystemHelpers, QuotedArgumentsStayWhole)
{
    const QStringList arguments {QStringLiteral("/opt/Mp3 Cutter/cut"), QStringLiteral("Ärzte - \"Live\" \"\"x.mp3"),
        QStringLiteral("a'b \\ c"), QStringLiteral("\"")};
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted.append(QuoteForCommandLine(argument));
    // Splitting the joined quoted words with QProcess::splitCommand must give back the originals,
    // which covers spaces, doubled and lone double quotes, single quotes and backslashes.
    EXPECT_EQ(QProcess::splitCommand(quoted.join(QLatin1Char(' '))), arguments);
}

TEST(SystemHelpers, NamesFoldersAndDrives)
{
    EXPECT_FALSE(UserLoginName().isEmpty());
    EXPECT_FALSE(MachineName().isEmpty());
    EXPECT_FALSE(ProgramVersion().isEmpty());
    EXPECT_TRUE(TempFolder().endsWith('/'));
    EXPECT_FALSE(UserMusicFolder().endsWith('/'));
    // A chroot or container may hide its root from the mount table; the sizes
    // are then unknown (-1) rather than wrong.
    if (QStorageInfo(QDir::tempPath()).isValid()) {
        EXPECT_GT(DiskSize(QDir::tempPath()), 0);
        EXPECT_GE(DiskFree(QDir::tempPath()), 0);
    } else {
        EXPECT_EQ(DiskSize(QDir::tempPath()), -1);
    }
    EXPECT_EQ(DiskSize("/no/such/mount"), -1);
    QStringList list {"stale"};
    // The list is cleared before filling, and the return value tells whether any drive was found.
    const bool any = ListRemovableDrives(list);
    EXPECT_EQ(any, !list.isEmpty());
    EXPECT_FALSE(list.contains("stale"));
}

// An address with a credential reaches the browser through a page only the
// user can read; the browser's command line holds only that page's name.
TEST(SystemHelpers, AnAddressWithACredentialIsOnNoCommandLine)
{
    TempDir dir;
    const QString arguments = dir.file("arguments");
    // A fake browser, picked up through the BROWSER variable, writes its arguments to a file so
    // the test can see the command line.
    const QString browser = dir.write("browser.sh", ("#!/bin/sh\nprintf '%s' \"$*\" > '" + arguments + "'\n").toUtf8());
    QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldBrowser = qgetenv("BROWSER");
    qputenv("BROWSER", browser.toUtf8());
    const QString url = "http://service.example/login.cfm?u=bob&p=0123456789abcdef&t=<page>";
    ASSERT_TRUE(OpenUrlWithCredentials(url));
    qputenv("BROWSER", oldBrowser);

    QElapsedTimer timer;
    timer.start();
    // The browser is started without waiting, so the test polls for its output for up to ten
    // seconds.
    while (!QFile::exists(arguments) && timer.elapsed() < 10000)
        QThread::msleep(20);
    const QString line = QString::fromUtf8(TempDir::read(arguments));
    EXPECT_FALSE(line.contains("0123456789abcdef")) << line.toStdString();
    const QString page = QUrl(line).toLocalFile();
    ASSERT_TRUE(QFileInfo(page).isFile()) << line.toStdString();
    // The mask 0x0077 holds Qt's group and other permission bits, so none of them may be set.
    EXPECT_EQ(QFile::permissions(page) & 0x0077, 0) << "readable by the user only";
    const QByteArray html = TempDir::read(page);
    // The address sits in the page HTML-escaped: & and the angle brackets appear as entities.
    EXPECT_TRUE(html.contains("p=0123456789abcdef&amp;t=&lt;page&gt;")) << html.constData();
    QFile::remove(page);
}
