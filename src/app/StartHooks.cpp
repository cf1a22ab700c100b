#include "app/StartHooks.h"

#include "app/BrowserView.h"
#include "app/FormStart.h"
#include "config/GlobalSettings.h"
#include "config/ZephraSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace wc {

namespace {

// Until the playlist model takes over: knows no entries, creates a missing
// playlist file and never overwrites one.
class NullRecordPlaylist final : public IRecordPlaylist {
public:
    void Clear() override {}
    bool LoadFromFile(const QString &path) override { return QFileInfo::exists(path); }
    bool SaveToFile(const QString &path) override
    {
        if (QFileInfo::exists(path))
            return true;
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
    bool AddFile(const QString &) override { return false; }
    int CurrentDurationSeconds() const override { return 0; }
    QString CurrentFullPath() const override { return QString(); }
    bool WriteCurrentTags(const QString &) override { return false; }
    void DeleteCurrent() override {}
};

QUrl offlinePage(const QString &templateText)
{
    const QString path = FormatMessage(templateText, {Settings().ProgramDir(), Settings().Language()});
    return QUrl::fromLocalFile(path);
}

} // namespace

void TStartHooks::CheckConnection(TFormStart &form, bool) { form.SetOnline(false); }

void TStartHooks::LoadTopBanner(TFormStart &form)
{
    form.TopBanner()->Navigate(offlinePage(TZephraSettings::TopBannerOffline()));
}

void TStartHooks::LoadWishList(TFormStart &form)
{
    form.WishListBrowser()->Navigate(offlinePage(TZephraSettings::WishlistOfflinePage()));
}

IRecordPlaylist *TStartHooks::CreateRecordPlaylist() { return new NullRecordPlaylist; }

} // namespace wc
