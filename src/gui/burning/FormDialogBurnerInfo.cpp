/*
 * Builds the read-only dialog that shows what one writer can do. The constructor lays out one
 * check box per capability in a two-column grid. SetDevice ticks each box from the matching bit of
 * a capability mask and fills the caption's two "%s" marks with the trimmed vendor and product.
 * RefreshTexts keeps the raw caption pattern apart from the filled caption, so a second SetDevice
 * call rebuilds the caption from the pattern and not from the names of the first call.
 */
#include "gui/burning/FormDialogBurnerInfo.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace wc {

namespace {

// One entry per box, indexed by capability number: the object name the box is found by, and its
// caption.
struct CapabilityText {
    const char *name;
    const char *caption;
};

// In capability order; the texts of all but the last two are the same in
// every language.
constexpr CapabilityText kCapabilities[BurnerCapabilityCount] = {
    {"CheckBoxReadCDR", "Read CD-R"},
    {"CheckBoxReadCDRW", "Read CD-RW"},
    {"CheckBoxReadDVD", "Read DVD"},
    {"CheckBoxReadDVDR", "Read DVD-R"},
    {"CheckBoxReadDVDRW", "Read DVD-RW"},
    {"CheckBoxReadDVDRAM", "Read DVD-RAM"},
    {"CheckBoxReadDVDPlusR", "Read DVD+R"},
    {"CheckBoxReadDVDPlusRW", "Read DVD+RW"},
    {"CheckBoxWriteCDR", "Write CD-R"},
    {"CheckBoxWriteCDRW", "Write CD-RW"},
    {"CheckBoxWriteDVDR", "Write DVD-R"},
    {"CheckBoxWriteDVDRW", "Write DVD-RW"},
    {"CheckBoxWriteDVDRAM", "Write DVD-RAM"},
    {"CheckBoxWriteDVDPlusR", "Write DVD+R"},
    {"CheckBoxWriteDVDPlusRW", "Write DVD+RW"},
    {"CheckBoxWriteTest", "Schreiben simulieren"},
    {"CheckBoxBurnProof", "Buffer Überlauf-Schutz"},
};

// Where each box stands: the read column, the write column (whose third
// row stays empty: no writer writes plain DVD), and the row below the line.
QPoint Place(int capability)
{
    // Returns (column, row), with x as the column and y as the row, as the grid call below reads
    // them; row 8 holds the line and row 9 the two boxes below it.
    const auto c = BurnerCapability(capability);
    if (c == BurnerCapability::WriteTest)
        return {0, 9};
    if (c == BurnerCapability::UnderrunProtection)
        return {1, 9};
    // A read capability goes in column 0 on the row of its own number, which assumes the read
    // capabilities are numbered from 0 in table order.
    if (capability <= int(BurnerCapability::ReadDvdPlusRw))
        return {0, capability};
    // The first two write capabilities take rows 0 and 1; each later one moves down a row so that
    // row 2 stays empty. The last write entry in the table, six after WriteCdR, lands on row 7.
    const int writeRow = capability - int(BurnerCapability::WriteCdR);
    return {1, writeRow < 2 ? writeRow : writeRow + 1};
}

} // namespace

// Until SetDevice runs, the caption shows the raw pattern with its "%s" marks.
TFormDialogBurnerInfo::TFormDialogBurnerInfo(QWidget *parent)
    : TFormDialogOkCancel(parent, QStringLiteral("FormDialogBurnerInfo"))
    , m_captionPattern(QStringLiteral("Information zu [%s - %s]"))
{
    setWindowTitle(m_captionPattern);
    BuildControls();
    resize(420, 300);
    FinishCreate();
}

void TFormDialogBurnerInfo::BuildControls()
{
    auto *grid = new QGridLayout(ClientPanel());
    for (int i = 0; i < BurnerCapabilityCount; ++i) {
        auto *box = new QCheckBox(QString::fromUtf8(kCapabilities[i].caption), ClientPanel());
        box->setObjectName(QString::fromLatin1(kCapabilities[i].name));
        // Shown, not offered: the member cannot change what the drive can.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Mouse transparency alone would still let Tab reach a box and Space toggle it; without
        // focus it cannot. setChecked from code still works.
        box->setFocusPolicy(Qt::NoFocus);
        m_boxes[size_t(i)] = box;
        const QPoint place = Place(i);
        grid->addWidget(box, place.y(), place.x());
    }
    auto *line = new QFrame(ClientPanel());
    line->setObjectName(QStringLiteral("BevelLine"));
    line->setFrameShape(QFrame::HLine);
    // The line spans both columns on row 8, between the read rows 0 to 7 and the row-9 boxes.
    grid->addWidget(line, 8, 0, 1, 2);
    // Only OK is left to leave the dialog, and it starts with the focus.
    ButtonHelp()->hide();
    ButtonBack()->hide();
    ButtonOk()->setFocus();
}

void TFormDialogBurnerInfo::SetDevice(const QString &vendor, const QString &product, unsigned capabilities)
{
    m_vendor = vendor.trimmed();
    m_product = product.trimmed();
    for (int i = 0; i < BurnerCapabilityCount; ++i)
        m_boxes[size_t(i)]->setChecked((capabilities >> unsigned(i)) & 1u);
    RefreshTexts();
}

void TFormDialogBurnerInfo::RefreshTexts()
{
    // A title still holding "%s" becomes the new pattern, so a language change that resets the
    // title is picked up. A filled title leaves the old pattern in place.
    if (windowTitle().contains(QLatin1String("%s")))
        m_captionPattern = windowTitle();
    QString caption = m_captionPattern;
    // The first "%s" takes the vendor and the next one the product; a pattern with fewer marks
    // drops the leftover values. Example: "Information zu [%s - %s]" with "Vx" and "Px" gives
    // "Information zu [Vx - Px]".
    for (const QString &value : {m_vendor, m_product}) {
        const qsizetype at = caption.indexOf(QLatin1String("%s"));
        if (at >= 0)
            caption.replace(at, 2, value);
    }
    setWindowTitle(caption);
}

} // namespace wc
