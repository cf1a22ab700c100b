/*
 * Shows the program's message and input boxes and keeps the process-wide skin and wait window.
 * Every box goes through showBox or MsgInput, which ask the installed responder instead when one
 * is set. The wait window is a stack of up to MaxDepth slots indexed by m_top. Show raises the
 * index and builds a window from the public settings, then resets them. Hide frees the top slot
 * and steps back down. Wait-window updates always go to the top slot.
 */
#include "gui/base/QSMsg.h"

#include "config/SystemHelpers.h"
#include "config/ZephraSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace wc {

namespace {

// A function-local static, so it is built on first use and an empty std::function means that no
// responder is installed.
MessageBoxResponder &responder()
{
    static MessageBoxResponder instance;
    return instance;
}

TStoredSkin &storedSkin()
{
    static TStoredSkin skin;
    return skin;
}

// Captions of the boxes from the skinned-dialog table, English when missing.
QString skinText(const QString &name, const QString &fallback)
{
    // Both the settings and the skin table may be absent, so either case yields the English
    // fallback.
    if (HasSettings() && Settings().SkinTexts())
        return Settings().SkinTexts()->value(name, fallback);
    return fallback;
}

QString displayText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

int showBox(const QString &kind, QMessageBox::Icon icon, const QString &captionKey, const QString &captionFallback,
    const QString &text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton fallback)
{
    const QString caption = skinText(captionKey, captionFallback);
    // The responder gets the resolved caption and a null value pointer, and its integer is
    // returned as the chosen button unchanged.
    if (responder())
        return responder()({kind, text, caption, nullptr});
    QMessageBox box(icon, caption, displayText(text), buttons, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("DLGQSMessage"));
    const struct {
        QMessageBox::StandardButton button;
        const char *key;
        const char *english;
    } captions[] = {
        {QMessageBox::Yes, "BTN_Yes", "Yes"},
        {QMessageBox::No, "BTN_No", "No"},
        {QMessageBox::Ok, "BTN_OK", "OK"},
        {QMessageBox::Cancel, "BTN_Cancel", "Cancel"},
    };
    for (const auto &c : captions) {
        if (QAbstractButton *button = box.button(c.button))
            button->setText(skinText(QString::fromLatin1(c.key), QString::fromLatin1(c.english)));
    }
    const int result = box.exec();
    // A result of 0 is replaced by the box's fallback button. For the OK-only boxes the fallback
    // is Cancel, so they then return false.
    return result == 0 ? int(fallback) : result;
}

} // namespace

void SetMessageBoxResponder(MessageBoxResponder r) { responder() = std::move(r); }

bool MsgConfirm(const QString &text)
{
    return showBox(QStringLiteral("confirm"), QMessageBox::Question, QStringLiteral("CAP_Confirm"),
               QStringLiteral("Confirmation"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// The same as MsgConfirm; only the kind differs, so a responder can tell the wait window's cancel
// question apart.
bool MsgConfirmCancel(const QString &text)
{
    return showBox(QStringLiteral("confirmcancel"), QMessageBox::Question, QStringLiteral("CAP_Confirm"),
               QStringLiteral("Confirmation"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

int MsgYesNoCancel(const QString &text)
{
    // Returns the button value itself. A 0 result from the box becomes Cancel.
    return showBox(QStringLiteral("yesnocancel"), QMessageBox::Question, QStringLiteral("CAP_Confirm"),
        QStringLiteral("Confirmation"), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Cancel);
}

bool MsgWarning(const QString &text)
{
    return showBox(QStringLiteral("warning"), QMessageBox::Warning, QStringLiteral("CAP_Warning"),
               QStringLiteral("Warning"), text, QMessageBox::Ok, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

bool MsgInfo(const QString &text)
{
    return showBox(QStringLiteral("info"), QMessageBox::Information, QStringLiteral("CAP_Information"),
               QStringLiteral("Information"), text, QMessageBox::Ok, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

bool MsgError(const QString &text)
{
    return showBox(QStringLiteral("error"), QMessageBox::Critical, QStringLiteral("CAP_Error"), QStringLiteral("Error"),
               text, QMessageBox::Ok, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

bool MsgInput(const QString &caption, const QString &prompt, QString &value)
{
    // The responder edits a copy, so value changes only when it answers Ok.
    if (responder()) {
        QString edited = value;
        const bool ok = responder()({QStringLiteral("input"), prompt, caption, &edited}) == QMessageBox::Ok;
        if (ok)
            value = edited;
        return ok;
    }
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("DLGQSInput"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(displayText(prompt));
    dialog.setTextValue(value);
    dialog.setOkButtonText(skinText(QStringLiteral("BTN_OK"), QStringLiteral("OK")));
    dialog.setCancelButtonText(skinText(QStringLiteral("BTN_Cancel"), QStringLiteral("Cancel")));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

const TStoredSkin &QSStoredSkin() { return storedSkin(); }

bool LoadStoredSkin(const QString &fileName)
{
    QFile file(fileName);
    // A missing or unreadable file leaves the stored skin and the current style sheet untouched.
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    storedSkin().fileName = fileName;
    storedSkin().styleSheet = QString::fromUtf8(file.readAll());
    // The style sheet is applied only under a QApplication; under a bare QCoreApplication it is
    // only remembered.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(storedSkin().styleSheet);
    return true;
}

// ---------------------------------------------------------------------------
// Wait window

TMessageWnd::TMessageWnd() { Reset(); }

// Any windows still on the stack are freed. QPointer slots whose window is already gone hold null,
// so deleting them does nothing.
TMessageWnd::~TMessageWnd()
{
    for (Slot &slot : m_slots)
        delete slot.window;
}

QDialog *TMessageWnd::TopWindow() const { return m_top >= 0 ? m_slots[size_t(m_top)].window.data() : nullptr; }

QWidget *TMessageWnd::TopOwner() const { return m_top >= 0 ? m_slots[size_t(m_top)].owner.data() : nullptr; }

bool TMessageWnd::OwnerIsModal(QWidget *owner) { return owner && owner->window()->isModal(); }

void TMessageWnd::Reset()
{
    Caption = QApplication::applicationDisplayName();
    m_text.clear();
    MinValue = 0;
    m_maxValue = 100;
    ShowGauge = false;
    ShowCancel = false;
    m_busy = false;
}

// Expects Show to have raised m_top already, and reads Caption, ShowGauge, ShowCancel, MinValue
// and m_maxValue before Show resets them.
QDialog *TMessageWnd::Build(QWidget *owner)
{
    Slot &slot = m_slots[size_t(m_top)];
    auto *window = new QDialog(owner,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("MessageWnd_%1").arg(m_top));
    window->setWindowTitle(Caption);
    window->setCursor(Qt::WaitCursor);
    window->resize(250, 145);
    // The filter makes a close click ask the cancel question and restores the fixed size on every
    // show.
    window->installEventFilter(this);

    auto *panel = new QFrame(window);
    panel->setObjectName(QStringLiteral("PanelMessage"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);

    const int panelWidth = 250;
    auto *label = new QLabel(panel);
    label->setObjectName(QStringLiteral("LabelMessage"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(17, 20, panelWidth - 2 * 17, 60);
    auto *bevel = new QFrame(panel);
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(17 - 5, 20 - 6, label->width() + 10, 60 + 12);
    // The bevel is made after the label, so lowering it keeps it behind the text.
    bevel->lower();

    auto *gauge = new QProgressBar(panel);
    gauge->setObjectName(QStringLiteral("GaugeProgress"));
    gauge->setRange(MinValue, m_maxValue);
    gauge->setValue(MinValue);
    gauge->setTextVisible(true);
    const int gaugeHeight = 18;
    // The bevel spans y 14 to 85 (bottom() is 14+72-1), so the gauge starts at 96.
    gauge->setGeometry(10, bevel->geometry().bottom() + 1 + 10, panelWidth - 2 * 10, gaugeHeight);

    // Height trace: with a gauge, 145+5=150 and the client height is 128. Without one, 145-23=122
    // and the client height is 100. A cancel button adds 25 to either.
    int height = 145;
    if (ShowGauge) {
        gauge->show();
        height += gaugeHeight - 13;
    } else {
        gauge->hide();
        height -= gaugeHeight + 5;
    }

    QPushButton *cancel = nullptr;
    if (ShowCancel) {
        cancel = new QPushButton(CancelCaption, panel);
        cancel->setObjectName(QStringLiteral("ButtonCancel"));
        cancel->setCursor(Qt::PointingHandCursor);
        height += 25;
        // Places the button 55 pixels above the new height, centred in the 250-pixel panel. For
        // example, 122+25=147 puts it at y 92.
        cancel->setGeometry((panelWidth - 70) / 2, height - 8 - 25 - 22, 70, 25);
        connect(cancel, &QPushButton::clicked, this, &TMessageWnd::AskCancel);
    }

    slot.clientSize = QSize(panelWidth, height - 22);
    window->setFixedSize(slot.clientSize);
    panel->setGeometry(0, 0, slot.clientSize.width(), slot.clientSize.height());
    slot.window = window;
    slot.label = label;
    slot.gauge = gauge;
    slot.cancel = cancel;
    return window;
}

bool TMessageWnd::Show(QWidget *owner, const QString &text)
{
    // With m_top at 4 the stack is full, since 4+1 reaches MaxDepth. The call then returns before
    // touching any state.
    if (m_top + 1 >= MaxDepth)
        return false; // never write past the stack
    m_cancelled = false;
    ++m_top;
    QDialog *window = Build(owner);
    Slot &slot = m_slots[size_t(m_top)];
    slot.owner = owner;
    slot.label->setText(text);
    // Reset runs after Build, so the settings just used are cleared for the next Show.
    Reset();
    emit textShown(text);

    if (owner) {
        // Only the first window, or one over an owner in a modal window, disables its owner. Hide
        // re-enables the owner under the same condition.
        if (m_top == 0 || OwnerIsModal(owner))
            owner->setEnabled(false);
        const QRect area = owner->window()->frameGeometry();
        window->move(
            area.left() + (area.width() - window->width()) / 2, area.top() + (area.height() - window->height()) / 2);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->setEnabled(true); // stays usable although its owner is disabled
    window->show();
    window->repaint();
    return true;
}

void TMessageWnd::Hide()
{
    if (m_top < 0)
        return;
    QApplication::restoreOverrideCursor();
    Slot &slot = m_slots[size_t(m_top)];
    if (QWidget *owner = slot.owner.data()) {
        if (m_top == 0 || OwnerIsModal(owner))
            owner->setEnabled(true);
    }
    slot.owner = nullptr;
    delete slot.window.data();
    slot = Slot {};
    --m_top;
    if (m_top >= 0) {
        // The window below is shown again only when its owner's window is the active one.
        Slot &below = m_slots[size_t(m_top)];
        if (below.window && below.owner && below.owner->window() == QApplication::activeWindow())
            below.window->show();
    }
    Reset();
}

void TMessageWnd::SetMax(int value)
{
    // The value is stored even with no window shown, which is how a SetMax before Show sizes the
    // next gauge. For example, 0 becomes 1.
    m_maxValue = value <= 0 ? 1 : value;
    if (QDialog *window = TopWindow(); window && m_slots[size_t(m_top)].gauge)
        m_slots[size_t(m_top)].gauge->setMaximum(m_maxValue);
}

void TMessageWnd::SetPosition(int value)
{
    QDialog *window = TopWindow();
    // Updates are dropped while the cancel question is open. processEvents lets the window repaint
    // and the cancel button react between the caller's work steps.
    if (!window || m_busy)
        return;
    window->raise();
    m_slots[size_t(m_top)].gauge->setValue(value);
    emit positionShown(value);
    QCoreApplication::processEvents();
}

int TMessageWnd::GetPosition(int fallback) const
{
    return TopWindow() ? m_slots[size_t(m_top)].gauge->value() : fallback;
}

void TMessageWnd::SetText(const QString &text)
{
    // The text is kept even with no window, so GetText still returns it.
    m_text = text;
    QDialog *window = TopWindow();
    if (!window || m_busy)
        return;
    window->raise();
    m_slots[size_t(m_top)].label->setText(text);
    window->repaint();
    emit textShown(text);
    QCoreApplication::processEvents();
}

QString TMessageWnd::GetText() const { return TopWindow() ? m_slots[size_t(m_top)].label->text() : m_text; }

void TMessageWnd::SetVisible(bool visible)
{
    if (QDialog *window = TopWindow()) {
        window->setVisible(visible);
        window->repaint();
    }
}

void TMessageWnd::AskCancel()
{
    // Busy is true for as long as the modal question is up, which makes SetPosition and SetText
    // skip their updates.
    m_busy = true;
    m_cancelled = MsgConfirmCancel(CancelPrompt);
    m_busy = false;
}

bool TMessageWnd::eventFilter(QObject *watched, QEvent *event)
{
    // Closing with the window's own button follows the current ShowCancel
    // setting, not the window's: normally the window only ends through Hide.
    if (event->type() == QEvent::Close) {
        // A confirmed cancel lets the close go ahead; otherwise the close is ignored and
        // swallowed.
        if (ShowCancel) {
            AskCancel();
            if (m_cancelled)
                return false;
        }
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::Show) {
        // Only the slot owning the watched window has its fixed client size re-applied.
        for (const Slot &slot : m_slots) {
            if (slot.window == watched)
                slot.window->setFixedSize(slot.clientSize);
        }
    }
    return QObject::eventFilter(watched, event);
}

// One instance per process, built on first use.
TMessageWnd &MessageWnd()
{
    static TMessageWnd instance;
    return instance;
}

} // namespace wc
