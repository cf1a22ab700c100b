#pragma once

#include "gui/base/FormFPDialogMain.h"

#include <QTimer>

class QLabel;

namespace wc {

// The notice the main window shows at the program's first start: the sound
// card is being looked for. It looks for nothing itself; it closes itself
// with OK on the fourth tick of its one-second timer, whatever happens
// meanwhile. User-interface thread only.
class TFormDialogDevice : public TFormFPDialogMain {
    Q_OBJECT
public:
    static constexpr int TickMs = 1000;
    static constexpr int ClosingTick = 4;

    explicit TFormDialogDevice(QWidget *parent = nullptr);

    QTimer &Timer() { return m_timer; }
    int Ticks() const { return m_ticks; }

protected:
    // Escape and the window manager's close leave it open: it ends by its
    // timer only.
    void reject() override { }

private:
    void TimerTimer();

    QTimer m_timer;
    int m_ticks = 0;
    QLabel *m_label;
};

} // namespace wc
