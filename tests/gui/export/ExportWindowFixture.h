#pragma once

#include "export/ExportFixture.h"
#include "gui/base/AppFixture.h"
#include "gui/base/QSMsg.h"
#include "library/PlayList.h"
#include "support/Wait.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace wc::test {

// Export windows over a library of small songs and a folder standing in for
// the player or the export target; message boxes are answered by the test.
class ExportWindowTest : public AppTest, protected ExportFixture {
protected:
    // Songs "Artist - Title" in the library, in a list of that order.
    void Songs(TPlayList &list, const QStringList &names, double seconds = 60)
    {
        QStringList paths;
        for (const QString &name : names)
            paths << Song(name, seconds);
        Fill(list, paths);
    }
    QString Msg(const char *key) const { return HasSettings() ? Settings().Text(QString::fromLatin1(key)) : key; }
    template<typename... Args> QString Format(const char *key, const Args &...arguments) const
    {
        return Settings().FormatText(QString::fromLatin1(key), arguments...);
    }

    // Presses the wait window's cancel button (the question is answered
    // yes) once pressWhen() holds while a long step runs; stops with the
    // object.
    class CancelWhen {
    public:
        explicit CancelWhen(std::function<bool()> pressWhen)
        {
            QObject::connect(&m_timer, &QTimer::timeout, [this, pressWhen] {
                QDialog *wait = MessageWnd().TopWindow();
                auto *cancel = wait ? wait->findChild<QPushButton *>(QStringLiteral("ButtonCancel")) : nullptr;
                if (cancel && !m_pressed && pressWhen()) {
                    m_pressed = true;
                    cancel->click();
                }
            });
            m_timer.start(0);
        }
        bool Pressed() const { return m_pressed; }

    private:
        QTimer m_timer;
        bool m_pressed = false;
    };
};

} // namespace wc::test
