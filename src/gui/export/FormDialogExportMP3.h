#pragma once

#include "gui/base/FormFPDialogGlobal.h"

#include <functional>

class QAction;
class QDialog;
class QLineEdit;
class QPushButton;

namespace wc {

class TPlayList;
class TStringPlayList;

// The export hub: the songs leaving the library in a playlist view of its
// own (songs may still be removed, sorted, previewed and their tags
// edited), the list's name, and the ways out: to a portable player (drive
// picker, then the sync), to a folder, to the music server of the house
// (offered only when one answers), and to a disc (offered only once the
// burning windows are there: BurnCommand). Each way out hides the hub,
// runs its window modally with the hub's songs and name, and shows the hub
// again. The hub closes with OK once a way out exported something,
// whichever button then closes it.
// User-interface thread only.
class TFormDialogExportMP3 : public TFormFPDialogGlobal {
    Q_OBJECT
public:
    static constexpr quint32 ViewMenuSet = 507920;
    static constexpr quint16 ViewButtonSet = 262;

    explicit TFormDialogExportMP3(QWidget *parent = nullptr);
    ~TFormDialogExportMP3() override;

    // The hub's songs become those of source, each read again from its
    // file; the list is named after source's file (its name up to the
    // first '.'). Blocks while the files are read, under the wait window.
    void SetList(const TPlayList &source);
    // Names the list: the view's caption, and the name field as a playlist
    // name (CapitaliseName).
    void SetName(const QString &text);
    TPlayList *Playlist() const;
    QString ListName() const;

    // The ways out.
    void ExportToDevice(); // ActionUSB
    void ExportToFolder(); // ActionFile
    void HandOver();       // ActionItunes
    void Burn(bool dataDisc);
    bool Exported() const { return m_exported; }
    // Shows and enables the ways out that can be taken now.
    void UpdateExits();

    // Runs a way out's window modally and gives its result; tests answer
    // instead. Default: QDialog::exec.
    std::function<int(QDialog &)> RunDialog;
    // Whether the music server answers; asked when the hub is first shown.
    std::function<bool()> MusicServerAnswers;
    // Opens the burning windows with the hub's songs and name (dataDisc:
    // MP3 files on a CD or DVD, else an audio CD) and tells whether a disc
    // was written; the disc exits are offered only once it is set.
    std::function<bool(TFormDialogExportMP3 &, bool dataDisc)> BurnCommand;

    TStringPlayList *StringPlayList() const { return m_view; }
    QLineEdit *EditPlaylistname() const { return m_name; }
    QAction *Action(const QString &name) const;
    QPushButton *Button(const QString &name) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;
    void RefreshTexts() override;

private:
    void BuildControls();
    QAction *MakeAction(const char *name, const QString &caption, const QString &hint);
    int RunHidden(QDialog &dialog);

    TStringPlayList *m_view;
    QLineEdit *m_name;
    bool m_exported = false;
    bool m_serverAsked = false;
    bool m_serverAnswers = false;
};

} // namespace wc
