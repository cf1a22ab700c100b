#include "gui/library/FormDialogNewPlaylist.h"

#include "config/ZephraSettings.h"
#include "gui/base/LanguageTexts.h"
#include "gui/base/QSMsg.h"
#include "gui/library/StringPlayList.h"
#include "library/PlayList.h"
#include "library/SongFilter.h"
#include "library/SongFolderReader.h"
#include "metadata/Normalise.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace wc {

namespace {

// The commands of the embedded view this dialog offers: remove and delete
// songs, marking, sorting and the song hint in the menu; emptying the list,
// the preview player, the tag editor and the cutter as buttons.
constexpr quint32 kMenuSet = 458800;
constexpr quint16 kButtonSet = 263;
constexpr int kLongLines = 4; // with bit rate and size
constexpr int kNoGenre = 254;

QLabel *FieldLabel(const char *name, const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}

void SetHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

} // namespace

TFormDialogNewPlaylist::TFormDialogNewPlaylist(QWidget *parent)
    : TFormFPDialogGlobal(parent, QStringLiteral("FormDialogNewPlaylist"))
{
    setWindowTitle(QStringLiteral("neue Playliste erzeugen"));
    BuildControls();

    m_view->Init(this);
    m_view->ShowLoadMessage = false;
    m_view->ListBox()->setCursor(Qt::PointingHandCursor);
    m_view->SetMenuSet(kMenuSet);
    m_view->SetButtonSet(kButtonSet);
    Playlist()->DisplayFormat = kLongLines;
    // Songs of equal artist and title are different recordings here; the
    // same file still comes in once.
    Playlist()->AllowDuplicateTitles = true;
    // The view's own emptying asks whether to save a changed list, which
    // makes no sense for a list not saved yet: this one asks whether to
    // empty it.
    QAction *emptyButton = m_view->Action(QStringLiteral("ActionBtnEmptyList"));
    disconnect(emptyButton, &QAction::triggered, m_view, nullptr);
    connect(emptyButton, &QAction::triggered, this, &TFormDialogNewPlaylist::EmptyList);

    m_folder->setText(HasSettings() ? Settings().MusicDir() : QString());
    m_name->setText(LanguageText("TXT_NewPlayListname"));
    m_view->SetListName(m_name->text());
    connect(m_name, &QLineEdit::textChanged, m_view, &TStringPlayList::SetListName);

    // The dialog has a cancel button of its own.
    ButtonBack()->hide();
    resize(720, 560);
    FinishCreate();
}

TFormDialogNewPlaylist::~TFormDialogNewPlaylist() = default;

void TFormDialogNewPlaylist::BuildControls()
{
    QWidget *client = ClientPanel();
    m_view = new TStringPlayList(client);
    m_folder = new QLineEdit(client);
    m_folder->setObjectName(QStringLiteral("DirectoryEditMusicPath"));
    SetHint(m_folder, QStringLiteral("Suche nach Tracks in diesem Verzeichnis"));
    m_browse = new QToolButton(client);
    m_browse->setObjectName(QStringLiteral("ButtonBrowseMusicPath"));
    m_browse->setText(QStringLiteral("..."));
    SetHint(m_browse, QStringLiteral("Verzeichnis auswählen"));
    m_name = new QLineEdit(client);
    m_name->setObjectName(QStringLiteral("EditPlaylistname"));
    SetHint(m_name, QStringLiteral("Name der neuen Playliste"));
    m_artist = new QLineEdit(client);
    m_artist->setObjectName(QStringLiteral("EditArtist"));
    SetHint(m_artist, QStringLiteral("Name des Interpreten"));
    m_exactArtist = new QCheckBox(QStringLiteral("exakte Suche"), client);
    m_exactArtist->setObjectName(QStringLiteral("CheckBoxExactArtist"));
    m_title = new QLineEdit(client);
    m_title->setObjectName(QStringLiteral("EditTitle"));
    SetHint(m_title, QStringLiteral("Name des Tracks"));
    m_exactTitle = new QCheckBox(QStringLiteral("exakte Suche"), client);
    m_exactTitle->setObjectName(QStringLiteral("CheckBoxExactTitle"));

    const auto action = [this](const char *name, const QString &caption, const QString &hint) {
        auto *made = new QAction(caption, this);
        made->setObjectName(QString::fromLatin1(name));
        made->setToolTip(hint);
        made->setStatusTip(hint);
        addAction(made);
        return made;
    };
    m_actionSearch = action("ActionSearch", QStringLiteral("Suche "), QStringLiteral("Suche starten"));
    m_actionOk = action("ActionOK", QStringLiteral("OK"), QStringLiteral("Playliste erstellen"));
    m_actionCancel = action("ActionCancel", QStringLiteral("Abbruch"), QStringLiteral("Vorgang abbrechen"));
    const auto button = [client](const char *name, QAction *action) {
        auto *made = new QPushButton(action->text(), client);
        made->setObjectName(QString::fromLatin1(name));
        SetHint(made, action->toolTip());
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, action, &QAction::trigger);
        return made;
    };
    m_buttonSearch = button("BtnSearch", m_actionSearch);
    m_buttonOk = button("BitBtnOk", m_actionOk);
    m_buttonCancel = button("BitBtnCancel", m_actionCancel);
    connect(m_actionSearch, &QAction::triggered, this, &TFormDialogNewPlaylist::Search);
    connect(m_actionOk, &QAction::triggered, this, &TFormDialogNewPlaylist::Ok);
    connect(m_actionCancel, &QAction::triggered, this, &QDialog::reject);
    connect(m_browse, &QToolButton::clicked, this, &TFormDialogNewPlaylist::Browse);

    auto *fields = new QGridLayout;
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    fields->addWidget(FieldLabel("LabelMusicPath", QStringLiteral("Verzeichnis"), m_folder, client), 0, 0);
    fields->addLayout(folderRow, 0, 1, 1, 2);
    fields->addWidget(FieldLabel("LabelPlaylistname", QStringLiteral("Playlistenname"), m_name, client), 1, 0);
    fields->addWidget(m_name, 1, 1, 1, 2);
    fields->addWidget(FieldLabel("LabelArtist", QStringLiteral("Interpret"), m_artist, client), 2, 0);
    fields->addWidget(m_artist, 2, 1);
    fields->addWidget(m_exactArtist, 2, 2);
    fields->addWidget(FieldLabel("LabelTitle", QStringLiteral("Trackname"), m_title, client), 3, 0);
    fields->addWidget(m_title, 3, 1);
    fields->addWidget(m_exactTitle, 3, 2);
    fields->addWidget(m_buttonSearch, 4, 2);
    fields->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_buttonOk);
    buttons->addWidget(m_buttonCancel);

    auto *layout = new QVBoxLayout(client);
    layout->addLayout(fields);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    setTabOrder(m_folder, m_browse);
    setTabOrder(m_browse, m_name);
    setTabOrder(m_name, m_artist);
    setTabOrder(m_artist, m_exactArtist);
    setTabOrder(m_exactArtist, m_title);
    setTabOrder(m_title, m_exactTitle);
    setTabOrder(m_exactTitle, m_buttonSearch);
}

QString TFormDialogNewPlaylist::ListName() const
{
    return m_name->text().isEmpty() ? LanguageText("TXT_NewPlayListname") : m_name->text();
}

TPlayList *TFormDialogNewPlaylist::Playlist() const { return m_view->Playlist(); }

void TFormDialogNewPlaylist::showEvent(QShowEvent *event)
{
    TFormFPDialogGlobal::showEvent(event);
    m_artist->setFocus();
}

void TFormDialogNewPlaylist::RefreshTexts()
{
    m_view->Translate();
    // Translating names an empty view after the empty list; this one is
    // named by its name field.
    m_view->SetListName(m_name->text());
}

bool TFormDialogNewPlaylist::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_artist || watched == m_title) {
        if (event->type() == QEvent::FocusOut) {
            watched == m_artist ? NormaliseArtistField() : NormaliseTitleField();
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
                m_actionSearch->trigger();
                return true;
            }
        }
    }
    return TFormFPDialogGlobal::eventFilter(watched, event);
}

void TFormDialogNewPlaylist::NormaliseArtistField()
{
    const QString normal = NormaliseArtist(m_artist->text());
    if (normal != m_artist->text())
        m_artist->setText(normal);
}

void TFormDialogNewPlaylist::NormaliseTitleField()
{
    const QString normal = NormaliseTitle(m_title->text());
    if (normal != m_title->text())
        m_title->setText(normal);
}

SongFilter TFormDialogNewPlaylist::Filter() const
{
    return SongFilter {m_artist->text(), m_exactArtist->isChecked(), m_title->text(), m_exactTitle->isChecked()};
}

void TFormDialogNewPlaylist::Search()
{
    // Return in a filter field searches without leaving it; the filter must
    // still be in the entries' form.
    NormaliseArtistField();
    NormaliseTitleField();
    if (ReadFolder())
        AddSongs();
    m_artist->setFocus();
}

bool TFormDialogNewPlaylist::ReadFolder()
{
    TMessageWnd &wait = MessageWnd();
    wait.ShowCancel = true;
    // Owned by this dialog rather than the main window: behind a modal
    // dialog, a window of the main window could not be clicked.
    const bool shown = wait.Show(this, LanguageText("MSG_ReadDir"));
    m_files.clear();
    SongFolderReader reader([&wait, shown] {
        QCoreApplication::processEvents();
        return shown && wait.Cancelled();
    });
    m_files = reader.ReadFolder(m_folder->text(), false);
    if (shown)
        wait.Hide();
    return !reader.Cancelled() && !m_files.isEmpty();
}

void TFormDialogNewPlaylist::AddSongs()
{
    if (m_files.isEmpty())
        return;
    TMessageWnd &wait = MessageWnd();
    wait.ShowGauge = true;
    wait.ShowCancel = true;
    wait.SetMax(int(m_files.size()) - 1);
    const bool shown = wait.Show(this, LanguageText("MSG_AddFiles2"));

    TPlayList &playlist = *Playlist();
    const SongFilter filter = Filter();
    QListView *lines = m_view->ListBox();
    lines->setUpdatesEnabled(false);
    {
        // The view and its model follow the list song by song, each step
        // redrawing, recounting the totals and laying out thousands of rows
        // again; they hear of the whole change once, below.
        const QSignalBlocker quiet(&playlist);
        for (int i = 0; i < m_files.size(); ++i) {
            if (shown) {
                wait.SetPosition(i + 1); // lets the events run
                if (wait.Cancelled())
                    break; // the songs added so far stay
            } else {
                QCoreApplication::processEvents();
            }
            const int index = playlist.AddFile(m_files.at(i), {}, {}, {}, {}, {}, kNoGenre, false);
            if (index < 0)
                continue; // in the list already
            const TPlayListType *entry = playlist.SelectEntry(index);
            if (entry && !filter.Passes(entry->Artist, entry->Title))
                playlist.Delete(index);
        }
    }
    if (shown)
        wait.Hide();
    emit playlist.OnChange();
    // The model brings its rows in step when the events run; it must have
    // done so before a line can be selected.
    QCoreApplication::sendPostedEvents();
    lines->setUpdatesEnabled(true);
    SelectLastLine();
}

void TFormDialogNewPlaylist::SelectLastLine()
{
    const int last = Playlist()->Count() - 1;
    if (last < 0)
        return;
    m_view->SetCurrentLine(last);
    m_view->ListBox()->setFocus();
}

void TFormDialogNewPlaylist::Ok()
{
    if (Playlist()->Count() == 0 && !MsgConfirm(LanguageText("MSG_IsEmptyPlaylist"))) {
        done(QDialog::Rejected);
        return;
    }
    done(QDialog::Accepted);
}

void TFormDialogNewPlaylist::done(int result)
{
    if (result == QDialog::Rejected && Playlist()->Count() > 0 && !MsgConfirm(LanguageText("MSG_DoCancel")))
        return;
    TFormFPDialogGlobal::done(result);
}

void TFormDialogNewPlaylist::EmptyList()
{
    if (!MsgConfirm(LanguageText("MSG_EmptyList")))
        return;
    m_artist->setFocus();
    Playlist()->Clear();
}

void TFormDialogNewPlaylist::Browse()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_folder->text());
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

} // namespace wc
