#pragma once

#include "gui/base/FormDialogOkCancel.h"

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace wc {

class TStringPlayList;

// The tag editor: title, artist, album, year, genre and rating of one song,
// or the fields several selected songs share (multi), with the song's
// technical data and front cover shown read-only. Parts of the song's file
// name or folder path are offered as candidates for a field (dragging the
// file-name or path label onto it, its popup menu, Ctrl+A / Ctrl+D); dragging
// the artist onto the title or back, or Ctrl+S, swaps the two. OK is enabled
// once something was changed. The caller fills the dialog, shows it modally
// and reads the values back after OK.
// User-interface thread only.
class TFormDialogEditMp3 : public TFormDialogOkCancel {
    Q_OBJECT
public:
    // Where the last candidate of a field came from.
    enum SourceKind { skNone = 0, skFileName = 1, skPath = 2, skSwapped = 3 };

    explicit TFormDialogEditMp3(QWidget *parent = nullptr);
    ~TFormDialogEditMp3() override;

    // Filling; each clears Modified.
    void SetTitle(const QString &value);
    void SetArtist(const QString &value);
    void SetAlbum(const QString &value);
    void SetYear(const QString &value);
    // Selects the genre of that name, ignoring case; none when it is not in
    // the list.
    void SetGenre(const QString &name);
    void SetRating(int index); // 0 to 6; -1 selects none
    void SetSituation(int value);
    void SetDuration(double days); // a fraction of a day, as playlists keep it
    void SetBitRate(int kbits);
    void SetSampleRate(int kHz);
    void SetStreamText(const QString &text);
    void SetPath(const QString &folder);
    void SetFileName(const QString &name);

    // Reading back.
    QString Title() const;
    QString Artist() const; // upper case
    QString Album() const;
    QString Year() const;
    QString Genre() const; // empty when none is selected
    int Rating() const;    // -1 when none is selected
    int Situation() const; // -1 when none was handed in

    bool Modified() const { return m_modified; }
    void SetModified(bool value);
    bool Multi() const { return m_multi; }
    // Takes effect when the dialog is shown.
    void SetMulti(bool value) { m_multi = value; }
    // Non-zero shows the search action (which does nothing yet).
    void SetEditorMode(int mode);

    // Source kind and menu position (from 1) of the last candidate of the
    // artist, the title and the album, in this order: what the view keeps for
    // repeating the last edit.
    std::array<int, 6> SourceValues() const;

    // The drop rules, as a drag of `source` onto `target` follows them; the
    // mouse and the actions go through these.
    bool AcceptsDrop(QWidget *target, QObject *source) const;
    void DropOn(QWidget *target, QObject *source);

    // The front cover shown, null when none.
    bool CoverShown() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RefreshTexts() override;

private:
    QLineEdit *MakeEdit(const char *name, int maxLength);
    QLabel *MakeLabel(const char *name, const QString &caption = QString());
    QLineEdit *FocusedField() const;
    QLineEdit *FieldOf(QObject *object) const;
    int FieldIndex(const QLineEdit *field) const; // 0 artist, 1 title, 2 album
    void Changed();
    void Filled();
    void ApplyMulti();
    void ShowCover();
    void ChooseCandidate(QAction *item);
    void Normalise(QLineEdit *field);
    void StartDrag(QWidget *source);
    void UpdateChangeAction();

    QLineEdit *m_title;
    QLineEdit *m_artist;
    QLineEdit *m_album;
    QLineEdit *m_year;
    QComboBox *m_genre;
    QComboBox *m_note;
    QLabel *m_path;
    QLabel *m_fileName;
    QLabel *m_duration;
    QLabel *m_bitRate;
    QLabel *m_sampleRate;
    QLabel *m_modeText;
    QLabel *m_cover;
    QPushButton *m_search;
    QMenu *m_fieldMenu;
    QMenu *m_candidates;
    QAction *m_fromFileName;
    QAction *m_fromPath;
    QAction *m_change;
    QAction *m_cddb;
    std::array<QAction *, 7> m_noteItems {};

    QString m_pathValue;
    QString m_fileNameValue;
    int m_situation = -1;
    bool m_modified = false;
    bool m_multi = false;
    QLineEdit *m_target = nullptr;
    std::array<int, 3> m_sourceKind {};
    std::array<int, 3> m_menuPosition {};
    QPoint m_pressAt;
    QWidget *m_pressed = nullptr;
};

// The playlist view's edit-tags step through this dialog: fills it from the
// current entry (and, in multi mode, what the selected entries share), and
// after OK applies the results and writes the songs' tags under the wait
// window; the songs whose files could not be written are named once.
void EditTagsWithDialog(TStringPlayList &view);

} // namespace wc
