// The download finder from the script list to the installed files: against
// the demo service on loopback (the update check and the encoder), and with
// scripts of its own for the notifications, the hand-over to an update's
// program, the time limit and the refusal of an unverified HTTPS server.

#include "scripting/DownloadFinder.h"

#include "demo-service/DemoService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace wc;

namespace {

// A missing or unreadable file reads as empty, so a check against an empty array cannot tell the
// two apart.
QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first; returns true only when the file opened and every byte was
// written.
bool Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each test works in a fresh temporary root with app, work, temp and server folders, which Place
// and LocalSource point the finder at.
class DownloadFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs.
        ASSERT_TRUE(root.isValid());
        for (const char *folder : {"app", "work", "temp", "server"})
            ASSERT_TRUE(QDir().mkpath(Path(folder)));
    }
    QString Path(const char *name) const { return root.filePath(QString::fromLatin1(name)); }

    // The demo service's update server, offering its demo update or not.
    std::unique_ptr<demo::DemoService> StartService(bool offerUpdate)
    {
        // systemLame names a file under a folder that is never created, so the service finds no
        // system encoder.
        demo::DemoServiceConfig config;
        config.offerUpdate = offerUpdate;
        config.systemLame = {Path("nowhere") + QStringLiteral("/lame")};
        auto service = std::make_unique<demo::DemoService>(config);
        // EXPECT rather than ASSERT, since gtest's fatal assertions work only in functions
        // returning void.
        EXPECT_TRUE(service->Start()) << service->ErrorString().toStdString();
        return service;
    }

    // The folder fields end in a slash. 20000 ms is the default script time limit; the
    // looping-script test lowers it to 300.
    DownloadFinderPlace Place(const QString &serverBase, int timeLimitMs = 20000) const
    {
        DownloadFinderPlace place;
        place.serverBase = serverBase;
        place.programDir = Path("app") + QLatin1Char('/');
        place.workDir = Path("work") + QLatin1Char('/');
        place.tempDir = Path("temp") + QLatin1Char('/');
        place.programFile = Path("app") + QStringLiteral("/wavecatchery");
        place.language = 1;
        place.timeLimitMs = timeLimitMs;
        // Answers only the UpdateLog key of the WWW-UPDATE section, with the work folder; every
        // other lookup gets an empty string.
        place.iniPath = [this](const QString &section, const QString &key) {
            return section == u"WWW-UPDATE" && key == u"UpdateLog" ? Path("work") + QLatin1Char('/') : QString();
        };
        return place;
    }

    // A local update source: the script list names the script file.
    QString LocalSource(const QString &script)
    {
        // Writes the script, then a script list, Download-Scripts2.TXT, whose single CRLF-ended
        // line is the script's full path. The server folder, with a trailing slash, becomes
        // serverBase. Calling it again overwrites both files.
        const QString scriptFile = Path("server") + QStringLiteral("/Finder.pas");
        EXPECT_TRUE(Write(scriptFile, script.toUtf8()));
        EXPECT_TRUE(Write(Path("server") + QStringLiteral("/Download-Scripts2.TXT"), scriptFile.toUtf8() + "\r\n"));
        return Path("server") + QLatin1Char('/');
    }

    QTemporaryDir root;
};

// Wraps a script body in a program whose Tell procedure passes an ID and a text to
// Script.DoNotify. R is a global the body may also use, as the looping script does.
QString Notifying(const QString &body)
{
    return QStringLiteral("var R: Integer;\nprocedure Tell(ID: Integer; const Text: string);\nbegin\n"
                          "  Script.DoNotify(ID, Text, R);\nend;\nbegin\n%1\nend.\n")
        .arg(body);
}

} // namespace

TEST_F(DownloadFinderTest, TheEncoderIsInstalledFromTheServicesArchiveWhenTheSystemHasNone)
{
    const auto service = StartService(false);
    const QString systemLame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    // The installed encoder is compared byte for byte with the one on PATH, so the test needs lame
    // installed.
    ASSERT_FALSE(systemLame.isEmpty()) << "lame is installed by the install script";

    DownloadFinder finder(Place(service->BaseUrl() + QStringLiteral("/update/")));
    // The service's list names exactly one script.
    ASSERT_EQ(finder.ScriptList().size(), 1);
    ASSERT_FALSE(finder.Script().isEmpty());
    finder.DownloadName = QStringLiteral("Lame");
    ASSERT_TRUE(finder.Search()) << finder.Log.join('\n').toStdString();
    ASSERT_TRUE(finder.HasResult());
    EXPECT_EQ(finder.Name, QStringLiteral("lame MP3 encoder"));
    EXPECT_TRUE(finder.Unzip);
    EXPECT_EQ(finder.UnzipDir, Path("temp") + QStringLiteral("/wc-lame/"));

    bool finished = false;
    // Install is expected to call Finished once it is done.
    finder.View.Finished = [&finished] { finished = true; };
    finder.Automatic = true;
    finder.Install(finder.Link1);
    EXPECT_TRUE(finished);
    const QString installed = Path("app") + QStringLiteral("/lame");
    EXPECT_TRUE(QFileInfo(installed).isExecutable()) << finder.Log.join('\n').toStdString();
    EXPECT_EQ(Read(installed), Read(systemLame));
    // The installed copy must actually run: lame --version must print LAME within 10 s.
    QProcess lame;
    lame.start(installed, {QStringLiteral("--version")});
    ASSERT_TRUE(lame.waitForFinished(10000));
    EXPECT_TRUE(lame.readAllStandardOutput().contains("LAME"));
}

TEST_F(DownloadFinderTest, TheSystemsEncoderIsFoundAndNothingIsOffered)
{
    demo::DemoServiceConfig config;
    // A stub shell script stands in for a system encoder, and the service reports it instead of
    // offering a download.
    const QString systemLame = Path("usr") + QStringLiteral("/lame");
    ASSERT_TRUE(Write(systemLame, "#!/bin/sh\n"));
    config.systemLame = {systemLame};
    demo::DemoService service(config);
    ASSERT_TRUE(service.Start());
    DownloadFinder finder(Place(service.BaseUrl() + QStringLiteral("/update/")));
    finder.DownloadName = QStringLiteral("Lame");
    ASSERT_TRUE(finder.Search());
    EXPECT_FALSE(finder.HasResult());
    EXPECT_EQ(finder.Name, QStringLiteral("lame (system package)"));
}

TEST_F(DownloadFinderTest, AnUpdateIsOfferedInstalledAndLoggedThenNoLongerOffered)
{
    const auto service = StartService(true);
    const QString log = Path("work") + QStringLiteral("/Update.Log");
    // The log already names version 0.9; the update's name must be appended after it.
    ASSERT_TRUE(Write(log, "Wavecatchery.FM 0.9\r\n"));

    DownloadFinder finder(Place(service->BaseUrl() + QStringLiteral("/update/")));
    QStringList asked;
    finder.View.Confirm = [&asked](const QString &text) {
        asked.append(text);
        return true;
    };
    finder.DownloadName = QStringLiteral("UPDATECHECK");
    // The braces are replaced through Place's iniPath: WWW-UPDATE#UpdateLog gives the work folder,
    // so the list becomes work/Update.Log.
    finder.SetUpdateList(QStringLiteral("{WWW-UPDATE#UpdateLog}Update.Log"));
    EXPECT_EQ(finder.UpdateList, log);
    ASSERT_TRUE(finder.Search()) << finder.Log.join('\n').toStdString();
    ASSERT_TRUE(finder.HasResult());
    EXPECT_EQ(finder.Name, QStringLiteral("Wavecatchery.FM demo update 1"));
    // Caption1 shows a link of up to 50 characters whole, and a longer one as its first 35
    // characters plus " ...".
    EXPECT_EQ(finder.Caption1, finder.Link1.size() <= 50 ? finder.Link1 : finder.Link1.left(35) + " ...");
    finder.Install(finder.Link1);
    // Confirm is asked exactly once, with the MSG_DoInstall text.
    EXPECT_EQ(asked, QStringList {QStringLiteral("MSG_DoInstall")});
    EXPECT_TRUE(Read(Path("app") + QStringLiteral("/Update-Notes.txt")).startsWith("Wavecatchery.FM demo update 1"));
    EXPECT_EQ(Read(log), "Wavecatchery.FM 0.9\r\nWavecatchery.FM demo update 1\r\n");

    // Now that the log names the update, a second search offers nothing.
    ASSERT_TRUE(finder.Search());
    EXPECT_FALSE(finder.HasResult());
}

TEST_F(DownloadFinderTest, DecliningTheQuestionInstallsNothing)
{
    const auto service = StartService(true);
    DownloadFinder finder(Place(service->BaseUrl() + QStringLiteral("/update/")));
    bool finished = false;
    // Declining skips both the installation and the Finished call.
    finder.View.Confirm = [](const QString &) { return false; };
    finder.View.Finished = [&finished] { finished = true; };
    finder.DownloadName = QStringLiteral("UPDATECHECK");
    ASSERT_TRUE(finder.Search());
    finder.Install(finder.Link1);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(QFileInfo::exists(Path("app") + QStringLiteral("/Update-Notes.txt")));
}

TEST_F(DownloadFinderTest, NotificationsSetTheFindingsAndOnlyJMeansYes)
{
    // 19 characters of address plus 41 letters make 60, over the 50-character limit for a whole
    // caption.
    const QString link60 = QStringLiteral("http://127.0.0.1:1/") + QString(41, QLatin1Char('a'));
    ASSERT_EQ(link60.size(), 60);
    // Exercises the notification IDs. 1 is the name, 2 the first link, 22 Caption2 and 3 the
    // description. 4, 6, 10 and 13 are yes/no switches, where 'ja' and 'yes' count as no and only
    // 'J' as yes; 14 is ignored. 5 is the download folder, 7 the unpack folder under it via
    // {Down}, 8 a copy entry and 9 the command to run.
    DownloadFinder finder(Place(LocalSource(Notifying(
        QStringLiteral("Tell(1, 'Name'); Tell(2, '%1'); Tell(22, 'http://x/short.zip'); Tell(3, 'About it');\n"
                       "Tell(4, 'ja'); Tell(6, 'J'); Tell(10, 'yes'); Tell(13, 'N'); Tell(14, 'ignored');\n"
                       "Tell(5, '{App}down'); Tell(7, '{Down}unpacked'); Tell(8, '{Zip}a -> {App}a');\n"
                       "Tell(9, '{App}setup /S');")
            .arg(link60)))));
    finder.DownloadName = QStringLiteral("UPDATECHECK");
    ASSERT_TRUE(finder.Search()) << finder.Log.join('\n').toStdString();
    EXPECT_EQ(finder.Name, QStringLiteral("Name"));
    EXPECT_EQ(finder.Link1, link60);
    EXPECT_EQ(finder.Caption1, link60.left(35) + QStringLiteral(" ..."));
    EXPECT_EQ(finder.Caption2, QStringLiteral("http://x/short.zip"));
    EXPECT_EQ(finder.Description, QStringLiteral("About it"));
    EXPECT_FALSE(finder.OpenInBrowser);
    EXPECT_TRUE(finder.Unzip);
    EXPECT_FALSE(finder.TerminateApp);
    EXPECT_FALSE(finder.WriteUpdateLog);
    EXPECT_EQ(finder.DownloadDir, Path("app") + QStringLiteral("/down/"));
    EXPECT_EQ(finder.UnzipDir, Path("app") + QStringLiteral("/down/unpacked/"));
    EXPECT_EQ(finder.CopyList.Entries(), QStringList {QStringLiteral("{Zip}a -> {App}a")});
    // {App} expands with its trailing slash, and the command splits at spaces into the program and
    // its arguments.
    EXPECT_EQ(
        finder.RunCommand.Arguments(), QStringList({Path("app") + QStringLiteral("/setup"), QStringLiteral("/S")}));
    // The parameters the script was given, in their order.
    ASSERT_EQ(finder.Host().ParamCount(), 3);
    // The first parameter is the DownloadName; the second is the update log, which defaults to
    // app/Update.Log.
    EXPECT_EQ(finder.Host().GetParam(0).Value, QStringLiteral("UPDATECHECK"));
    EXPECT_EQ(finder.Host().GetParam(1).Value, Path("app") + QStringLiteral("/Update.Log"));

    // Hidden link texts show the link word instead.
    DownloadFinder hidden(Place(LocalSource(Notifying(QStringLiteral("Tell(11, 'N'); Tell(2, 'http://x/a.zip');")))));
    // ID 11 with 'N' is what hides the link text; Caption1 then comes from View.Text for the
    // TXT_Link key.
    hidden.View.Text = [](const QString &key) { return key == u"TXT_Link" ? QStringLiteral("Click here") : key; };
    hidden.DownloadName = QStringLiteral("Lame");
    ASSERT_TRUE(hidden.Search());
    EXPECT_EQ(hidden.Caption1, QStringLiteral("Click here"));
}

TEST_F(DownloadFinderTest, MarkedEntriesAreHandedToTheUpdatesProgramAsArguments)
{
    const auto service = StartService(true);
    const QString program = Path("app") + QStringLiteral("/record-args");
    // A program that writes each argument it receives on its own line to its own path plus .out,
    // recording what the update hands over.
    ASSERT_TRUE(Write(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out\"\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString zip = service->BaseUrl() + QStringLiteral("/update/demo-update.zip");
    DownloadFinder finder(Place(LocalSource(Notifying(QStringLiteral(
        "Tell(1, 'Update 2'); Tell(2, '%1'); Tell(6, 'J'); Tell(7, '{Temp}u');\n"
        "Tell(8, '*{Zip}Update-Notes.txt -> {App}Notes.txt'); Tell(8, '{Zip}Update-Notes.txt -> {App}Copied.txt');\n"
        "Tell(9, '{App}record-args --from \"{Zip}\"');")
                                                          .arg(zip)))));
    // The window handle 4711 reappears among the recorded arguments.
    finder.View.WindowHandle = [] { return QStringLiteral("4711"); };
    const QString log = Path("app") + QStringLiteral("/Update.Log");
    ASSERT_TRUE(Write(log, ""));
    finder.DownloadName = QStringLiteral("UPDATECHECK");
    ASSERT_TRUE(finder.Search()) << finder.Log.join('\n').toStdString();
    finder.Automatic = true;
    finder.Install(finder.Link1);

    // The entry marked with * goes into temp/CopyList.txt, with {Zip} and {App} expanded, instead
    // of being copied. The unmarked entry is copied at once.
    const QString handOver = Path("temp") + QStringLiteral("/CopyList.txt");
    EXPECT_EQ(Read(handOver), (Path("temp") + "/u/Update-Notes.txt -> " + Path("app") + "/Notes.txt\r\n").toUtf8());
    EXPECT_FALSE(QFileInfo::exists(Path("app") + QStringLiteral("/Notes.txt")));
    EXPECT_TRUE(QFileInfo::exists(Path("app") + QStringLiteral("/Copied.txt")));
    // The program received the command's own arguments with {Zip} expanded to the unpack folder,
    // then the hand-over file, the program file, the window handle and 1.
    EXPECT_EQ(QString::fromUtf8(Read(program + QStringLiteral(".out"))),
        QStringLiteral("--from\n%1/u/\n%2\n%3/wavecatchery\n4711\n1\n").arg(Path("temp"), handOver, Path("app")));
    // A hand-over leaves the log to the update's program.
    EXPECT_EQ(Read(log), "");
}

TEST_F(DownloadFinderTest, NotificationTwelveInstallsAtOnceAndEndsTheScript)
{
    const auto service = StartService(true);
    const QString zip = service->BaseUrl() + QStringLiteral("/update/demo-update.zip");
    DownloadFinder finder(Place(LocalSource(Notifying(
        QStringLiteral("Tell(1, 'Now'); Tell(2, '%1'); Tell(6, 'J'); Tell(7, '{Temp}now');\n"
                       "Tell(8, '{Zip}Update-Notes.txt -> {App}Now.txt'); Tell(12, ''); Writeln('still running');")
            .arg(zip)))));
    bool asked = false;
    // Returns the result of the assignment, so a call would both answer yes and be recorded.
    finder.View.Confirm = [&asked](const QString &) { return asked = true; };
    finder.DownloadName = QStringLiteral("UPDATECHECK");
    finder.Search();
    // ID 12 installs at once, sets Automatic and never asks, and the Writeln after it never runs.
    EXPECT_TRUE(finder.InstallationOver());
    EXPECT_TRUE(finder.Automatic);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(QFileInfo::exists(Path("app") + QStringLiteral("/Now.txt")));
    EXPECT_FALSE(finder.Log.join('\n').contains(QStringLiteral("still running")));
}

TEST_F(DownloadFinderTest, AScriptThatLoopsForEverIsStoppedAtItsTimeLimit)
{
    // An endless loop with a 300 ms limit: Search must give up well within 10 s and say why in the
    // log.
    DownloadFinder finder(Place(LocalSource(Notifying(QStringLiteral("while True do R := R + 1;"))), 300));
    finder.DownloadName = QStringLiteral("UPDATECHECK");
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(finder.Search());
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(finder.Log.join('\n').contains(QStringLiteral("time limit"))) << finder.Log.join('\n').toStdString();
    EXPECT_FALSE(finder.HasResult());
}

TEST_F(DownloadFinderTest, WithoutAScriptListNothingIsSearched)
{
    // The empty folder is never created, so there is no script list to read.
    DownloadFinder finder(Place(Path("empty") + QLatin1Char('/')));
    finder.DownloadName = QStringLiteral("UPDATECHECK");
    EXPECT_FALSE(finder.CanSearch());
    EXPECT_FALSE(finder.Search());
    EXPECT_FALSE(finder.HasResult());
}

TEST_F(DownloadFinderTest, AFailedUpdateLeavesTheInstalledFilesAsTheyWere)
{
    const auto service = StartService(true);
    ASSERT_TRUE(Write(Path("app") + QStringLiteral("/Update-Notes.txt"), "installed"));
    ASSERT_TRUE(Write(Path("app") + QStringLiteral("/Second.txt"), "second"));
    const QString zip = service->BaseUrl() + QStringLiteral("/update/demo-update.zip");
    // The second entry names a file missing from the archive, so the installation fails. The first
    // file must not be replaced either, although its source exists.
    DownloadFinder finder(Place(
        LocalSource(Notifying(QStringLiteral("Tell(1, 'Update 3'); Tell(2, '%1'); Tell(6, 'J'); Tell(7, '{Temp}u');\n"
                                             "Tell(8, '{Zip}Update-Notes.txt -> {App}Update-Notes.txt');\n"
                                             "Tell(8, '{Zip}Not-In-The-Archive.txt -> {App}Second.txt');")
                                  .arg(zip)))));
    finder.DownloadName = QStringLiteral("UPDATECHECK");
    ASSERT_TRUE(finder.Search());
    finder.Automatic = true;
    finder.Install(finder.Link1);
    EXPECT_EQ(Read(Path("app") + QStringLiteral("/Update-Notes.txt")), "installed");
    EXPECT_EQ(Read(Path("app") + QStringLiteral("/Second.txt")), "second");
}

namespace {

// "openssl s_server" with a certificate of its own making: no system would
// trust it.
class UntrustedHttpsServer {
public:
    explicit UntrustedHttpsServer(const QString &folder)
    {
        // Listening on loopback without a port lets the system pick a free one, which openssl is
        // then told to use.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        QProcess make;
        make.setWorkingDirectory(folder);
        make.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), QStringLiteral("key.pem"),
                QStringLiteral("-out"), QStringLiteral("cert.pem")});
        if (!make.waitForFinished(60000) || make.exitCode() != 0)
            return;
        m_server.setWorkingDirectory(folder);
        // With -WWW, openssl serves files from the working folder by URL path, so tool.zip in the
        // server folder can be fetched.
        m_server.start(QStringLiteral("openssl"),
            {QStringLiteral("s_server"), QStringLiteral("-quiet"), QStringLiteral("-WWW"), QStringLiteral("-accept"),
                QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("-cert"), QStringLiteral("cert.pem"),
                QStringLiteral("-key"), QStringLiteral("key.pem")});
        // Tries up to 200 times, each a 100 ms connection attempt plus a 50 ms pause, until the
        // server accepts.
        for (int i = 0; i < 200; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100)) {
                m_up = true;
                return;
            }
            QThread::msleep(50);
        }
    }
    ~UntrustedHttpsServer()
    {
        // Killed rather than asked to stop; the wait reaps the process.
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    bool Up() const { return m_up; }
    QString Url(const QString &path) const { return QStringLiteral("https://127.0.0.1:%1/%2").arg(m_port).arg(path); }

private:
    QProcess m_server;
    quint16 m_port = 0;
    bool m_up = false;
};

} // namespace

TEST_F(DownloadFinderTest, AServerWhoseCertificateTheSystemDoesNotTrustDeliversNothing)
{
    // The bytes only need to be served, never unpacked.
    ASSERT_TRUE(Write(Path("server") + QStringLiteral("/tool.zip"), "PK not a zip but bytes"));
    UntrustedHttpsServer https(Path("server"));
    ASSERT_TRUE(https.Up()) << "openssl is installed by the install script";
    DownloadFinder finder(Place(LocalSource(
        Notifying(QStringLiteral("Tell(1, 'Tool'); Tell(2, '%1');").arg(https.Url(QStringLiteral("tool.zip")))))));
    finder.DownloadName = QStringLiteral("Lame");
    ASSERT_TRUE(finder.Search());
    bool finished = false;
    finder.View.Finished = [&finished] { finished = true; };
    finder.Automatic = true;
    // Install still reaches Finished after the refused download, and nothing lands in temp.
    finder.Install(finder.Link1);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(QFileInfo::exists(Path("temp") + QStringLiteral("/tool.zip")));
    // Refused during the handshake: no answer arrived at all.
    EXPECT_EQ(finder.Host().ResponseCode(), 0);
    // The log must record the failed download.
    EXPECT_TRUE(finder.Log.join('\n').contains(QStringLiteral("Download of"))) << finder.Log.join('\n').toStdString();
}
