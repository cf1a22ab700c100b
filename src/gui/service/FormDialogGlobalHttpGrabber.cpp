/*
 * Owns a DownloadFinder and connects its view callbacks to this dialog and to the program-wide
 * message and wait windows. The protocol memo gets the finder's existing log when built, then each
 * new line through OnLogLine. WireView runs in the constructor, so every callback is in place
 * before any search. When the finder reports Finished, the dialog is accepted.
 */
#include "gui/service/FormDialogGlobalHttpGrabber.h"

#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"
#include "gui/base/QSMsg.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <limits>

namespace wc {

namespace {

// Clamps a 64-bit count to the int range the wait window takes: 5,000,000,000 gives 2147483647,
// and -1 gives 0.
int Clamped(qint64 value) { return int(qBound<qint64>(0, value, qint64(std::numeric_limits<int>::max()))); }

} // namespace

TFormDialogGlobalHttpGrabber::TFormDialogGlobalHttpGrabber(
    QWidget *parent, DownloadFinderPlace place, const QString &objectName)
    : TFormDialogOkCancel(parent, objectName)
    , m_finder(std::make_unique<DownloadFinder>(std::move(place)))
    , m_protocol(new QPlainTextEdit(ClientPanel()))
{
    m_protocol->setObjectName(QStringLiteral("MemoProtocol"));
    m_protocol->setReadOnly(true);
    // The memo is visible only when the server base does not contain "http" in any case.
    m_protocol->setVisible(!ServerBase().contains(QStringLiteral("http"), Qt::CaseInsensitive));
    m_protocol->setPlainText(m_finder->Log.join(QLatin1Char('\n')));
    m_finder->OnLogLine = [this](const QString &line) { m_protocol->appendPlainText(line); };
    WireView();
}

TFormDialogGlobalHttpGrabber::~TFormDialogGlobalHttpGrabber() = default;

void TFormDialogGlobalHttpGrabber::WireView()
{
    DownloadFinderView &view = m_finder->View;
    view.Text = [](const QString &key) { return Settings().Text(key); };
    // Fired after construction, this reaches a subclass's ShowResults override.
    view.ResultsChanged = [this] { ShowResults(); };
    view.Confirm = [](const QString &text) { return MsgConfirm(text); };
    view.ShowError = [](const QString &text) { MsgError(text); };
    view.ShowInfo = [](const QString &text) { MsgInfo(text); };
    // One flag controls both the gauge and the cancel button of the wait window.
    view.WaitShow = [this](const QString &text, bool gauge) {
        MessageWnd().ShowGauge = gauge;
        MessageWnd().ShowCancel = gauge;
        MessageWnd().Show(this, text);
    };
    view.WaitSetMax = [](qint64 maximum) { MessageWnd().SetMax(Clamped(maximum)); };
    view.WaitSetPosition = [](qint64 position) { MessageWnd().SetPosition(Clamped(position)); };
    view.WaitCancelled = [] { return MessageWnd().Cancelled(); };
    view.WaitHide = [] { MessageWnd().Hide(); };
    view.OpenInBrowser = [](const QString &url) { OpenUrl(url); };
    view.TerminateApplication = [] { QApplication::quit(); };
    view.MinimiseApplication = [this] {
        // The program window is the parent's top-level window; with no parent nothing is
        // minimised.
        if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr)
            main->showMinimized();
    };
    view.RestoreApplication = [this] {
        if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr)
            main->showNormal();
        // Handles pending events, such as the restore, before the callback returns.
        QApplication::processEvents();
    };
    view.WindowHandle = [this] {
        // Falls back to this dialog's own window when there is no parent; the native id is passed
        // as a decimal string.
        QWidget *main = parentWidget() ? parentWidget()->window() : window();
        return QString::number(quint64(main->winId()));
    };
    view.Finished = [this] { accept(); };
}

} // namespace wc
