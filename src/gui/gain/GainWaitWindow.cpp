#include "gui/gain/GainWaitWindow.h"

#include "config/MessageTable.h"
#include "config/ZephraSettings.h"
#include "gui/base/QSMsg.h"

namespace wc {

namespace {

QString KeyText(const QString &key) { return HasSettings() ? Settings().Text(key) : key; }

// The song count is the second key's text, "Titel %d von %d", after the
// song's title; its first argument counts from 1.
constexpr int SongNumberArgument = 1;

} // namespace

GainWaitWindow::GainWaitWindow(QWidget *owner, const QString &caption, const QString &text)
{
    TMessageWnd &wait = MessageWnd();
    wait.Caption = caption;
    wait.ShowGauge = true;
    wait.ShowCancel = true;
    // A sixth nested window is refused; the run then goes on without one.
    m_shown = wait.Show(owner, text);
    if (m_shown)
        wait.SetMax(100);
    m_maximum = 100;
    m_progress.OnText = [this](const QStringList &keys, const QVariantList &arguments) {
        if (keys.size() > 1 && arguments.size() > SongNumberArgument && OnSong)
            OnSong(arguments[SongNumberArgument].toInt() - 1);
        // A label breaks the line at the line feed; the carriage return
        // after it would show as a stray mark.
        if (m_shown)
            MessageWnd().SetText(TextOf(keys, arguments).remove(QLatin1Char('\r')));
    };
    m_progress.OnGauge = [this](int position, int maximum) {
        if (!m_shown)
            return;
        if (maximum != m_maximum) {
            m_maximum = maximum;
            MessageWnd().SetMax(maximum);
        }
        MessageWnd().SetPosition(position);
    };
    m_progress.Cancelled = [this] { return Cancelled(); };
}

GainWaitWindow::~GainWaitWindow()
{
    if (m_shown)
        MessageWnd().Hide();
}

bool GainWaitWindow::Cancelled() const { return m_shown && MessageWnd().Cancelled(); }

QString GainWaitWindow::TextOf(const QStringList &keys, const QVariantList &arguments)
{
    QStringList texts;
    for (const QString &key : keys)
        texts.append(KeyText(key));
    return FormatMessage(texts.join(QStringLiteral("\n\r")), arguments);
}

} // namespace wc
