/*
 * Two dialogs built around a browser view. The base fills a margin-free window with the browser,
 * has a title bar but no border buttons, and shows a plain page without drops. The error dialog
 * adds a navigation filter that matches each upper-cased address against up to five upper-cased
 * triggers and, on a hit, cancels the navigation and accepts the dialog.
 */
#include "gui/service/FormBrowserDialogError.h"

#include "config/ZephraSettings.h"
#include "gui/browser/BrowserView.h"

#include <QVBoxLayout>

namespace wc {

// An empty object name falls back to the base dialog's own name.
TFormBrowserDialogGlobal::TFormBrowserDialogGlobal(QWidget *parent, const QString &objectName)
    : TFormFPDialogMain(parent, objectName.isEmpty() ? QStringLiteral("FormBrowserDialogGlobal") : objectName)
    , m_browser(CreateBrowser(this))
{
    setWindowTitle(Settings().AppName());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->SetPlainPage();
    m_browser->setAcceptDrops(false);
}

void TFormBrowserDialogGlobal::Navigate(const QUrl &url) { m_browser->Navigate(url); }
void TFormBrowserDialogGlobal::SetClientWidth(int width) { resize(width, height()); }
void TFormBrowserDialogGlobal::SetClientHeight(int height) { resize(width(), height); }

TFormBrowserDialogError::TFormBrowserDialogError(QWidget *parent)
    : TFormBrowserDialogGlobal(parent, QStringLiteral("FormBrowserDialogError"))
{
    m_browser->NavigationFilter = [this](const QUrl &url) { return AllowNavigation(url); };
    FinishCreate();
}

void TFormBrowserDialogError::SetTrigger(int slot, const QString &text)
{
    // Slot 1 maps to index 0; slots outside 1..5 are dropped silently.
    if (slot < 1 || slot > TriggerCount)
        return;
    m_triggers[size_t(slot - 1)] = text.toUpper();
}

QString TFormBrowserDialogError::Trigger(int slot) const
{
    return slot >= 1 && slot <= TriggerCount ? m_triggers[size_t(slot - 1)] : QString();
}

bool TFormBrowserDialogError::AllowNavigation(const QUrl &url)
{
    // Both sides are upper-case, so matching ignores case; an empty address always passes.
    const QString address = url.toString().toUpper();
    if (address.isEmpty())
        return true;
    // Lowest slot wins: with "#" in slot 2 and "CLOSE" in slot 3, an address ending "/close#" sets
    // m_fired to 2. Empty triggers never match.
    for (int slot = 1; slot <= TriggerCount; ++slot) {
        const QString &trigger = m_triggers[size_t(slot - 1)];
        if (!trigger.isEmpty() && address.contains(trigger)) {
            m_fired = slot;
            // Closing from inside the browser's navigation callback would
            // tear the browser down under it.
            QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
            return false;
        }
    }
    return true;
}

} // namespace wc
