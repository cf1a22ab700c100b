/*
 * Provides the default behaviour of the start hooks. The device notice, the encoder question and
 * the settings dialog are shown modally, and the cutter notice appears as an information box. The
 * catcher gets a NullServiceLink and a PlayListRecordPlaylist as its backends. The top banner and
 * wish list browsers are sent to local offline pages.
 */
#include "gui/shell/StartHooks.h"

#include "catcher/NullServiceLink.h"
#include "config/GlobalSettings.h"
#include "config/ZephraSettings.h"
#include "gui/base/QSMsg.h"
#include "gui/browser/BrowserView.h"
#include "gui/export/FormDialogDevice.h"
#include "gui/settings/FormDialogLame.h"
#include "gui/settings/FormDialogSettings.h"
#include "gui/shell/FormStart.h"
#include "library/PlayListRecordPlaylist.h"

#include <QUrl>

namespace wc {

namespace {

QUrl offlinePage(const QString &templateText)
{
    // The template is filled with the program folder and the language, and the resulting local
    // path becomes a file URL.
    const QString path = FormatMessage(templateText, {Settings().ProgramDir(), Settings().Language()});
    return QUrl::fromLocalFile(path);
}

} // namespace

void TStartHooks::ShowDeviceDialog(TFormStart &form)
{
    TFormDialogDevice notice(&form);
    notice.exec();
}

bool TStartHooks::AskInstallEncoder(TFormStart &form)
{
    TFormDialogLame question(&form);
    // When RunDialog is set, it gives the result in place of exec(). Only QDialog::Accepted counts
    // as consent.
    return (RunDialog ? RunDialog(question) : question.exec()) == QDialog::Accepted;
}

void TStartHooks::InstallCutter(TFormStart &) { MsgInfo(Settings().Text(QStringLiteral("MSG_InstallMP3Cut"))); }

void TStartHooks::ShowSettingsDialog(TFormStart &form)
{
    TFormDialogSettings dialog(&form);
    RunDialog ? RunDialog(dialog) : dialog.exec();
}

IServiceLink *TStartHooks::CreateServiceLink() { return new NullServiceLink; }

IRecordPlaylist *TStartHooks::CreateRecordPlaylist() { return new PlayListRecordPlaylist; }

void TStartHooks::LoadTopBanner(TFormStart &form)
{
    form.TopBanner()->Navigate(offlinePage(TZephraSettings::TopBannerOffline()));
}

void TStartHooks::LoadWishList(TFormStart &form)
{
    form.WishListBrowser()->Navigate(offlinePage(TZephraSettings::WishlistOfflinePage()));
}

} // namespace wc
