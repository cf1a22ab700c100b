#pragma once

#include "gui/base/QSMsg.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace wc::test {

// Presses the wait window's cancel button (its question is answered by the
// test) once pressWhen() holds while a long step runs; looks every
// `intervalMs` in any event loop, the dialogs' own waits among them, until
// the object goes.
class CancelWhen {
public:
    explicit CancelWhen(std::function<bool()> pressWhen, int intervalMs = 5)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, pressWhen] {
            QDialog *wait = MessageWnd().TopWindow();
            auto *cancel = wait ? wait->findChild<QPushButton *>(QStringLiteral("ButtonCancel")) : nullptr;
            if (cancel && cancel->isVisible() && !m_pressed && pressWhen()) {
                m_pressed = true;
                cancel->click();
            }
        });
        m_timer.start(intervalMs);
    }
    bool Pressed() const { return m_pressed; }

private:
    QTimer m_timer;
    bool m_pressed = false;
};

} // namespace wc::test
