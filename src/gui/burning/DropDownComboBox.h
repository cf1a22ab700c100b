#pragma once

#include <QComboBox>

#include <functional>

namespace wc {

// A drop-down list that tells its owner just before the list opens (by
// mouse or keyboard), so lines that are costly to find can be added then.
// User-interface thread only.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownComboBox(QWidget *parent = nullptr);

    // Runs before every opening; lines it adds are shown in the list.
    std::function<void()> OnDropDown;

    void showPopup() override;
};

} // namespace wc
