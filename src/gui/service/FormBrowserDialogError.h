#pragma once

#include "gui/base/FormFPDialogMain.h"

#include <QStringList>
#include <QUrl>

#include <array>

namespace wc {

class TBrowserView;

// A small modal window showing one page: a browser filling the window, no
// scripts, no scroll bars, no drops, no border buttons.
class TFormBrowserDialogGlobal : public TFormFPDialogMain {
    Q_OBJECT
public:
    explicit TFormBrowserDialogGlobal(QWidget *parent = nullptr, const QString &objectName = QString());
    void Navigate(const QUrl &url);
    void SetClientWidth(int width);
    void SetClientHeight(int height);
    TBrowserView *Browser() const { return m_browser; }

protected:
    TBrowserView *m_browser;
};

// The service page dialog (offline page, sign-in failure page). Up to five
// close triggers: a navigation or new window whose address, in capitals,
// contains one of them is cancelled and closes the dialog with OK; the
// pages close it with a link to "#".
class TFormBrowserDialogError : public TFormBrowserDialogGlobal {
    Q_OBJECT
public:
    static constexpr int TriggerCount = 5;

    explicit TFormBrowserDialogError(QWidget *parent = nullptr);
    // Slots 1..5; others are ignored. Stored in capitals.
    void SetTrigger(int slot, const QString &text);
    QString Trigger(int slot) const;
    // The trigger that closed the dialog, 0 when none did.
    int FiredTrigger() const { return m_fired; }
    // Checks an address against the triggers (and closes on a match);
    // false when the navigation must not go on.
    bool AllowNavigation(const QUrl &url);

private:
    std::array<QString, TriggerCount> m_triggers;
    int m_fired = 0;
};

} // namespace wc
