/*
 * Runs OnDropDown before the base class opens its list, so lines added there already show.
 */
#include "gui/burning/DropDownComboBox.h"

namespace wc {

DropDownComboBox::DropDownComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void DropDownComboBox::showPopup()
{
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

} // namespace wc
