#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;

// The program's message boxes, input box and wait window. Every text passed
// in is already resolved (see TGlobalSettings::Text); only the button and
// window captions of the boxes come from the skinned-dialog table
// (SkinningDialogs.xml: BTN_Yes, BTN_No, BTN_OK, BTN_Cancel, CAP_Confirm,
// CAP_Information, CAP_Warning, CAP_Error, CAP_Input), falling back to English.
// User-interface thread only.
namespace wc {

// Modal boxes; each builds a fresh box parented to the active window, shows it
// and frees it. Line breaks may be "\r\n" or "\n".
bool MsgConfirm(const QString &text);       // Yes/No, true on Yes
bool MsgConfirmCancel(const QString &text); // same, for the wait window's cancel question
int MsgYesNoCancel(const QString &text);    // QMessageBox::Yes, No or Cancel
bool MsgWarning(const QString &text);       // OK; true when closed with OK
bool MsgInfo(const QString &text);
bool MsgError(const QString &text);
// True when confirmed; value then holds the edited text.
bool MsgInput(const QString &caption, const QString &prompt, QString &value);

// Tests and scripted runs answer boxes without showing them: while a responder
// is set, every box asks it instead. kind is "confirm", "confirmcancel",
// "yesnocancel", "warning", "info", "error" or "input"; the result is the
// QMessageBox::StandardButton chosen (for input: Ok or Cancel, and value may
// be changed).
struct MessageBoxRequest {
    QString kind;
    QString text;
    QString caption;
    QString *value = nullptr;
};
using MessageBoxResponder = std::function<int(const MessageBoxRequest &)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

// The skin: a Qt style sheet file. Loading it (only when the file exists)
// remembers its name and applies it to the whole application.
struct TStoredSkin {
    QString fileName;
    QString styleSheet;
};
const TStoredSkin &QSStoredSkin();
bool LoadStoredSkin(const QString &fileName);

// The wait window: a small window with a message line, an optional progress
// gauge and an optional cancel button, shown over its owner while long work
// runs. Callers set Caption, ShowGauge, ShowCancel and the maximum, then call
// Show; after each Show the settings are back at their reset values, so every
// Show needs its own settings. Up to 5 windows nest; a sixth Show is refused
// (returns false) and changes nothing.
class TMessageWnd : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxDepth = 5;

    TMessageWnd();
    ~TMessageWnd() override;

    // Settings for the next window (reset after each Show).
    QString Caption;         // reset: the application's title
    int MinValue = 0;        // reset 0
    bool ShowGauge = false;  // reset false
    bool ShowCancel = false; // reset false
    const QString CancelPrompt = QStringLiteral("Möchten Sie abbrechen ?");
    const QString CancelCaption = QStringLiteral("Abbrechen");

    int MaxValue() const { return m_maxValue; }
    bool Cancelled() const { return m_cancelled; }
    bool Busy() const { return m_busy; }
    int Depth() const { return m_top + 1; } // windows on the stack
    QDialog *TopWindow() const;             // null when none is shown
    QWidget *TopOwner() const;

    bool Show(QWidget *owner, const QString &text);
    void Hide();
    void SetMax(int value); // values <= 0 become 1
    void SetPosition(int value);
    int GetPosition(int fallback) const;
    void SetText(const QString &text);
    QString GetText() const;
    void SetVisible(bool visible);

    // The cancel button's action: asks the cancel question (Busy meanwhile)
    // and stores the answer in Cancelled.
    void AskCancel();

signals:
    // A message line the member was shown, however briefly it stood.
    void textShown(const QString &text);
    // A gauge position the member was shown.
    void positionShown(int value);

private:
    struct Slot {
        QPointer<QDialog> window;
        QPointer<QWidget> owner;
        QLabel *label = nullptr;
        QProgressBar *gauge = nullptr;
        QPushButton *cancel = nullptr;
        QSize clientSize;
    };
    bool eventFilter(QObject *watched, QEvent *event) override;
    QDialog *Build(QWidget *owner);
    void Reset();
    static bool OwnerIsModal(QWidget *owner);

    QString m_text;
    int m_maxValue = 100;
    bool m_cancelled = false;
    bool m_busy = false;
    std::array<Slot, MaxDepth> m_slots {};
    int m_top = -1;
};

// The one wait window of the process.
TMessageWnd &MessageWnd();

} // namespace wc
