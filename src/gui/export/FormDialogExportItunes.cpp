/*
 * Builds the window that hands the hub's songs to the music server: a playlist-name field, three
 * check boxes and an album field, with OK wired to an action that runs Transfer. Transfer gathers
 * the fields through Options and runs MusicServerHandOver::Run under a wait window over the hub's
 * songs, or over an empty list when none were set. It stores the result, shows one error unless
 * the run succeeded or was cancelled, and then closes. UpdateState keeps the album controls in
 * step with the two boxes, and the name field goes through CapitaliseName whenever it loses focus.
 */
#include "gui/export/FormDialogExportItunes.h"

#include "gui/base/LanguageTexts.h"
#include "gui/base/Mnemonics.h"
#include "gui/base/QSMsg.h"
#include "gui/export/ExportWaitWindow.h"
#include "library/PlayList.h"
#include "metadata/Normalise.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wc {

namespace {

// The same text goes into the tooltip and the status-bar tip, so hovering and the status line show
// one hint.
void SetHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

// The object name lets Options' callers and tests find the box by name; the box is parented to the
// client panel passed in.
QCheckBox *CheckBox(const char *name, const QString &text, const QString &hint, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    SetHint(box, hint);
    return box;
}

} // namespace

TFormDialogExportItunes::TFormDialogExportItunes(QWidget *parent)
    : TFormDialogOkCancel(parent, QStringLiteral("FormDialogExportItunes"))
{
    setWindowTitle(QStringLiteral("Musik nach iTunes kopieren"));
    QWidget *client = ClientPanel();
    m_name = new QLineEdit(client);
    m_name->setObjectName(QStringLiteral("EditPlaylistname"));
    SetHint(m_name, QStringLiteral("Abspiel-Listename für iTunes"));
    m_noCopy = CheckBox("CheckBoxNoCopy", QStringLiteral(" keine Musik Dateien kopieren (nur Abspiel-Liste kopieren)"),
        QStringLiteral("nur die Abspiel-Liste an iTunes übergeben (keine Musik kopieren)"), client);
    m_setAlbum = CheckBox("CheckBoxAlbumname", QStringLiteral(" Albumname in iTunes setzen"),
        QStringLiteral("allen Titel der Abspiel-Liste diesen Albumnamen übergeben"), client);
    m_album = new QLineEdit(client);
    m_album->setObjectName(QStringLiteral("EditAlbumname"));
    SetHint(m_album, QStringLiteral("Albumname aller Titel in iTunes"));
    m_emptyPlaylist
        = CheckBox("CheckBoxEmptyPlaylist", QStringLiteral(" Abspiel-Liste in iTunes vorher leeren (falls vorhanden)"),
            QStringLiteral("Falls Abspiel-Liste mit gleichem Namen in iTunes vorhanden, wird diese vorher \"geleert\""),
            client);
    // Emptying first starts ticked; Options passes the tick on as emptyPlaylist.
    m_emptyPlaylist->setChecked(true);
    auto *label = new QLabel(QStringLiteral("Name"), client);
    label->setObjectName(QStringLiteral("LabelPlaylistname"));
    // As buddy, the label's accelerator key moves the focus into the name field.
    label->setBuddy(m_name);

    auto *fields = new QGridLayout;
    fields->addWidget(label, 0, 0);
    fields->addWidget(m_name, 0, 1);
    fields->addWidget(m_noCopy, 1, 1);
    fields->addWidget(m_setAlbum, 2, 1);
    fields->addWidget(m_album, 3, 1);
    fields->addWidget(m_emptyPlaylist, 4, 1);
    // Only the field column stretches, so the boxes and the album field line up under the name and
    // take the spare width.
    fields->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(client);
    layout->addLayout(fields);
    layout->addStretch(1);

    m_actionOk = new QAction(QStringLiteral("iTunes"), this);
    m_actionOk->setObjectName(QStringLiteral("ActionOK"));
    ButtonOk()->setObjectName(QStringLiteral("BitBtnOk"));
    ButtonOk()->setText(m_actionOk->text());
    SetHint(ButtonOk(), QStringLiteral("nach iTunes kopieren"));
    // The base's OK would accept and close at once; with that link cut, the click goes through the
    // action to Transfer, which closes the window itself when the run is over.
    disconnect(ButtonOk(), &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonOk(), &QPushButton::clicked, m_actionOk, &QAction::trigger);
    connect(m_actionOk, &QAction::triggered, this, &TFormDialogExportItunes::Transfer);
    ButtonBack()->setObjectName(QStringLiteral("BitBtnCancel"));
    ButtonBack()->setText(QStringLiteral("Abbruch"));
    ButtonHelp()->hide();
    connect(m_noCopy, &QCheckBox::toggled, this, &TFormDialogExportItunes::UpdateState);
    connect(m_setAlbum, &QCheckBox::toggled, this, &TFormDialogExportItunes::UpdateState);

    setTabOrder(m_name, m_noCopy);
    setTabOrder(m_noCopy, m_setAlbum);
    setTabOrder(m_setAlbum, m_album);
    setTabOrder(m_album, m_emptyPlaylist);
    setTabOrder(m_emptyPlaylist, ButtonOk());
    setTabOrder(ButtonOk(), ButtonBack());
    resize(520, 240);
    FinishCreate();
    // Run once here so the enabled states match the starting ticks before any toggle signal has
    // fired.
    UpdateState();
}

void TFormDialogExportItunes::SetName(const QString &name)
{
    // The album name starts as the list name; the member may change either field afterwards.
    m_name->setText(name);
    m_album->setText(name);
}

// Disabling the album box keeps its tick: a tick given before still applies.
void TFormDialogExportItunes::UpdateState()
{
    m_setAlbum->setEnabled(!m_noCopy->isChecked());
    m_album->setEnabled(m_setAlbum->isChecked());
}

HandOverOptions TFormDialogExportItunes::Options() const
{
    HandOverOptions options;
    options.playlistName = m_name->text();
    options.emptyPlaylist = m_emptyPlaylist->isChecked();
    options.setAlbum = m_setAlbum->isChecked();
    options.album = m_album->text();
    options.noCopy = m_noCopy->isChecked();
    return options;
}

void TFormDialogExportItunes::Transfer()
{
    // Stands in for the songs when SetPlaylist was never called; being static, the reference
    // handed to Run stays valid.
    static const TPlayList none;
    {
        // The wait window lives only inside this block, so it is gone before the error message or
        // the close.
        ExportWaitWindow wait(this, LanguageText("MSG_InsertTitles"), true, true);
        m_result = MusicServerHandOver::Run(m_songs ? *m_songs : none, Options(), wait.Progress());
    }
    // The reason follows the message: the server named may be down, or
    // refuse the songs.
    if (!m_result.ok && !m_result.cancelled)
        MsgError(LanguageText("MSG_ErrorIniTunes") + QStringLiteral("\n\n") + m_result.error);
    // Accepted in every case, after success, cancel or error alike; a caller tells success by
    // Result().ok.
    done(QDialog::Accepted);
}

void TFormDialogExportItunes::showEvent(QShowEvent *event)
{
    TFormDialogOkCancel::showEvent(event);
    SetHelpKeys(QStringLiteral("iTunesDLG"));
    // The name field takes the focus each time the window is shown.
    m_name->setFocus();
}

// The base form watches every event of the application.
bool TFormDialogExportItunes::eventFilter(QObject *watched, QEvent *event)
{
    // Only the name field is reformatted on leaving it; the album field keeps its text as typed.
    if (watched == m_name && event->type() == QEvent::FocusOut)
        m_name->setText(CapitaliseName(m_name->text()));
    return TFormDialogOkCancel::eventFilter(watched, event);
}

void TFormDialogExportItunes::RefreshTexts()
{
    // After a language change the action takes the OK button's caption, so both stay alike;
    // AssignMnemonics then runs over the whole window.
    m_actionOk->setText(ButtonOk()->text());
    AssignMnemonics(this);
}

} // namespace wc
