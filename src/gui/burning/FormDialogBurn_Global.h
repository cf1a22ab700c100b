#pragma once

#include "burning/BurnController.h"
#include "burning/BurningSDK.h"
#include "gui/base/FormDialogOkCancel.h"

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;

namespace wc {

class BurnSizeBar;
class DriveChangeWatcher;
class DropDownComboBox;
class TPlayList;

// The common part of the burn dialogs: the writers, the medium in the
// chosen one, its speeds and the burn options, and the burn itself.
//
// When first shown it starts the burn component (a component that will not
// start is reported with the burn error message, and nothing can be burnt),
// lists the writers ("no writer found" as the only line when there is
// none) and reads the first one. Reading a writer waits under the wait
// window until a disc is in it or the member cancels; the medium labels
// then show the disc's type, size and status ("-----" and "no medium"
// after a cancel), and burning is allowed on an empty or appendable disc
// the dialog can use (UsableMedium). A drive or disc that comes or goes
// while the dialog is open is read again the same way. The speed list
// holds "max [<the drive's maximum>]" and, once dropped down, the speeds
// the drive offers for the disc. Simulation is offered where the writer
// can simulate; underrun protection is used where it has it.
//
// Burn runs the burn controller over the songs under the wait window: its
// gauge, texts and cancel (which aborts a running burn); failures are shown
// with the burn error message. Closing the dialog stops the component.
//
// User-interface thread only. Reading a writer and burning block, letting
// events run meanwhile (handlers may run re-entrantly).
class TFormDialogBurn_Global : public TFormDialogOkCancel {
    Q_OBJECT
public:
    // factory makes the burner the component runs on (default: libburn).
    TFormDialogBurn_Global(QWidget *parent, const QString &objectName, TBurningSDK::BurnerFactory factory = {});
    ~TFormDialogBurn_Global() override;

    // The songs to burn: the hub's own list, not copied; must outlive the
    // dialog. Shows their number and what they take on the size bar.
    void SetSongList(TPlayList *songs);
    // The caption with the list's name for its "%s"; also the disc's name.
    void SetListName(const QString &name);
    QString ListName() const { return m_listName; }

    // Starts the component and lists the writers; runs once, when the
    // dialog is first shown.
    void ReadWriters();
    // Reads the writer of the list's current line and its medium.
    void ChooseWriter();
    // Adds the drive's speeds below the "max" line (once per writer read).
    void FillSpeeds();
    // ActionBurn.
    void Burn();
    // ActionInfo: the writer's information dialog.
    void ShowInfo();
    // A drive or disc came or went: the writers are listed again (keeping
    // the chosen one when it is still there) and the writer is read again.
    void DeviceChanged();

    TBurningSDK &Sdk() { return *m_sdk; }
    int WriterCount() const { return m_writerCount; }
    bool BurnAllowed() const { return m_burnAllowed; }
    qint64 FreeBytes() const { return m_freeBytes; }
    bool BurnDone() const { return m_burnDone; }
    // Discs written for real (not simulated) while the dialog was open.
    int DiscsWritten() const { return m_discsWritten; }
    const BurnResult &LastBurn() const { return m_lastBurn; }
    TPlayList *SongList() const { return m_songs; }

    // Runs the information dialog modally; tests answer instead. Default:
    // QDialog::exec.
    std::function<int(QDialog &)> RunDialog;

    QComboBox *ComboBoxBurnDevices() const { return m_devices; }
    DropDownComboBox *ComboBoxDriveSpeed() const { return m_speeds; }
    QCheckBox *CheckBoxEject() const { return m_eject; }
    QCheckBox *CheckBoxFinalize() const { return m_finalize; }
    QCheckBox *CheckBoxSimulate() const { return m_simulate; }
    QCheckBox *CheckBoxBurnProof() const { return m_burnProof; }
    QCheckBox *CheckBoxJoliet() const { return m_joliet; }
    QLabel *LabelMediumType() const { return m_mediumType; }
    QLabel *LabelMediumStatus() const { return m_mediumStatus; }
    QLabel *LabelMediumSize() const { return m_mediumSize; }
    QLabel *LabelTitleCount() const { return m_titleCount; }
    BurnSizeBar *SizeBar() const { return m_sizeBar; }
    QAction *ActionInfo() const { return m_actionInfo; }
    QAction *ActionBurn() const { return m_actionBurn; }
    QPushButton *ButtonInfo() const { return m_buttonInfo; }
    DriveChangeWatcher *DriveWatcher() const { return m_watcher; }

protected:
    // 0 audio CD, 2 data disc; the base burns nothing (6).
    virtual int ProjectType() const { return 6; }
    virtual BurnKind Kind() const { return BurnKind::Data; }
    // Draws the size bar for the medium read and the songs.
    virtual void DrawSizeBar() { }
    // The member's choices as the dialog's boxes give them.
    virtual void ApplyBurnSettings(BurnSettings &) { }
    // Whether the dialog can burn on a medium of this kind.
    virtual bool UsableMedium(const BurnerMedium &) const { return true; }

    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void RefreshTexts() override;
    void UpdateBurnAction();

    // Controls the dialogs add go here, above the medium group.
    QWidget *OptionsPanel() const { return m_options; }

private:
    void BuildControls();
    void BuildActions();
    void ClearMedium();
    bool WaitForMedium(bool waitShown);
    void ShowMedium();
    void ShowError();
    void CloseComponent();
    BurnSettings ChosenSettings();

    TBurningSDK *m_sdk;
    BurnController m_controller;
    TPlayList *m_songs = nullptr;
    QString m_listName;
    QString m_captionPattern;
    int m_writerCount = 0;
    bool m_painted = false;
    bool m_burnAllowed = false;
    qint64 m_freeBytes = 0;
    bool m_burnDone = false;
    int m_discsWritten = 0;
    BurnResult m_lastBurn;
    bool m_reading = false;
    bool m_changed = false;
    bool m_burning = false;
    bool m_speedsRead = false;
    BurnerMedium m_medium;

    QComboBox *m_devices;
    DropDownComboBox *m_speeds;
    QCheckBox *m_eject;
    QCheckBox *m_finalize;
    QCheckBox *m_simulate;
    QCheckBox *m_burnProof;
    QCheckBox *m_joliet;
    QWidget *m_options;
    QLabel *m_mediumType;
    QLabel *m_mediumStatus;
    QLabel *m_mediumSize;
    QLabel *m_titleCount;
    BurnSizeBar *m_sizeBar;
    QAction *m_actionInfo;
    QAction *m_actionBurn;
    QPushButton *m_buttonInfo;
    DriveChangeWatcher *m_watcher;
};

} // namespace wc
