/*
 * A tag editor dialog and the playlist view's step that runs it. The dialog holds editable title,
 * artist, album, year, genre and rating fields, read-only path, file name and stream-data labels,
 * and a cover picture. The setters fill it and mark it unmodified, and any later change enables
 * OK. The path and file name labels can be dragged onto artist, title or album, which offers a
 * menu of candidate parts; artist and title can be dropped on each other to swap them. Which
 * candidate went where is kept for SourceValues. EditTagsWithDialog collects one or more lines'
 * values, runs the dialog, writes the result through TagEdit::Apply under the wait window,
 * restores the selection and names the files that failed.
 */
#include "gui/library/FormDialogEditMp3.h"

#include "config/ZephraSettings.h"
#include "gui/base/LanguageTexts.h"
#include "gui/base/QSMsg.h"
#include "gui/library/StringPlayList.h"
#include "library/PlayList.h"
#include "library/TagEdit.h"
#include "metadata/CharacterCase.h"
#include "metadata/ID3v1.h"
#include "metadata/ID3v2Picture.h"
#include "metadata/Normalise.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wc {

namespace {

// What a drag inside the dialog carries: the object name of what is dragged.
const QString kDragFormat = QStringLiteral("application/x-wavecatchery-tag-field");
// How far, in pixels measured as a Manhattan length, a pressed left button must move before a drag
// starts; a move of exactly 3 already starts one.
constexpr int kDragDistance = 3;
// Side of the square cover label in pixels; the picture is scaled into it keeping its aspect
// ratio.
constexpr int kCoverSize = 120;
// Candidates are fields of one name; no name has this many.
constexpr int kMaxCandidates = 64;

// Genres are listed in case-insensitive order, so a combo index is no genre number; Genre()
// returns the chosen text instead.
QStringList SortedGenres()
{
    QStringList names = GenreNames();
    std::sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace

// Builds the fields, layout, actions and connections; the dialog starts unmodified with OK
// disabled.
TFormDialogEditMp3::TFormDialogEditMp3(QWidget *parent)
    : TFormDialogOkCancel(parent, QStringLiteral("FormDialogEditMp3"))
    , m_genre(new QComboBox(ClientPanel()))
    , m_note(new QComboBox(ClientPanel()))
    , m_fieldMenu(new QMenu(this))
    , m_candidates(new QMenu(this))
{
    setWindowTitle(QStringLiteral("Titelangaben bearbeiten"));
    m_title = MakeEdit("EditTitel", 120);
    m_artist = MakeEdit("EditArtist", 120);
    m_album = MakeEdit("EditAlbum", 100);
    m_year = MakeEdit("EditYear", 4);
    m_year->setMaximumWidth(60);
    m_genre->setObjectName(QStringLiteral("ComboBoxGenre"));
    m_genre->setEditable(false);
    m_genre->addItems(SortedGenres());
    // Index -1 means no genre, for which Genre() returns an empty string.
    m_genre->setCurrentIndex(-1);
    m_note->setObjectName(QStringLiteral("ComboBoxNote"));
    m_note->setEditable(false);
    // The order is the rating value: Rating() returns the combo index, and index 0 is no rating;
    // the loops over 7 items must match this list and m_noteItems.
    const char *notes[] = {"[ohne]", "sehr gut", "gut", "befriedigend", "ausreichend", "mangelhaft", "ungenügend"};
    for (int i = 0; i < 7; ++i) {
        // Actions only to carry the texts the language file translates.
        m_noteItems[size_t(i)] = new QAction(QString::fromUtf8(notes[i]), this);
        m_noteItems[size_t(i)]->setObjectName(QStringLiteral("ComboBoxNoteItem%1").arg(i));
        m_note->addItem(m_noteItems[size_t(i)]->text());
    }
    m_note->setCurrentIndex(-1);

    m_path = MakeLabel("LabelPath");
    m_fileName = MakeLabel("LabelFileName");
    // The two labels are drag sources; without text interaction a press does not start a text
    // selection, and the event filter can see it.
    for (QLabel *source : {m_path, m_fileName}) {
        source->setCursor(Qt::OpenHandCursor);
        source->setToolTip(QStringLiteral("auf Interpret, Titel oder Album ziehen"));
        source->setTextInteractionFlags(Qt::NoTextInteraction);
        source->setMinimumWidth(200);
    }
    m_duration = MakeLabel("LabelDuration");
    m_bitRate = MakeLabel("LabelBitRate");
    m_sampleRate = MakeLabel("LabelSampleRate");
    m_modeText = MakeLabel("LabelModeTxt");
    m_cover = MakeLabel("ImageCover");
    m_cover->setFixedSize(kCoverSize, kCoverSize);
    m_cover->setAlignment(Qt::AlignCenter);
    // Stays hidden until ShowCover finds a picture when the dialog shows.
    m_cover->hide();

    auto *grid = new QGridLayout;
    // Each field row puts its caption in column 0 and the field in column 1, with the caption as
    // the field's buddy.
    const auto row = [this, grid](int at, const char *name, const QString &caption, QWidget *field) {
        QLabel *label = MakeLabel(name, caption);
        label->setBuddy(field);
        grid->addWidget(label, at, 0);
        grid->addWidget(field, at, 1);
    };
    row(0, "LabelCaptionTitel", QStringLiteral("Titel:"), m_title);
    row(1, "LabelCaptionArtist", QStringLiteral("Interpret:"), m_artist);
    row(2, "LabelCaptionAlbum", QStringLiteral("Album:"), m_album);
    row(3, "LabelCaptionGenre", QStringLiteral("Genre:"), m_genre);
    row(4, "LabelCaptionYear", QStringLiteral("Jahr:"), m_year);
    row(5, "LabelCaptionNote", QStringLiteral("Note:"), m_note);
    row(6, "LabelCaptionPath", QStringLiteral("Pfad:"), m_path);
    row(7, "LabelCaptionFileName", QStringLiteral("Datei:"), m_fileName);
    auto *technical = new QHBoxLayout;
    // Duration, bit rate and sample rate each get a caption, their value and an 8-pixel gap; the
    // stream text takes the rest of the row.
    for (const auto &[name, caption, value] : {std::tuple {"LabelCaptionDuration", "Dauer:", m_duration},
             std::tuple {"LabelCaptionBitRate", "KBit/s:", m_bitRate},
             std::tuple {"LabelCaptionSampleRate", "KHz:", m_sampleRate}}) {
        technical->addWidget(MakeLabel(name, QString::fromUtf8(caption)));
        technical->addWidget(value);
        technical->addSpacing(8);
    }
    technical->addWidget(m_modeText, 1);
    // The technical row spans both columns below the eight field rows.
    grid->addLayout(technical, 8, 0, 1, 2);
    auto *client = new QHBoxLayout(ClientPanel());
    client->addLayout(grid, 1);
    auto *coverColumn = new QVBoxLayout;
    coverColumn->addWidget(m_cover);
    coverColumn->addStretch(1);
    client->addLayout(coverColumn);

    // Actions added to the dialog with a window shortcut context fire from any child, without the
    // menu open.
    const auto action = [this](const char *name, const QString &caption, const QString &hint, QKeySequence key) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    m_fromFileName = action("ActionFileName", QStringLiteral("aus Dateiname"),
        QStringLiteral("Angaben aus Dateinamen entnehmen"), QKeySequence(Qt::CTRL | Qt::Key_A));
    m_fromPath = action("ActionPathName", QStringLiteral("aus Pfadname"),
        QStringLiteral("Angaben aus Pfadangabe entnehmen"), QKeySequence(Qt::CTRL | Qt::Key_D));
    m_change = action("ActionChange", QStringLiteral("Interpret <-> Titel"),
        QStringLiteral("Interpret mit Titel tauschen"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m_cddb = action("ActionCDDB", QStringLiteral("Suche"), QStringLiteral("Musikrecherche"), {});
    // Both act on the focused field; DropOn does nothing unless that is artist, title or album.
    connect(m_fromFileName, &QAction::triggered, this, [this] { DropOn(FocusedField(), m_fileName); });
    connect(m_fromPath, &QAction::triggered, this, [this] { DropOn(FocusedField(), m_path); });
    // The swap always takes artist and title, whichever of them has the focus.
    connect(m_change, &QAction::triggered, this, [this] { DropOn(m_artist, m_title); });

    m_fieldMenu->setObjectName(QStringLiteral("PopupMenuSelectField"));
    m_fieldMenu->addAction(m_fromFileName);
    m_fieldMenu->addAction(m_fromPath);
    m_fieldMenu->addAction(m_change);
    // The swap's enabled state is refreshed before the menu shows and on every focus change.
    connect(m_fieldMenu, &QMenu::aboutToShow, this, &TFormDialogEditMp3::UpdateChangeAction);
    m_candidates->setObjectName(QStringLiteral("PopupMenuText"));
    connect(m_candidates, &QMenu::triggered, this, &TFormDialogEditMp3::ChooseCandidate);

    // The button mirrors the search action's text and tooltip and triggers it; without
    // auto-default, Enter does not press it.
    m_search = new QPushButton(m_cddb->text(), ButtonBack()->parentWidget());
    m_search->setObjectName(QStringLiteral("ButtonCDDB"));
    m_search->setToolTip(m_cddb->toolTip());
    m_search->setAutoDefault(false);
    ButtonColumn()->insertWidget(0, m_search);
    connect(m_search, &QPushButton::clicked, m_cddb, &QAction::trigger);
    // Shows the search by default; callers then set their own mode.
    SetEditorMode(1);

    ButtonOk()->setToolTip(QStringLiteral("Änderungen übernehmen"));
    // OK stays disabled until something changes.
    ButtonOk()->setEnabled(false);

    // Typed letters of the artist become capitals at once, one character
    // for each, so the cursor stays where it was.
    connect(m_artist, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited comes only from typing, not from setText, so replacing the text here does not
        // run this again; setText still emits textChanged, which marks the dialog modified.
        const QString upper = UpperPerCharacter(text);
        if (upper != text) {
            const int cursor = m_artist->cursorPosition();
            m_artist->setText(upper);
            m_artist->setCursorPosition(cursor);
        }
    });
    // Any text change marks the dialog modified, including one by a setter, which is why every
    // setter calls Filled afterwards.
    for (QLineEdit *edit : {m_title, m_artist, m_album, m_year})
        connect(edit, &QLineEdit::textChanged, this, &TFormDialogEditMp3::Changed);
    connect(m_genre, &QComboBox::currentIndexChanged, this, &TFormDialogEditMp3::Changed);
    connect(m_note, &QComboBox::currentIndexChanged, this, &TFormDialogEditMp3::Changed);
    // An application-wide signal; the destructor disconnects it.
    connect(qApp, &QApplication::focusChanged, this, &TFormDialogEditMp3::UpdateChangeAction);

    // The field menu opens only for a single song.
    for (QLineEdit *field : {m_artist, m_title, m_album}) {
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QWidget::customContextMenuRequested, this, [this, field](const QPoint &point) {
            if (!m_multi)
                m_fieldMenu->popup(field->mapToGlobal(point));
        });
    }
    // The filter handles pressing and dragging, dropping, shortcut overrides and normalising on
    // focus loss for these five widgets.
    for (QWidget *watched : {static_cast<QWidget *>(m_artist), static_cast<QWidget *>(m_title),
             static_cast<QWidget *>(m_album), static_cast<QWidget *>(m_path), static_cast<QWidget *>(m_fileName)})
        watched->installEventFilter(this);
    m_title->setCursor(Qt::OpenHandCursor);
    m_artist->setCursor(Qt::OpenHandCursor);

    resize(560, 300);
    FinishCreate();
    // Whatever finishing the build emitted does not count as an edit.
    m_modified = false;
    UpdateChangeAction();
}

// The fields lose the focus as they are freed; by then this is no tag
// editor any more, and the application must not tell it.
TFormDialogEditMp3::~TFormDialogEditMp3() { disconnect(qApp, nullptr, this, nullptr); }

// The maximum length also cuts text set from outside: a 130-character title given to SetTitle
// shows its first 120.
QLineEdit *TFormDialogEditMp3::MakeEdit(const char *name, int maxLength)
{
    auto *edit = new QLineEdit(ClientPanel());
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    edit->setClearButtonEnabled(false);
    return edit;
}

QLabel *TFormDialogEditMp3::MakeLabel(const char *name, const QString &caption)
{
    auto *label = new QLabel(caption, ClientPanel());
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Takes the rating texts from their actions after a language change; the chosen rating and the
// modified flag are put back, so a refresh is no edit.
void TFormDialogEditMp3::RefreshTexts()
{
    if (!m_note)
        return;
    const int chosen = m_note->currentIndex();
    const bool modified = m_modified;
    for (int i = 0; i < 7; ++i)
        m_note->setItemText(i, m_noteItems[size_t(i)]->text());
    m_note->setCurrentIndex(chosen);
    m_modified = modified;
    m_search->setText(m_cddb->text());
    m_search->setToolTip(m_cddb->toolTip());
}

// ---------------------------------------------------------------------------
// Filling and reading back

void TFormDialogEditMp3::Filled()
{
    // Called after each programmatic fill, which has just emitted a change through the field's
    // signal.
    m_modified = false;
    ButtonOk()->setEnabled(false);
}

void TFormDialogEditMp3::Changed()
{
    m_modified = true;
    ButtonOk()->setEnabled(true);
}

void TFormDialogEditMp3::SetModified(bool value)
{
    m_modified = value;
    ButtonOk()->setEnabled(value);
}

void TFormDialogEditMp3::SetTitle(const QString &value)
{
    m_title->setText(value);
    Filled();
}

void TFormDialogEditMp3::SetArtist(const QString &value)
{
    m_artist->setText(value);
    Filled();
}

void TFormDialogEditMp3::SetAlbum(const QString &value)
{
    m_album->setText(value);
    Filled();
}

void TFormDialogEditMp3::SetYear(const QString &value)
{
    m_year->setText(value);
    Filled();
}

// The first genre equal to name ignoring case is chosen, so "rock" selects "Rock"; an empty or
// unknown name leaves no genre.
void TFormDialogEditMp3::SetGenre(const QString &name)
{
    int found = -1;
    for (int i = 0; i < m_genre->count() && !name.isEmpty(); ++i) {
        if (m_genre->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    m_genre->setCurrentIndex(found);
    Filled();
}

void TFormDialogEditMp3::SetRating(int index)
{
    // An index outside the seven ratings, such as 7 or -2, clears the rating.
    m_note->setCurrentIndex(index >= 0 && index < m_note->count() ? index : -1);
    Filled();
}

void TFormDialogEditMp3::SetSituation(int value)
{
    m_situation = value;
    Filled();
}

void TFormDialogEditMp3::SetDuration(double days)
{
    const double seconds = days * 86400.0;
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 86400.0 * 365) {
        m_duration->setText(QStringLiteral("??:??"));
    } else {
        const qint64 whole = std::llround(seconds);
        m_duration->setText(
            QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0')));
    }
    Filled();
}

void TFormDialogEditMp3::SetBitRate(int kbits)
{
    // Zero or a negative rate shows "?".
    m_bitRate->setText(kbits > 0 ? QString::number(kbits) : QStringLiteral("?"));
    Filled();
}

void TFormDialogEditMp3::SetSampleRate(int kHz)
{
    m_sampleRate->setText(kHz > 0 ? QString::number(kHz) : QStringLiteral("?"));
    Filled();
}

void TFormDialogEditMp3::SetStreamText(const QString &text)
{
    // The leading space keeps the value off its caption, as with the path and file name.
    m_modeText->setText(QLatin1Char(' ') + text);
    Filled();
}

void TFormDialogEditMp3::SetPath(const QString &folder)
{
    // The unpadded folder is kept for reading the cover and for candidates; it is joined to the
    // file name without a separator.
    m_pathValue = folder;
    m_path->setText(QLatin1Char(' ') + folder);
    Filled();
}

void TFormDialogEditMp3::SetFileName(const QString &name)
{
    m_fileNameValue = name;
    m_fileName->setText(QLatin1Char(' ') + name);
    Filled();
}

QString TFormDialogEditMp3::Title() const { return m_title->text(); }
// The artist is read back in capitals even when it was set, not typed, in lower case.
QString TFormDialogEditMp3::Artist() const { return UpperPerCharacter(m_artist->text()); }
QString TFormDialogEditMp3::Album() const { return m_album->text(); }
QString TFormDialogEditMp3::Year() const { return m_year->text(); }
QString TFormDialogEditMp3::Genre() const { return m_genre->currentIndex() >= 0 ? m_genre->currentText() : QString(); }
int TFormDialogEditMp3::Rating() const { return m_note->currentIndex(); }
// Any negative situation is reported as -1.
int TFormDialogEditMp3::Situation() const { return m_situation >= 0 ? m_situation : -1; }

void TFormDialogEditMp3::SetEditorMode(int mode)
{
    m_search->setVisible(mode != 0);
    m_cddb->setVisible(mode != 0);
}

// Three pairs of source kind and menu position, for artist, title and album in the order of
// FieldIndex.
std::array<int, 6> TFormDialogEditMp3::SourceValues() const
{
    return {m_sourceKind[0], m_menuPosition[0], m_sourceKind[1], m_menuPosition[1], m_sourceKind[2], m_menuPosition[2]};
}

// A cover counts only when the label is visible and holds a picture.
bool TFormDialogEditMp3::CoverShown() const { return !m_cover->isHidden() && !m_cover->pixmap().isNull(); }

// ---------------------------------------------------------------------------
// Showing

void TFormDialogEditMp3::showEvent(QShowEvent *event)
{
    // The multi-song layout is applied on showing, since the caller sets multi after filling; a
    // cover is read only for a single song.
    TFormDialogOkCancel::showEvent(event);
    SetHelpKeys(QStringLiteral("MP3TagDLG"));
    m_cddb->setEnabled(!m_multi);
    m_search->setEnabled(!m_multi);
    if (m_multi)
        ApplyMulti();
    else
        ShowCover();
}

void TFormDialogEditMp3::ApplyMulti()
{
    // A read-only title marks the layout as applied, so showing again does not append the caption
    // twice.
    if (m_title->isReadOnly())
        return; // shown before
    for (QLabel *label : {m_duration, m_bitRate, m_sampleRate, m_modeText, m_path, m_fileName})
        label->clear();
    m_pathValue.clear();
    m_fileNameValue.clear();
    m_title->setReadOnly(true);
    // Setting the title text marks the dialog modified; the flag and OK are cleared again at the
    // end.
    m_title->setText(LanguageText("TXT_MultiSelected").trimmed());
    for (QLabel *label : {m_path, m_fileName})
        label->setCursor(Qt::ArrowCursor);
    for (QLineEdit *field : {m_artist, m_title, m_album}) {
        field->setContextMenuPolicy(Qt::NoContextMenu);
        field->setCursor(Qt::IBeamCursor);
    }
    // Without shortcuts, Ctrl+A, Ctrl+D and Ctrl+S go to the fields again, and the filter no
    // longer claims them.
    for (QAction *action : {m_fromFileName, m_fromPath, m_change})
        action->setShortcut(QKeySequence());
    setWindowTitle(windowTitle() + LanguageText("TXT_MultiSelected"));
    m_cover->hide();
    m_modified = false;
    ButtonOk()->setEnabled(false);
}

// The front cover is read from the joined path and file name; no file name, no picture or
// undecodable data leaves the label empty and hidden.
void TFormDialogEditMp3::ShowCover()
{
    QPixmap picture;
    const ID3v2Picture cover
        = m_fileNameValue.isEmpty() ? ID3v2Picture() : ReadFrontCover(m_pathValue + m_fileNameValue);
    if (!cover.IsNull())
        picture.loadFromData(cover.Data);
    if (picture.isNull()) {
        m_cover->clear();
        m_cover->hide();
        return;
    }
    m_cover->setPixmap(picture.scaled(kCoverSize, kCoverSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_cover->show();
}

// ---------------------------------------------------------------------------
// Candidates, swapping and dragging

QLineEdit *TFormDialogEditMp3::FieldOf(QObject *object) const
{
    for (QLineEdit *field : {m_artist, m_title, m_album}) {
        if (object == field)
            return field;
    }
    return nullptr;
}

int TFormDialogEditMp3::FieldIndex(const QLineEdit *field) const
{
    // The index into m_sourceKind and m_menuPosition: 0 for artist, 1 for title, 2 for album, -1
    // for anything else.
    return field == m_artist ? 0 : field == m_title ? 1 : field == m_album ? 2 : -1;
}

// The window's focus child stays while a popup menu has the keyboard, so
// the menu's actions work on the field it was opened over.
QLineEdit *TFormDialogEditMp3::FocusedField() const { return FieldOf(focusWidget()); }

void TFormDialogEditMp3::UpdateChangeAction()
{
    const QWidget *focus = focusWidget();
    // Swapping is offered only for a single song with artist or title focused.
    m_change->setEnabled(!m_multi && (focus == m_artist || focus == m_title));
}

// Artist and title take any of the four sources; album takes only the path or file name, so
// dragging the title onto the album is refused.
bool TFormDialogEditMp3::AcceptsDrop(QWidget *target, QObject *source) const
{
    if (m_multi || !FieldOf(target) || !source)
        return false;
    return target == m_artist || target == m_title || source == m_fileName || source == m_path;
}

void TFormDialogEditMp3::DropOn(QWidget *target, QObject *source)
{
    QLineEdit *field = FieldOf(target);
    if (m_multi || !field || !source || target == source)
        return;
    // Artist and title swap through Token and CapToken on the first part; both fields then record
    // skSwapped with no menu position.
    if ((field == m_artist && source == m_title) || (field == m_title && source == m_artist)) {
        const QString oldTitle = m_title->text();
        const QString oldArtist = m_artist->text();
        m_artist->setText(Token(oldTitle, 1));
        m_title->setText(CapToken(oldArtist, 1));
        m_sourceKind[0] = m_sourceKind[1] = skSwapped;
        m_menuPosition[0] = m_menuPosition[1] = 0;
        return;
    }
    // Any other pairing of fields changes nothing.
    if (source != m_fileName && source != m_path)
        return;
    const bool fromFileName = source == m_fileName;
    const int index = FieldIndex(field);
    m_target = field;
    m_candidates->clear();
    m_sourceKind[size_t(index)] = fromFileName ? skFileName : skPath;
    m_menuPosition[size_t(index)] = 0;
    const QString full = m_pathValue + m_fileNameValue;
    // Parts are asked for from 1 up to kMaxCandidates; the first empty one ends the list, and a
    // "*" is skipped without ending it.
    for (int i = 1; i <= kMaxCandidates; ++i) {
        QString candidate;
        if (fromFileName)
            candidate
                = field == m_artist ? TokenFromFileName(m_fileNameValue, i) : CapTokenFromFileName(m_fileNameValue, i);
        else
            candidate = field == m_artist ? TokenFromPath(full, i) : CapTokenFromPath(full, i);
        if (candidate.isEmpty())
            break;
        if (candidate == QLatin1String("*"))
            continue; // an empty part with more behind it
        QAction *item = m_candidates->addAction(candidate);
        // Each item's data is its 1-based place in the menu, so for parts "a", "*", "b" the item
        // "b" carries 2.
        item->setData(int(m_candidates->actions().size()));
    }
    if (m_candidates->actions().isEmpty())
        return;
    // The field takes the focus so later actions and normalising work on it; the menu opens 25
    // pixels in from its right edge.
    field->setFocus(Qt::OtherFocusReason);
    m_candidates->popup(field->mapToGlobal(QPoint(field->width() - 25, 0)));
}

void TFormDialogEditMp3::ChooseCandidate(QAction *item)
{
    const int index = FieldIndex(m_target);
    if (!item || index < 0)
        return;
    // The chosen part replaces the target's text, and its menu place is recorded for SourceValues.
    m_target->setText(item->text());
    m_menuPosition[size_t(index)] = item->data().toInt();
}

// Runs when a field loses the focus. In multi mode the title holds the multi-selection text and is
// left alone.
void TFormDialogEditMp3::Normalise(QLineEdit *field)
{
    const QString text = field->text();
    // "-" is no name: it asks to empty the album of every song edited.
    if (text.isEmpty() || text == QLatin1String("-"))
        return;
    QString normal;
    if (field == m_artist)
        normal = NormaliseArtist(text);
    else if (field == m_title && !m_multi)
        normal = NormaliseTitle(text);
    else if (field == m_album)
        normal = NormaliseTitle(text);
    else
        return;
    if (normal != text)
        field->setText(normal);
}

void TFormDialogEditMp3::StartDrag(QWidget *source)
{
    // The payload is the source's object name, which the drop side looks up among the dialog's
    // children.
    auto *data = new QMimeData;
    data->setData(kDragFormat, source->objectName().toUtf8());
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

// Dragging begins with a left press on a source and a long enough move. Drops on the three fields
// are accepted or refused through AcceptsDrop, and the fields leave the dialog's shortcuts to the
// dialog. Everything not consumed goes on to the base filter.
bool TFormDialogEditMp3::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    QLineEdit *field = FieldOf(watched);
    const bool source = watched == m_artist || watched == m_title || watched == m_path || watched == m_fileName;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (m_multi || !widget)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton && field)
            field->setFocus(Qt::MouseFocusReason); // the popup menu's actions work on this field
        if (mouse->button() == Qt::LeftButton && source) {
            m_pressed = widget;
            m_pressAt = mouse->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_multi || watched != m_pressed || !(mouse->buttons() & Qt::LeftButton))
            break;
        // The press is cleared before the drag, and the move is consumed so the field does not
        // extend a text selection.
        if ((mouse->position().toPoint() - m_pressAt).manhattanLength() >= kDragDistance) {
            m_pressed = nullptr;
            StartDrag(widget);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: m_pressed = nullptr; break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        if (!field)
            break;
        auto *drop = static_cast<QDropEvent *>(event);
        QObject *dragged = nullptr;
        if (drop->mimeData() && drop->mimeData()->hasFormat(kDragFormat))
            dragged = findChild<QObject *>(QString::fromUtf8(drop->mimeData()->data(kDragFormat)));
        if (!AcceptsDrop(field, dragged)) {
            drop->ignore();
            return true;
        }
        // Always a copy: the source keeps its text.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop)
            DropOn(field, dragged);
        return true;
    }
    case QEvent::ShortcutOverride: {
        // The fields would take Ctrl+A and Ctrl+D for their own editing.
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (QAction *action : {m_fromFileName, m_fromPath, m_change}) {
            // Only for a focused field and an action that still has a shortcut, so after
            // ApplyMulti the fields keep their own keys.
            if (field && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
        break;
    }
    case QEvent::FocusOut:
        // Focus lost to the candidate menu is skipped; normalising then would change the text
        // before a candidate is chosen.
        if (field && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            Normalise(field);
        break;
    default: break;
    }
    return TFormDialogOkCancel::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The view's edit-tags step

void EditTagsWithDialog(TStringPlayList &view)
{
    // Edits the current line, or all selected lines when more than one is selected in a list
    // allowing that.
    TPlayList &list = *view.Playlist();
    const QList<int> selected = view.SelectedLines();
    // With several lines the first selected one is the current line; an out-of-range line ends the
    // step silently.
    const bool multi = view.ListBox()->selectionMode() != QAbstractItemView::SingleSelection && selected.size() > 1;
    const int current = multi ? selected.first() : view.CurrentLine();
    if (current < 0 || current >= list.Count())
        return;
    const TagEditValues start = TagEdit::Collect(list, current, selected, multi);

    TFormDialogEditMp3 dialog(view.window());
    dialog.SetEditorMode(view.EditorMode);
    dialog.SetTitle(start.Title);
    dialog.SetArtist(start.Artist);
    dialog.SetAlbum(start.Album);
    dialog.SetYear(start.Year);
    dialog.SetGenre(start.Genre);
    dialog.SetRating(start.Rating);
    dialog.SetSituation(start.Situation);
    dialog.SetDuration(start.Duration);
    dialog.SetBitRate(start.BitRate);
    dialog.SetSampleRate(start.SampleRateKHz);
    dialog.SetStreamText(start.StreamText);
    dialog.SetPath(start.Path);
    dialog.SetFileName(start.FileName);
    dialog.SetMulti(multi);
    // Clears the changes the multi setting and the fills may have caused, so OK starts disabled.
    dialog.SetModified(false);
    // A cancel or an unchanged dialog writes nothing and keeps the last tag sources.
    if (dialog.exec() != QDialog::Accepted || !dialog.Modified())
        return;
    view.LastTagSources = dialog.SourceValues();

    // Starting from the collected values carries the fields the dialog does not edit back
    // unchanged.
    TagEditValues result = start;
    result.Title = dialog.Title();
    result.Artist = dialog.Artist();
    result.Album = dialog.Album();
    result.Year = dialog.Year();
    result.Genre = dialog.Genre();
    result.Rating = dialog.Rating();
    result.Situation = dialog.Situation();

    TMessageWnd &wait = MessageWnd();
    QWidget *owner = view.window();
    TagEdit::Result outcome;
    if (!multi) {
        wait.Show(owner,
            HasSettings() ? Settings().FormatText(QStringLiteral("MSG_UpdateTagChange"), start.Title)
                          : QStringLiteral("MSG_UpdateTagChange"));
        // Lets the wait window paint before Apply blocks the thread.
        QCoreApplication::processEvents();
        outcome = TagEdit::Apply(list, current, selected, false, result);
    } else {
        wait.ShowGauge = true;
        wait.ShowCancel = true;
        // The gauge runs up to the list's length, and each position Apply reports is shown as
        // given.
        wait.SetMax(list.Count());
        wait.Show(owner, LanguageText("MSG_UpdateTagChanges"));
        outcome = TagEdit::Apply(list, current, selected, true, result, [&wait](int position, int) {
            wait.SetPosition(position);
            QCoreApplication::processEvents();
            // Events are processed for each step so the cancel button works; the callback returns
            // false once a cancel is confirmed.
            return !wait.Cancelled();
        });
    }
    wait.Hide();

    view.ListBox()->viewport()->update();
    // The same lines are selected again, the playlist's current entry is restored and the list
    // gets the focus back.
    view.SelectLines(multi ? selected : QList<int> {current});
    list.SelectEntry(current);
    view.ListBox()->setFocus();
    // Failed files are named one per line; without settings the message key itself heads the list.
    if (!outcome.failed.isEmpty()) {
        const QString names = outcome.failed.join(QLatin1Char('\n'));
        MsgError(HasSettings() ? Settings().FormatText(QStringLiteral("MSG_UpdateTagFailed"), names)
                               : QStringLiteral("MSG_UpdateTagFailed\n") + names);
    }
}

} // namespace wc
