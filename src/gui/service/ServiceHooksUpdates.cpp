// The main window's updates and encoder installation, by the service's
// scripts through the download finder.
#include "gui/service/FormDialogDownloadFinder.h"
#include "gui/service/ServiceHooks.h"
#include "gui/shell/FormStart.h"

namespace wc {

bool TServiceHooks::CheckForUpdates(TFormStart &form)
{
    TFormDialogDownloadFinder finder(&form);
    // The script reads the update log to offer the next update, so the
    // search is repeated after each installation until none is found or the
    // member declines.
    // An update offered again right after its installation (a log that
    // cannot be read or written) would be offered for ever: it ends the loop.
    bool result = true;
    QString installed;
    do {
        finder.DownloadName() = QStringLiteral("UPDATECHECK");
        finder.SetUpdateList(QStringLiteral("{WWW-UPDATE#UpdateLog}"));
        finder.UserID().clear();
        finder.Search();
        const QString offer = finder.Finder().Name + QLatin1Char('\n') + finder.Finder().Link1;
        if (!finder.HasResult() || offer == installed)
            break;
        if (!finder.Automatic()) {
            const int answer = RunDownloadFinder ? RunDownloadFinder(finder) : finder.exec();
            result = answer != QDialog::Rejected;
        }
        installed = offer;
    } while (result);
    return result;
}

void TServiceHooks::InstallEncoder(TFormStart &form)
{
    TFormDialogDownloadFinder finder(&form);
    finder.DownloadName() = QStringLiteral("Lame");
    finder.Search();
    // A script that installed at once has done it already.
    if (finder.Finder().InstallationOver())
        return;
    finder.Automatic() = true;
    finder.Install(finder.Finder().Link1);
}

// Opened for the member to see what the service offers and to choose; the
// view looks for the cutter again afterwards.
void TServiceHooks::InstallCutter(TFormStart &form)
{
    TFormDialogDownloadFinder finder(&form);
    finder.DownloadName() = QStringLiteral("MP3Cut");
    RunDownloadFinder ? RunDownloadFinder(finder) : finder.exec();
}

} // namespace wc
