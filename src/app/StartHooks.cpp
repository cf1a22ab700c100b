/*
 * Supplies the default start hooks that let the main window run offline. The connection check only
 * marks the window offline, and the banner and wish list show local offline pages built from
 * setting templates. The record playlist is an adapter that passes each interface call to a
 * playlist model. Load counts as successful when the playlist took on a file name, and save counts
 * as successful when the file exists afterwards.
 */
#include "app/StartHooks.h"

#include "app/BrowserView.h"
#include "app/FormStart.h"
#include "config/GlobalSettings.h"
#include "config/ZephraSettings.h"
#include "library/PlayList.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace wc {

namespace {

// The day's record playlist as the main window files recorded songs into it.
class PlayListRecordPlaylist final : public IRecordPlaylist {
public:
    void Clear() override { m_list.Clear(); }
    bool LoadFromFile(const QString &path) override
    {
        m_list.LoadFromFile(path);
        return !m_list.FileName().isEmpty();
    }
    bool SaveToFile(const QString &path) override
    {
        m_list.SaveToFile(path);
        return QFileInfo::exists(path);
    }
    bool AddFile(const QString &path) override { return m_list.AddFile(path) >= 0; }
    // The playlist's duration is turned into whole seconds by DaysToWholeSeconds.
    int CurrentDurationSeconds() const override { return DaysToWholeSeconds(m_list.Duration()); }
    QString CurrentFullPath() const override { return m_list.FullPath(); }
    bool WriteCurrentTags(const QString &encoderText) override
    {
        // With no current entry, no tags are written and false is returned.
        if (!m_list.Current())
            return false;
        WriteTags(m_list.Artist(), m_list.Title(), m_list.Comment(), m_list.Album(), m_list.Year(), m_list.Genre(),
                  m_list.FullPath(), encoderText);
        return true;
    }
    void DeleteCurrent() override { m_list.Delete(m_list.CurrentIndex()); }

private:
    TPlayList m_list;
};

QUrl offlinePage(const QString &templateText)
{
    // The template is filled with the program folder and the language, and the result is opened as
    // a local file address.
    const QString path = FormatMessage(templateText, {Settings().ProgramDir(), Settings().Language()});
    return QUrl::fromLocalFile(path);
}

} // namespace

// This default never probes the service: it ignores showWait and always leaves the window offline.
void TStartHooks::CheckConnection(TFormStart &form, bool) { form.SetOnline(false); }

void TStartHooks::LoadTopBanner(TFormStart &form)
{
    form.TopBanner()->Navigate(offlinePage(TZephraSettings::TopBannerOffline()));
}

void TStartHooks::LoadWishList(TFormStart &form)
{
    form.WishListBrowser()->Navigate(offlinePage(TZephraSettings::WishlistOfflinePage()));
}

IRecordPlaylist *TStartHooks::CreateRecordPlaylist() { return new PlayListRecordPlaylist; }

} // namespace wc
