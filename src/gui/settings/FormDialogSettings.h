#pragma once

#include "gui/base/FormDialogOkCancel.h"
#include "recorder/QSBass.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace wc {

class TZephraSettings;

// The settings dialog, three pages: "Allgemein" (music and playlist
// folders, language, minimum duration, silence, network buffer),
// "Spezial" (sound card and its recording input, format, fixed bit rate)
// and "Startoptionen" (five check boxes).
//
// Most choices take effect the moment they are made and stay when the
// dialog is then cancelled: the language (every open window is translated
// at once), the sound card and input, the format and fixed bit rate, and
// the start options ("start with the system" also writes or removes the
// desktop's autostart entry). The folders, the automatic bit rate and the
// three numbers are stored only by OK, in that order; a folder that cannot
// be made is left as it was by the settings store.
//
// The dialog owns a player component of its own to list the sound cards
// (output devices, "No sound" first) and the inputs of the card's capture
// device; making the dialog stores the sound card at once when the stored
// one is not there any more. User-interface thread only; the settings
// object must be installed.
class TFormDialogSettings : public TFormDialogOkCancel {
    Q_OBJECT
public:
    enum Page { PageGeneral, PageSpecial, PageStart };

    explicit TFormDialogSettings(QWidget *parent = nullptr);
    ~TFormDialogSettings() override;

    // The player whose devices and inputs are listed.
    TQSBASSPlayer &Player() { return m_player; }
    // Lists the sound cards anew, selects the stored one (else the first)
    // and runs the sound card change for it.
    void FillDevices();

    QTabWidget *PageControl() const { return m_pages; }
    QLineEdit *DirectoryEditMusic() const { return m_musicDir; }
    QLineEdit *DirectoryEditPlaylists() const { return m_playlistDir; }
    QToolButton *ButtonBrowseMusic() const { return m_browseMusic; }
    QToolButton *ButtonBrowsePlaylists() const { return m_browsePlaylists; }
    QComboBox *ComboBoxLanguage() const { return m_language; }
    QSpinBox *SpinEditMinDuration() const { return m_minDuration; }
    QSpinBox *SpinEditStillness() const { return m_stillness; }
    QSpinBox *SpinEditNetBuffer() const { return m_netBuffer; }
    QComboBox *ComboBoxDevice() const { return m_devices; }
    QComboBox *ComboBoxInput() const { return m_inputs; }
    QComboBox *ComboBoxFormat() const { return m_format; }
    QCheckBox *CheckBoxAutoBitrate() const { return m_autoBitrate; }
    QComboBox *ComboBoxBitrate() const { return m_bitrate; }
    QCheckBox *CheckBoxStartWithOS() const { return m_startWithOS; }
    QCheckBox *CheckBoxAutoLogin() const { return m_autoLogin; }
    QCheckBox *CheckBoxStartMainPage() const { return m_startMainPage; }
    QCheckBox *CheckBoxStartMinimized() const { return m_startMinimized; }
    QCheckBox *CheckBoxStartRecSongs() const { return m_startRecSongs; }
    QLabel *LabelPasswordKept() const { return m_passwordKept; }

public slots:
    // Stores the fields that wait for OK, then closes with OK.
    void accept() override;

protected:
    void RefreshTexts() override;

private:
    QWidget *BuildGeneralPage();
    QWidget *BuildSpecialPage();
    QWidget *BuildStartPage();
    QCheckBox *StartOption(
        const char *name, const QString &text, bool checked, void (TZephraSettings::*setter)(bool), QWidget *page);
    void ConnectChoices();
    void LanguageChosen(int index);
    void DeviceChanged(int index);
    void FillInputs();
    void InputChosen(int index);
    void StartWithOSToggled(bool checked);
    void Browse(QLineEdit *field);

    TQSBASSPlayer m_player;
    QTabWidget *m_pages;
    QLineEdit *m_musicDir;
    QLineEdit *m_playlistDir;
    QToolButton *m_browseMusic;
    QToolButton *m_browsePlaylists;
    QComboBox *m_language;
    QSpinBox *m_minDuration;
    QSpinBox *m_stillness;
    QSpinBox *m_netBuffer;
    QComboBox *m_devices;
    QComboBox *m_inputs;
    QComboBox *m_format;
    QCheckBox *m_autoBitrate;
    QComboBox *m_bitrate;
    QCheckBox *m_startWithOS;
    QCheckBox *m_autoLogin;
    QCheckBox *m_startMainPage;
    QCheckBox *m_startMinimized;
    QCheckBox *m_startRecSongs;
    QLabel *m_passwordKept;
};

} // namespace wc
