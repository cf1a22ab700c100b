#pragma once

#include <QString>

class QWidget;

namespace wc {

class TFormStart;

// The record playlist as the main window uses it: the day's playlist file,
// filled by recorded songs. The playlist model provides the real one.
class IRecordPlaylist {
public:
    virtual ~IRecordPlaylist() = default;
    virtual void Clear() = 0;
    virtual bool LoadFromFile(const QString &path) = 0;
    virtual bool SaveToFile(const QString &path) = 0;
    // Adds a song file read from its tags; the new entry becomes current.
    // False when the file was refused (e.g. a duplicate): nothing is current.
    virtual bool AddFile(const QString &path) = 0;
    // Duration of the current entry in whole seconds.
    virtual int CurrentDurationSeconds() const = 0;
    // Full path of the current entry's file.
    virtual QString CurrentFullPath() const = 0;
    // Writes the current entry's tags with the given encoder text.
    virtual bool WriteCurrentTags(const QString &encoderText) = 0;
    // Removes the current entry (the file is not touched).
    virtual void DeleteCurrent() = 0;
};

// The work of other parts of the program that the main window starts: the
// service session and login, the wish list and radio list, the recorder frame,
// the library windows, the updater and the first-run dialogs. Each default
// does nothing (or the offline thing), so the main window runs on its own.
// All calls come on the user-interface thread.
class TStartHooks {
public:
    virtual ~TStartHooks() = default;

    // Service session.
    // Probes the service and sets the window's Online flag.
    virtual void CheckConnection(TFormStart &form, bool showWait);
    // Shows the top banner (offline page while not Online).
    virtual void LoadTopBanner(TFormStart &form);
    // The login loop (dialog, retries), run for the posted login request.
    virtual void RunLoginLoop(TFormStart &) {}
    virtual void OpenMemberPage(TFormStart &, const QString &) {}
    virtual void OpenFaq(TFormStart &) {}

    // Wish list and radio list.
    virtual void LoadWishList(TFormStart &form);
    virtual void RefreshWishList(TFormStart &) {}
    virtual void RequestRadioList(TFormStart &) {}
    virtual bool WishListEmpty(const TFormStart &) const { return true; }

    // Recorder frame: created into the radio panel; null keeps the placeholder.
    virtual QWidget *CreateRecorderFrame(TFormStart &, QWidget *) { return nullptr; }
    virtual void TranslateRecorderFrame(TFormStart &) {}
    virtual void FinishRecorderFrame(TFormStart &) {}

    // Library windows docked as tab pages; null gives the simple built-in page.
    virtual QWidget *CreateMyMusicWindow(TFormStart &, QWidget *) { return nullptr; }
    virtual QWidget *CreatePlaylistManager(TFormStart &, QWidget *) { return nullptr; }
    // The playlist manager is told to show (and optionally select) a list.
    virtual void ShowPlaylist(TFormStart &, const QString &, bool) {}
    virtual void RefreshPlaylists(TFormStart &, const QString &) {}
    virtual void NoteRecordedFile(TFormStart &, const QString &) {}
    virtual IRecordPlaylist *CreateRecordPlaylist();

    // Updates and first-run dialogs. CheckForUpdates returns false when the
    // user cancelled an offered update.
    virtual bool CheckForUpdates(TFormStart &) { return true; }
    virtual void InstallEncoder(TFormStart &) {}
    virtual void ShowDeviceDialog(TFormStart &) {}
    virtual bool AskInstallEncoder(TFormStart &) { return false; }
    virtual void ShowSettingsDialog(TFormStart &) {}
    // Asked when the user stops a recording; true allows it.
    virtual bool ShowCancelRecordingDialog(TFormStart &) { return true; }
};

} // namespace wc
