// The download finder's window and the main window's update and encoder
// hooks, against the demo service's update server on loopback.

#include "ServiceFlowFixture.h"

#include "gui/service/FormDialogDownloadFinder.h"
#include "platform/IniFile.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace wc::test {

namespace {

// The name the demo update server offers, and also the line an install writes to the update log.
constexpr const char *kUpdate = "Wavecatchery.FM demo update 1";

class DownloadFinderWindow : public ServiceFlow {
protected:
    // The base writes the settings file first with truncation; appending afterwards keeps its
    // sections and adds the one-second script time limit that the last test depends on.
    void prepareProgramDir() override
    {
        ServiceFlow::prepareProgramDir();
        QFile ini(programDir() + "Wavecatchery.Ini");
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("[WWW-UPDATE]\nScriptTimeLimit=1\n");
    }

    void SetUp() override
    {
        ServiceFlow::SetUp();
        DemoServiceConfig config = demoConfig();
        config.offerUpdate = true;
        config.systemLame = {file("nowhere/lame")};
        demo->SetConfig(config);
        // Update checks go to the demo service's update folder.
        Settings().SetUpdateServerUrl(demo->BaseUrl() + QStringLiteral("/update/"));
        // The update log is named in the settings file and created empty, so each test starts with
        // a readable log that notes no update.
        ASSERT_TRUE(Settings().Ini()->writeString(
            QStringLiteral("WWW-UPDATE"), QStringLiteral("UpdateLog"), file("logs/Update.Log")));
        QDir().mkpath(file("logs"));
        QFile log(file("logs/Update.Log"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        // Message boxes the dialog raises are answered Yes, so the install confirmation goes
        // ahead.
        answer = QMessageBox::Yes;
    }

    // An absent or unreadable log reads as empty, the same as an empty log.
    QByteArray updateLog() const
    {
        QFile log(file("logs/Update.Log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(DownloadFinderWindow, SearchesWhenShownAndInstallsByItsLink)
{
    TFormDialogDownloadFinder dialog(form.get());
    dialog.DownloadName() = QStringLiteral("UPDATECHECK");
    // The list refers to the WWW-UPDATE section's UpdateLog key, which is the log path written in
    // SetUp.
    dialog.SetUpdateList(QStringLiteral("{WWW-UPDATE#UpdateLog}"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Wavecatchery Update"));
    EXPECT_FALSE(dialog.LabelLink1()->isVisible());
    // Showing the dialog starts the search. The link stays hidden until a result has come, and the
    // wait allows up to 15 s.
    dialog.show();
    ASSERT_TRUE(WaitUntil([&dialog] { return dialog.HasResult(); }, 15000));
    EXPECT_EQ(dialog.LabelName()->text(), QString::fromLatin1(kUpdate));
    EXPECT_TRUE(dialog.LabelLink1()->isVisible());
    EXPECT_FALSE(dialog.LabelLink2()->isVisible());
    EXPECT_TRUE(dialog.LabelLink1()->text().contains(QStringLiteral("demo-update.zip")));
    EXPECT_FALSE(dialog.MemoDescription()->toPlainText().isEmpty());
    // A web source keeps its protocol to itself.
    EXPECT_FALSE(dialog.Protocol()->isVisible());

    // Emitting linkActivated stands in for a click on the first link: one confirmation box
    // appears, the dialog is accepted, the notes file shows up in the program folder, and the
    // update name is logged with a CRLF ending.
    emit dialog.LabelLink1()->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.value(0).startsWith(QStringLiteral("confirm:")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo::exists(programDir() + QStringLiteral("Update-Notes.txt")));
    EXPECT_EQ(updateLog(), QByteArray(kUpdate) + "\r\n");
}

TEST_F(DownloadFinderWindow, TheUpdateCheckOffersUntilNoneIsLeft)
{
    // Without a readable log the script cannot tell what is installed and
    // offers the same update again: that ends the offers as well.
    const struct {
        const char *what;
        bool logThere;
    } rows[] = {{"the log notes the update", true}, {"no log to note it in", false}};
    // Each row starts with no notes file and with either an empty log or no log at all.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(programDir() + QStringLiteral("Update-Notes.txt"));
        QFile log(file("logs/Update.Log"));
        // With a log, the file is truncated; without one, the assertion passes if the file is
        // absent or could be removed.
        ASSERT_TRUE(
            row.logThere ? log.open(QIODevice::WriteOnly | QIODevice::Truncate) : !log.exists() || log.remove());
        log.close();
        int shown = 0;
        // The hook clicks the first link each time the finder is shown and counts the showings, so
        // a count of one means a second offer never came.
        hooks->RunDownloadFinder = [&shown](TFormDialogDownloadFinder &dialog) {
            ++shown;
            emit dialog.LabelLink1()->linkActivated(QStringLiteral("#"));
            return dialog.result();
        };
        EXPECT_TRUE(hooks->CheckForUpdates(*form));
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(QFileInfo::exists(programDir() + QStringLiteral("Update-Notes.txt")));
        // Without a log the install has nowhere to note the update, so the log stays empty.
        EXPECT_EQ(updateLog(), row.logThere ? QByteArray(kUpdate) + "\r\n" : QByteArray());
    }
}

TEST_F(DownloadFinderWindow, ClosingTheOfferCancelsTheStart)
{
    // Closing the finder without a choice makes the check return false and installs nothing.
    hooks->RunDownloadFinder = [](TFormDialogDownloadFinder &) { return int(QDialog::Rejected); };
    EXPECT_FALSE(hooks->CheckForUpdates(*form));
    EXPECT_FALSE(QFileInfo::exists(programDir() + QStringLiteral("Update-Notes.txt")));
}

TEST_F(DownloadFinderWindow, TheEncoderIsInstalledIntoTheProgramFolder)
{
    hooks->InstallEncoder(*form);
    // The settings are probed again so that the newly installed file is seen.
    Settings().Reprobe();
    EXPECT_TRUE(Settings().LameExists());
    EXPECT_EQ(Settings().LameProgram(), programDir() + QStringLiteral("lame"));
    EXPECT_TRUE(QFileInfo(programDir() + QStringLiteral("lame")).isExecutable());
}

// The playlist view's missing cutter: the finder opens for the member with
// what the service's script offers for it.
TEST_F(DownloadFinderWindow, TheCutterIsOfferedByTheServicesScript)
{
    QString offered;
    // The hook waits for the search, records what was offered, then rejects so that nothing is
    // installed.
    hooks->RunDownloadFinder = [&offered](TFormDialogDownloadFinder &dialog) {
        dialog.show();
        if (WaitUntil([&dialog] { return dialog.HasResult(); }, 15000))
            offered = dialog.LabelName()->text();
        return int(QDialog::Rejected);
    };
    hooks->InstallCutter(*form);
    EXPECT_EQ(offered, QStringLiteral("MP3 cutter"));
}

TEST_F(DownloadFinderWindow, AScriptIsStoppedAfterTheTimeLimitTheSettingsName)
{
    EXPECT_EQ(Settings().ScriptTimeLimit(), 1);
    QDir().mkpath(file("local"));
    // The script never ends on its own, so only the time limit can stop it.
    QFile script(file("local/Loop.pas"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("var I: Integer;\nbegin\n  while True do I := I + 1;\nend.\n");
    script.close();
    // The script list holds the script's full path, ending in CRLF, and the update address is
    // pointed at this local folder.
    QFile list(file("local/Download-Scripts2.TXT"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(file("local/Loop.pas").toUtf8() + "\r\n");
    list.close();
    Settings().SetUpdateServerUrl(file("local") + QLatin1Char('/'));

    TFormDialogDownloadFinder dialog(form.get());
    dialog.DownloadName() = QStringLiteral("UPDATECHECK");
    QElapsedTimer clock;
    clock.start();
    // The search must fail in under 8 s, well above the 1 s limit, and leave no result.
    EXPECT_FALSE(dialog.Search());
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_FALSE(dialog.HasResult());
    // A local source shows its protocol, and the protocol tells why.
    EXPECT_FALSE(dialog.Protocol()->isHidden());
    EXPECT_TRUE(dialog.Protocol()->toPlainText().contains(QStringLiteral("time limit of 1 s")))
        << dialog.Protocol()->toPlainText().toStdString();
}

} // namespace wc::test
