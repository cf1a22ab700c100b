/*
 * Builds the drive picker: a list view over the drive model, a caption for it, and a label below
 * with the selected drive's size and free space. Each time the window is shown the model is read
 * again and its first row is selected. Selection changes and model resets both go through
 * UpdateState, which enables OK only while exactly one row is selected and fills or clears the
 * size label. Return or Enter in the list and a double click accept only while OK is enabled, so
 * with no drive only Cancel leaves. SelectedDrive asks the model for the mount point of the
 * selected row.
 */
#include "gui/export/FormDialogSelectUSB.h"

#include "export/RemovableDriveModel.h"
#include "gui/base/LanguageTexts.h"
#include "gui/base/Mnemonics.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace wc {

namespace {

// Binary megabytes: 1,572,864 bytes give 1.5.
double Megabytes(qint64 bytes) { return double(bytes) / 1024.0 / 1024.0; }

} // namespace

TFormDialogSelectUSB::TFormDialogSelectUSB(QWidget *parent)
    : TFormDialogOkCancel(parent, QStringLiteral("FormDialogSelectUSB"))
    , m_drives(new RemovableDriveModel(this))
    , m_list(new QListView(ClientPanel()))
    , m_caption(new QLabel(QStringLiteral("verfügbare Geräte"), ClientPanel()))
    , m_size(new QLabel(ClientPanel()))
{
    setWindowTitle(QStringLiteral("Bitte USB-Gerät auswählen"));
    m_list->setObjectName(QStringLiteral("ListBoxDevices"));
    m_list->setModel(m_drives);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_caption->setObjectName(QStringLiteral("LabelDevices"));
    m_caption->setBuddy(m_list);
    m_size->setObjectName(QStringLiteral("LabelDriveSize"));
    auto *layout = new QVBoxLayout(ClientPanel());
    layout->addWidget(m_caption);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_size);

    ButtonOk()->setObjectName(QStringLiteral("BitBtnOk"));
    ButtonOk()->setText(QStringLiteral("OK"));
    ButtonBack()->setObjectName(QStringLiteral("BitBtnCancel"));
    ButtonBack()->setText(QStringLiteral("Abbruch"));
    ButtonHelp()->hide();
    connect(m_list, &QListView::doubleClicked, this, [this] {
        if (ButtonOk()->isEnabled())
            accept();
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFormDialogSelectUSB::UpdateState);
    connect(m_drives, &QAbstractItemModel::modelReset, this, &TFormDialogSelectUSB::UpdateState);
    resize(412 + 100, 273);
    FinishCreate();
    // Run once here so OK starts disabled and the size label empty before any drive has been read.
    UpdateState();
}

void TFormDialogSelectUSB::Refresh()
{
    m_drives->Refresh();
    // A negative FirstRow means no drive; nothing is selected then, and UpdateState disables OK.
    if (const int first = m_drives->FirstRow(); first >= 0)
        m_list->setCurrentIndex(m_drives->index(first));
    UpdateState();
}

int TFormDialogSelectUSB::SelectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    // Anything but exactly one selected row counts as none and gives -1, which SelectedDrive hands
    // on to the model.
    return rows.size() == 1 ? rows.first().row() : -1;
}

QString TFormDialogSelectUSB::SelectedDrive() const { return m_drives->SelectedDrive(SelectedRow()); }

void TFormDialogSelectUSB::UpdateState()
{
    const int row = SelectedRow();
    ButtonOk()->setEnabled(row >= 0);
    if (row < 0) {
        m_size->clear();
        return;
    }
    // The view shows the model directly, so a view row is also an index into Drives().
    const RemovableDrive &drive = m_drives->Drives().at(row);
    m_size->setText(LanguageFormat("TXT_DeviceSizeMB", drive.mountPoint, Megabytes(drive.bytesTotal))
        + QStringLiteral(" / ") + LanguageFormat("TXT_DriveFreeMB", Megabytes(drive.bytesFree)));
}

void TFormDialogSelectUSB::showEvent(QShowEvent *event)
{
    TFormDialogOkCancel::showEvent(event);
    // Reading the drives on every show keeps the list current when a drive was plugged in or
    // removed while the picker was hidden.
    Refresh();
    m_list->setFocus();
}

bool TFormDialogSelectUSB::eventFilter(QObject *watched, QEvent *event)
{
    // Return in the list takes the drive, as a double click does. (The base
    // form watches every event of the application.)
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ButtonOk()->isEnabled()) {
            accept();
            return true;
        }
    }
    return TFormDialogOkCancel::eventFilter(watched, event);
}

void TFormDialogSelectUSB::RefreshTexts()
{
    // Rebuilds the size label in the current language before AssignMnemonics sets the access keys
    // anew.
    UpdateState();
    AssignMnemonics(this);
}

} // namespace wc
