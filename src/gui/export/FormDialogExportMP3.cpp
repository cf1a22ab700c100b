/*
 * Builds the export hub: a playlist view holding the songs that leave the library, a name field,
 * and a row of six buttons, each driving a named action. Each way-out action hides the hub, runs
 * its window modally through RunDialog (or BurnCommand for discs), shows the hub again and sets
 * m_exported when something went out. Once m_exported is set, done turns any close into Accepted.
 * UpdateExits recomputes which actions are shown and enabled from the song count, the music-server
 * answer asked on the first show, and whether BurnCommand is set. RunDialog and MusicServerAnswers
 * default to exec and to the server query, and can be replaced.
 */
#include "gui/export/FormDialogExportMP3.h"

#include "export/MusicServerHandOver.h"
#include "gui/base/LanguageTexts.h"
#include "gui/base/Mnemonics.h"
#include "gui/base/QSMsg.h"
#include "gui/export/ExportWaitWindow.h"
#include "gui/export/FormDialogExportCopy.h"
#include "gui/export/FormDialogExportItunes.h"
#include "gui/export/FormDialogExportSync.h"
#include "gui/export/FormDialogSelectUSB.h"
#include "gui/library/StringPlayList.h"
#include "library/PlayList.h"
#include "metadata/Normalise.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace wc {

namespace {

// Display format set on the hub's playlist; the sync window sets the same value on its own view.
constexpr int kLongLines = 4;

// The exits as buttons: name, action, German caption and hint.
struct Exit {
    const char *button;
    const char *action;
    const char *caption;
    const char *hint;
};
// BuildControls makes one action and one button per row, left to right in this order, and
// RefreshTexts copies each action's text back to its button; the first row's button is the
// default.
constexpr Exit kExits[] = {
    {"BitBtnOk", "ActionUSB", "MP3-Player", "Musik mit MP3-Player synchronisieren"},
    {"ButtonAudioCD", "ActionAudioCD", "Audio CD", "Musik als Audio CD brennen"},
    {"ButtonDataCD", "ActionDVD", "CD / DVD", "Musik als MP3 auf DVD/CD brennen"},
    {"ButtonFile", "ActionFile", "Kopieren", "Musik kopieren"},
    {"ButtoniTunes", "ActionItunes", "ITunes", "Musik nach iTunes kopieren"},
    {"BitBtnCancel", "ActionCancel", "Abbruch", "Dialog beenden"},
};

} // namespace

TFormDialogExportMP3::TFormDialogExportMP3(QWidget *parent)
    : TFormFPDialogGlobal(parent, QStringLiteral("FormDialogExportMP3"))
    , RunDialog([](QDialog &dialog) { return dialog.exec(); })
    , MusicServerAnswers([] { return MusicServerHandOver::ServerAnswers(); })
{
    setWindowTitle(QStringLiteral("Musik transportieren"));
    BuildControls();
    // The hub's cancel button closes it; the column's own is not needed.
    ButtonBack()->hide();
    resize(760, 560);
    FinishCreate();
    UpdateExits();
}

TFormDialogExportMP3::~TFormDialogExportMP3() = default;

QAction *TFormDialogExportMP3::MakeAction(const char *name, const QString &caption, const QString &hint)
{
    // Parented to the window and added to it, so Action finds it through findChild by the object
    // name set here.
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    addAction(action);
    return action;
}

void TFormDialogExportMP3::BuildControls()
{
    QWidget *client = ClientPanel();
    m_view = new TStringPlayList(client);
    m_view->Init(this);
    m_view->ShowLoadMessage = false;
    m_view->ListBox()->setCursor(Qt::PointingHandCursor);
    m_view->SetMenuSet(ViewMenuSet);
    m_view->SetButtonSet(ViewButtonSet);
    Playlist()->DisplayFormat = kLongLines;
    // One file may go out only once, though two files may share a title.
    Playlist()->AllowDuplicateTitles = true;
    Playlist()->AllowDuplicatePaths = false;
    // Any change, clear or delete in the list re-runs UpdateExits, so the exits follow the song
    // count.
    connect(Playlist(), &TPlayList::OnChange, this, &TFormDialogExportMP3::UpdateExits);
    connect(Playlist(), &TPlayList::OnClear, this, &TFormDialogExportMP3::UpdateExits);
    connect(Playlist(), &TPlayList::OnDelete, this, &TFormDialogExportMP3::UpdateExits);

    m_name = new QLineEdit(client);
    m_name->setObjectName(QStringLiteral("EditPlaylistname"));
    auto *label = new QLabel(QStringLiteral("Name"), client);
    label->setObjectName(QStringLiteral("LabelPlaylistname"));
    label->setBuddy(m_name);

    auto *buttons = new QHBoxLayout;
    QWidget *previous = m_name;
    // Each button mirrors its action: a click triggers the action, and the action's enabled and
    // visible changes are copied onto the button. The tab order runs along the row, starting from
    // the name field.
    for (const Exit &exit : kExits) {
        QAction *action = MakeAction(exit.action, QString::fromUtf8(exit.caption), QString::fromUtf8(exit.hint));
        auto *button = new QPushButton(action->text(), client);
        button->setObjectName(QString::fromLatin1(exit.button));
        button->setToolTip(action->toolTip());
        button->setStatusTip(action->toolTip());
        // Without auto-default, a focused button does not take over Enter; Enter stays with the
        // one default button set below.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
        connect(
            action, &QAction::visibleChanged, button, [button, action] { button->setVisible(action->isVisible()); });
        buttons->addWidget(button);
        setTabOrder(previous, button);
        previous = button;
    }
    // Enter in the hub starts the way to a portable player.
    Button(QStringLiteral("BitBtnOk"))->setDefault(true);
    connect(Action(QStringLiteral("ActionUSB")), &QAction::triggered, this, &TFormDialogExportMP3::ExportToDevice);
    connect(Action(QStringLiteral("ActionFile")), &QAction::triggered, this, &TFormDialogExportMP3::ExportToFolder);
    connect(Action(QStringLiteral("ActionItunes")), &QAction::triggered, this, &TFormDialogExportMP3::HandOver);
    connect(Action(QStringLiteral("ActionAudioCD")), &QAction::triggered, this, [this] { Burn(false); });
    connect(Action(QStringLiteral("ActionDVD")), &QAction::triggered, this, [this] { Burn(true); });
    // Cancel rejects, but done turns this into Accepted once something was exported.
    connect(Action(QStringLiteral("ActionCancel")), &QAction::triggered, this, &QDialog::reject);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(label);
    nameRow->addWidget(m_name, 1);
    auto *layout = new QVBoxLayout(client);
    layout->addWidget(m_view, 1);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    setTabOrder(m_view->ListBox(), m_name);
}

// findChild searches every descendant by object name and gives null for a name no action has.
QAction *TFormDialogExportMP3::Action(const QString &name) const { return findChild<QAction *>(name); }

QPushButton *TFormDialogExportMP3::Button(const QString &name) const { return findChild<QPushButton *>(name); }

TPlayList *TFormDialogExportMP3::Playlist() const { return m_view->Playlist(); }

QString TFormDialogExportMP3::ListName() const { return m_name->text(); }

void TFormDialogExportMP3::SetList(const TPlayList &source)
{
    TPlayList &songs = *Playlist();
    // Cleared first, so afterwards the hub holds only source's songs.
    songs.Clear();
    {
        ExportWaitWindow wait(this, LanguageText("MSG_AddFiles2"), true, false);
        // The view hears of the new songs once, below.
        const QSignalBlocker quiet(&songs);
        // Each song is added again from its full path (folder plus file name), so its data is read
        // from the file rather than taken from source's entry.
        for (int i = 0; i < source.Count(); ++i) {
            // Counts from 1, so the last song shows count of count.
            wait.Progress().Gauge(i + 1, source.Count());
            const TPlayListType *entry = source.EntryAt(i);
            songs.AddFile(entry->Path + entry->FileName);
        }
    }
    // The blocker ended with the block; these two signals tell the view, and UpdateExits through
    // the connections, about the whole new list at once.
    emit songs.OnClear();
    emit songs.OnChange();
    // Cut at the first dot of the file name: a source file Road.Trip.m3u names the list Road.
    SetName(QFileInfo(source.FileName()).fileName().section(QLatin1Char('.'), 0, 0));
    // The cursor and the focus go to the first song only when there is one; an empty list leaves
    // the focus where it was.
    if (songs.Count() > 0) {
        m_view->SetCurrentLine(0);
        m_view->ListBox()->setFocus();
    }
    UpdateExits();
}

void TFormDialogExportMP3::SetName(const QString &text)
{
    m_view->SetListName(text);
    m_name->setText(CapitaliseName(text));
}

void TFormDialogExportMP3::UpdateExits()
{
    const bool songs = Playlist()->Count() > 0;
    Action(QStringLiteral("ActionUSB"))->setEnabled(songs);
    // Shown only when the server answered at the first show; until then m_serverAnswers is false
    // and the exit stays hidden.
    Action(QStringLiteral("ActionItunes"))->setVisible(m_serverAnswers);
    Action(QStringLiteral("ActionItunes"))->setEnabled(songs);
    // The disc exits are shown or hidden only; their enabled state is not changed here.
    Action(QStringLiteral("ActionAudioCD"))->setVisible(bool(BurnCommand));
    Action(QStringLiteral("ActionDVD"))->setVisible(bool(BurnCommand));
}

int TFormDialogExportMP3::RunHidden(QDialog &dialog)
{
    // A hub that was not on screen is not shown again afterwards.
    const bool shown = isVisible();
    hide();
    const int result = RunDialog(dialog);
    if (shown)
        show();
    return result;
}

void TFormDialogExportMP3::ExportToDevice()
{
    TFormDialogSelectUSB picker(this);
    // A cancelled picker, or one that gives no drive, ends here with nothing exported.
    if (RunHidden(picker) != QDialog::Accepted || picker.SelectedDrive().isEmpty())
        return;
    TFormDialogExportSync sync(this);
    sync.SetLibraryList(*Playlist(), ListName());
    // A drive the sync refuses ends the way out before its window opens.
    if (!sync.SetDevice(picker.SelectedDrive()))
        return;
    RunHidden(sync);
    // Once set, m_exported stays true; a later way out that exports nothing does not clear it.
    m_exported = m_exported || sync.Synced();
}

void TFormDialogExportMP3::ExportToFolder()
{
    TFormDialogExportCopy copy(this);
    copy.SetPlaylist(Playlist());
    copy.SetListName(ListName());
    // Counted as exported only when the copy window closes with Accepted.
    if (RunHidden(copy) == QDialog::Accepted)
        m_exported = true;
}

void TFormDialogExportMP3::HandOver()
{
    TFormDialogExportItunes handOver(this);
    handOver.SetPlaylist(Playlist());
    handOver.SetName(ListName());
    RunHidden(handOver);
    // Counted only when the hand-over succeeded: that window closes with Accepted even after an
    // error or a cancel, so its result has to decide.
    m_exported = m_exported || handOver.Result().ok;
}

void TFormDialogExportMP3::Burn(bool dataDisc)
{
    // Without a BurnCommand the disc exits are hidden, and a direct call does nothing.
    if (!BurnCommand)
        return;
    const bool shown = isVisible();
    hide();
    // Does not go through RunDialog: BurnCommand opens its own windows and reports whether a disc
    // was written.
    m_exported = BurnCommand(*this, dataDisc) || m_exported;
    if (shown)
        show();
}

void TFormDialogExportMP3::showEvent(QShowEvent *event)
{
    TFormFPDialogGlobal::showEvent(event);
    SetHelpKeys(QStringLiteral("ExportDLG"));
    // The server is asked once per hub, on the first show, and later shows reuse the answer; an
    // unset MusicServerAnswers counts as no server.
    if (!m_serverAsked) {
        m_serverAsked = true;
        m_serverAnswers = MusicServerAnswers && MusicServerAnswers();
    }
    UpdateExits();
}

// The base form watches every event of the application.
bool TFormDialogExportMP3::eventFilter(QObject *watched, QEvent *event)
{
    // Only the name field is normalised, each time it loses the focus.
    if (watched == m_name && event->type() == QEvent::FocusOut)
        m_name->setText(CapitaliseName(m_name->text()));
    return TFormFPDialogGlobal::eventFilter(watched, event);
}

// The member leaves the hub by Cancel whatever was done; what counts for
// the opener is whether songs left the library.
void TFormDialogExportMP3::done(int result) { TFormFPDialogGlobal::done(m_exported ? int(QDialog::Accepted) : result); }

void TFormDialogExportMP3::RefreshTexts()
{
    // Every button takes its action's text again, so both stay alike after a language change.
    for (const Exit &exit : kExits)
        Button(QString::fromLatin1(exit.button))->setText(Action(QString::fromLatin1(exit.action))->text());
    // Translating names the view after the empty list; it keeps its name.
    const QString name = m_view->ListName();
    m_view->Translate();
    m_view->SetListName(name);
    // Runs last, after all the captions have their new texts.
    AssignMnemonics(this);
}

} // namespace wc
