#pragma once

#include "burning/IBurner.h"
#include "gui/base/FormDialogOkCancel.h"

#include <array>

class QCheckBox;

namespace wc {

// What a writer can do: its vendor and product in the caption and one box
// for each of its seventeen capabilities (reading and writing the kinds of
// disc, simulating a burn, underrun protection), ticked when it has it.
// The member reads them and leaves with OK; the boxes cannot be changed.
// User-interface thread only.
class TFormDialogBurnerInfo : public TFormDialogOkCancel {
    Q_OBJECT
public:
    explicit TFormDialogBurnerInfo(QWidget *parent = nullptr);

    // Fills the caption ("… [vendor - product]") and the boxes.
    void SetDevice(const QString &vendor, const QString &product, unsigned capabilities);
    QCheckBox *CapabilityBox(BurnerCapability capability) const { return m_boxes.at(size_t(capability)); }

protected:
    void RefreshTexts() override;

private:
    void BuildControls();

    std::array<QCheckBox *, BurnerCapabilityCount> m_boxes {};
    QString m_captionPattern;
    QString m_vendor;
    QString m_product;
};

} // namespace wc
