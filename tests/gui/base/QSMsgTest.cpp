// Message boxes, input box and the wait window.
#include "gui/base/QSMsg.h"

#include "gui/base/AppFixture.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <ostream>

// Readable strings in failure messages.
static void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace wc::test {
namespace {

// ---------------------------------------------------------------------------
// Boxes answered by the responder

using QSMsgBoxTest = AppTest;

// Each case sets the fixture's answer, which the responder hands back for the next box; both
// confirm calls must turn it into true only for Yes, so Ok counts as a refusal here just like No
// and Cancel.
TEST_F(QSMsgBoxTest, ConfirmIsTrueOnlyForYes)
{
    const struct {
        int answer;
        bool confirmed;
    } cases[] = {
        {QMessageBox::Yes, true},
        {QMessageBox::No, false},
        {QMessageBox::Cancel, false},
        {QMessageBox::Ok, false},
    };
    for (const auto &c : cases) {
        answer = c.answer;
        EXPECT_EQ(MsgConfirm(QStringLiteral("Weiter?")), c.confirmed) << "answer " << c.answer;
        EXPECT_EQ(MsgConfirmCancel(QStringLiteral("Abbrechen?")), c.confirmed) << "answer " << c.answer;
    }
    // boxes gathers one "kind:text" entry per box over the whole loop, so after four rounds of two
    // calls the first two entries belong to the first round's confirm and confirmcancel.
    EXPECT_EQ(boxes.first(), QStringLiteral("confirm:Weiter?"));
    EXPECT_EQ(boxes.at(1), QStringLiteral("confirmcancel:Abbrechen?"));
}

// MsgYesNoCancel passes the responder's button straight through as its int result, so Yes, No and
// Cancel each come back unchanged.
TEST_F(QSMsgBoxTest, YesNoCancelReturnsTheChosenButton)
{
    for (const int button : {int(QMessageBox::Yes), int(QMessageBox::No), int(QMessageBox::Cancel)}) {
        answer = button;
        EXPECT_EQ(MsgYesNoCancel(QStringLiteral("Speichern?")), button);
    }
    // Three rounds leave exactly three identical records, which shows that one box is shown per
    // call.
    EXPECT_EQ(boxes, QStringList(3, QStringLiteral("yesnocancel:Speichern?")));
}

// The three kinds are held as std::function so that one loop can drive them all; each kind shows
// the same text with Ok, Cancel and Yes, and only Ok may give true.
TEST_F(QSMsgBoxTest, OkBoxesAreTrueOnlyWhenClosedWithOk)
{
    const struct {
        const char *kind;
        std::function<bool(const QString &)> show;
    } boxKinds[] = {
        {"warning", MsgWarning},
        {"info", MsgInfo},
        {"error", MsgError},
    };
    for (const auto &box : boxKinds) {
        // Cleared for each kind so that the comparison at the end sees only this kind's three
        // records, e.g. three times "warning:Text".
        boxes.clear();
        answer = QMessageBox::Ok;
        EXPECT_TRUE(box.show(QStringLiteral("Text"))) << box.kind;
        answer = QMessageBox::Cancel;
        EXPECT_FALSE(box.show(QStringLiteral("Text"))) << box.kind;
        answer = QMessageBox::Yes;
        EXPECT_FALSE(box.show(QStringLiteral("Text"))) << box.kind;
        EXPECT_EQ(boxes, QStringList(3, QString::fromLatin1(box.kind) + QStringLiteral(":Text")));
    }
}

// Replaces the fixture's responder with one that records "kind=caption" and always answers Ok;
// confirm and yesnocancel are expected to share one caption, while the other kinds each have their
// own.
TEST_F(QSMsgBoxTest, CaptionsComeFromTheSkinnedDialogTable)
{
    QStringList captions;
    SetMessageBoxResponder([&captions](const MessageBoxRequest &request) {
        captions << request.kind + QLatin1Char('=') + request.caption;
        return int(QMessageBox::Ok);
    });
    MsgConfirm(QStringLiteral("a"));
    MsgYesNoCancel(QStringLiteral("a"));
    MsgWarning(QStringLiteral("a"));
    MsgInfo(QStringLiteral("a"));
    MsgError(QStringLiteral("a"));
    EXPECT_EQ(captions,
        (QStringList {QStringLiteral("confirm=Bestätigung"), QStringLiteral("yesnocancel=Bestätigung"),
            QStringLiteral("warning=Warnung"), QStringLiteral("info=Information"), QStringLiteral("error=Fehler")}));
}

// The CR LF pair reaches the responder as it was passed, whereas the real box further down shows
// it as a single LF.
TEST_F(QSMsgBoxTest, TextReachesTheResponderUnchanged)
{
    MsgInfo(QStringLiteral("Zeile 1\r\nZeile 2"));
    EXPECT_EQ(boxes, QStringList {QStringLiteral("info:Zeile 1\r\nZeile 2")});
}

// The responder always edits the text through request.value before it answers, but the caller's
// value may keep that edit only when the answer is Ok; Cancel and Yes must leave "alt" in place.
TEST_F(QSMsgBoxTest, InputChangesTheValueOnlyWhenConfirmed)
{
    const struct {
        int answer;
        bool confirmed;
        const char *value;
    } cases[] = {
        {QMessageBox::Ok, true, "neu"},
        {QMessageBox::Cancel, false, "alt"},
        {QMessageBox::Yes, false, "alt"},
    };
    for (const auto &c : cases) {
        MessageBoxRequest seen;
        QString offered;
        SetMessageBoxResponder([&](const MessageBoxRequest &request) {
            seen = request;
            // request.value points at the text under edit, so reading it before the write records
            // what the box was offered, which must be the caller's old value.
            offered = *request.value;
            *request.value = QStringLiteral("neu");
            return c.answer;
        });
        QString value = QStringLiteral("alt");
        EXPECT_EQ(MsgInput(QStringLiteral("Name"), QStringLiteral("Neuer Name:"), value), c.confirmed);
        EXPECT_EQ(value, QString::fromLatin1(c.value));
        EXPECT_EQ(seen.kind, QStringLiteral("input"));
        EXPECT_EQ(seen.caption, QStringLiteral("Name"));
        EXPECT_EQ(seen.text, QStringLiteral("Neuer Name:"));
        EXPECT_EQ(offered, QStringLiteral("alt"));
    }
}

// ---------------------------------------------------------------------------
// Real boxes, closed from a timer

// Calls act on the modal box once it is up; gives up (rejecting every modal
// widget) after about a second so a failing test cannot hang.
void whenModal(std::function<void(QWidget *)> act, int tries = 100)
{
    // Polls every 10 ms and recurses with one try fewer, so 100 tries make about one second. It
    // has to be armed before the blocking Msg call, because the box's own event loop is what fires
    // the timer.
    QTimer::singleShot(10, qApp, [act = std::move(act), tries] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            act(modal);
            return;
        }
        if (tries > 0) {
            whenModal(act, tries - 1);
            return;
        }
        // With the tries used up, the test fails and every visible top-level dialog is rejected so
        // that the blocked Msg call returns.
        ADD_FAILURE() << "no modal box appeared";
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
                dialog->reject();
        }
    });
}

using QSMsgRealBoxTest = AppTest;

TEST_F(QSMsgRealBoxTest, ConfirmShowsASkinnedBoxWithoutResponder)
{
    // An empty responder makes the Msg functions show real widgets, which the whenModal callback
    // then finds and answers.
    SetMessageBoxResponder({});
    QString title, text, yes, no, name;
    // Values are copied out inside the callback, because the box is destroyed once the click lets
    // MsgConfirm return.
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        name = box->objectName();
        title = box->windowTitle();
        text = box->text();
        // The No button is read only if it exists, so a missing one shows up as an empty string in
        // the comparison below instead of a null dereference.
        no = box->button(QMessageBox::No) ? box->button(QMessageBox::No)->text() : QString();
        QAbstractButton *button = box->button(QMessageBox::Yes);
        ASSERT_NE(button, nullptr);
        yes = button->text();
        button->click();
    });
    EXPECT_TRUE(MsgConfirm(QStringLiteral("Zeile 1\r\nZeile 2")));
    EXPECT_EQ(name, QStringLiteral("DLGQSMessage"));
    EXPECT_EQ(title, QStringLiteral("Bestätigung"));
    // The real box shows the CR LF line break as a single LF.
    EXPECT_EQ(text, QStringLiteral("Zeile 1\nZeile 2"));
    EXPECT_EQ(yes, QStringLiteral("Ja"));
    EXPECT_EQ(no, QStringLiteral("Nein"));
}

TEST_F(QSMsgRealBoxTest, NoAnswersConfirmWithFalse)
{
    SetMessageBoxResponder({});
    whenModal([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        // Clicking No must make MsgConfirm return false.
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(MsgConfirm(QStringLiteral("Weiter?")));
}

TEST_F(QSMsgRealBoxTest, InputBoxReturnsTheEditedText)
{
    SetMessageBoxResponder({});
    QString offered;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        offered = dialog->textValue();
        dialog->setTextValue(QStringLiteral("neu"));
        dialog->accept();
    });
    QString value = QStringLiteral("alt");
    EXPECT_TRUE(MsgInput(QStringLiteral("Name"), QStringLiteral("Neuer Name:"), value));
    EXPECT_EQ(offered, QStringLiteral("alt"));
    EXPECT_EQ(value, QStringLiteral("neu"));

    // Second round: the text is edited and then rejected, so value must keep "neu" from the first
    // round.
    whenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(QStringLiteral("verworfen"));
        dialog->reject();
    });
    EXPECT_FALSE(MsgInput(QStringLiteral("Name"), QStringLiteral("Neuer Name:"), value));
    EXPECT_EQ(value, QStringLiteral("neu"));
}

// ---------------------------------------------------------------------------
// Wait window

class MessageWndTest : public AppTest {
protected:
    // The helpers look up children of the top wait window by object name and return null when no
    // window is up, so tests can also assert that a part is absent.
    QProgressBar *gauge() const
    {
        return wnd.TopWindow() ? wnd.TopWindow()->findChild<QProgressBar *>(QStringLiteral("GaugeProgress")) : nullptr;
    }
    QPushButton *cancelButton() const
    {
        return wnd.TopWindow() ? wnd.TopWindow()->findChild<QPushButton *>(QStringLiteral("ButtonCancel")) : nullptr;
    }
    QLabel *label() const
    {
        return wnd.TopWindow() ? wnd.TopWindow()->findChild<QLabel *>(QStringLiteral("LabelMessage")) : nullptr;
    }

    // Each test owns its own TMessageWnd, apart from the shared MessageWnd() that CancelWhen uses.
    TMessageWnd wnd;
};

// The settings are set before Show; Show applies them to the new window and then resets them to
// their defaults, which are checked below.
TEST_F(MessageWndTest, ShowUsesTheSettingsAndResetsThem)
{
    wnd.Caption = QStringLiteral("Kopieren");
    wnd.ShowGauge = true;
    wnd.ShowCancel = true;
    wnd.MinValue = 3;
    wnd.SetMax(40);
    ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("Bitte warten")));

    ASSERT_NE(wnd.TopWindow(), nullptr);
    EXPECT_TRUE(wnd.TopWindow()->isVisible());
    EXPECT_EQ(wnd.TopWindow()->windowTitle(), QStringLiteral("Kopieren"));
    ASSERT_NE(label(), nullptr);
    EXPECT_EQ(label()->text(), QStringLiteral("Bitte warten"));
    ASSERT_NE(gauge(), nullptr);
    EXPECT_FALSE(gauge()->isHidden());
    EXPECT_EQ(gauge()->minimum(), 3);
    EXPECT_EQ(gauge()->maximum(), 40);
    // The gauge starts at MinValue, 3 here, and not at zero.
    EXPECT_EQ(gauge()->value(), 3);
    ASSERT_NE(cancelButton(), nullptr);
    EXPECT_EQ(cancelButton()->text(), wnd.CancelCaption);

    EXPECT_EQ(wnd.Caption, QApplication::applicationDisplayName());
    EXPECT_FALSE(wnd.ShowGauge);
    EXPECT_FALSE(wnd.ShowCancel);
    EXPECT_EQ(wnd.MaxValue(), 100);
    EXPECT_EQ(wnd.MinValue, 0);

    // A second window without settings of its own is a plain one.
    ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("Noch einen Moment")));
    // The second window takes the defaults: the gauge exists but is hidden, and the cancel button
    // is not created at all.
    EXPECT_EQ(wnd.TopWindow()->windowTitle(), QApplication::applicationDisplayName());
    ASSERT_NE(gauge(), nullptr);
    EXPECT_TRUE(gauge()->isHidden());
    EXPECT_EQ(gauge()->maximum(), 100);
    EXPECT_EQ(cancelButton(), nullptr);
    // Without the gauge and button, the window must be less than 145 pixels high.
    EXPECT_LT(wnd.TopWindow()->height(), 145) << "the plain window is smaller";
}

// SetMax clamps to at least 1: 0 and -5 both give 1, while 1 and 250 stay as they are.
TEST_F(MessageWndTest, MaximumIsAtLeastOne)
{
    const struct {
        int set;
        int expected;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {250, 250}};
    for (const auto &c : cases) {
        wnd.SetMax(c.set);
        EXPECT_EQ(wnd.MaxValue(), c.expected) << "SetMax(" << c.set << ")";
    }
}

// While a gauge is shown, SetMax updates it at once with the same clamp, so SetMax(0) shows a
// maximum of 1.
TEST_F(MessageWndTest, ShownGaugeTakesANewMaximumAtOnce)
{
    wnd.ShowGauge = true;
    ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("Lesen")));
    wnd.SetMax(40);
    EXPECT_EQ(gauge()->maximum(), 40);
    wnd.SetMax(0);
    EXPECT_EQ(gauge()->maximum(), 1);
}

TEST_F(MessageWndTest, PositionAndTextGoToTheTopWindow)
{
    wnd.ShowGauge = true;
    ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("Lesen")));
    wnd.SetPosition(42);
    wnd.SetText(QStringLiteral("Schreiben"));
    EXPECT_EQ(gauge()->value(), 42);
    EXPECT_EQ(wnd.GetPosition(-1), 42);
    EXPECT_EQ(label()->text(), QStringLiteral("Schreiben"));
    EXPECT_EQ(wnd.GetText(), QStringLiteral("Schreiben"));
}

// With no window, GetPosition returns its argument and SetPosition is dropped, so 17 still comes
// back; SetText, by contrast, is kept and read back.
TEST_F(MessageWndTest, PositionAndTextWithoutAWindow)
{
    EXPECT_EQ(wnd.GetPosition(17), 17);
    EXPECT_EQ(wnd.GetPosition(-3), -3);
    wnd.SetPosition(50); // nothing to show it on
    EXPECT_EQ(wnd.GetPosition(17), 17);
    wnd.SetText(QStringLiteral("gemerkt"));
    EXPECT_EQ(wnd.GetText(), QStringLiteral("gemerkt"));
}

// MaxDepth windows can be stacked. The next Show returns false and changes nothing: depth, top
// window and text stay, and, unlike a successful Show, it does not reset the settings.
TEST_F(MessageWndTest, AtMostFiveWindowsNest)
{
    for (int i = 1; i <= TMessageWnd::MaxDepth; ++i) {
        ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("Fenster %1").arg(i)));
        EXPECT_EQ(wnd.Depth(), i);
    }
    QDialog *top = wnd.TopWindow();
    wnd.Caption = QStringLiteral("Sechstes");
    wnd.ShowGauge = true;
    EXPECT_FALSE(wnd.Show(nullptr, QStringLiteral("Fenster 6")));
    EXPECT_EQ(wnd.Depth(), TMessageWnd::MaxDepth);
    EXPECT_EQ(wnd.TopWindow(), top);
    EXPECT_EQ(wnd.GetText(), QStringLiteral("Fenster 5"));
    // The refused Show leaves the settings for the next one.
    EXPECT_EQ(wnd.Caption, QStringLiteral("Sechstes"));
    EXPECT_TRUE(wnd.ShowGauge);

    // Hide pops one level, so the fourth window's text shows again and there is room for another
    // Show.
    wnd.Hide();
    EXPECT_EQ(wnd.Depth(), 4);
    EXPECT_EQ(wnd.GetText(), QStringLiteral("Fenster 4"));
    EXPECT_TRUE(wnd.Show(nullptr, QStringLiteral("wieder 5")));
    EXPECT_EQ(wnd.Depth(), 5);
}

// QPointer shows that Hide deletes the top dialog rather than only hiding it, and that the one
// below becomes the top again with its own text.
TEST_F(MessageWndTest, HidePopsAndDeletesTheTopWindow)
{
    ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("unten")));
    QPointer<QDialog> bottom = wnd.TopWindow();
    ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("oben")));
    QPointer<QDialog> top = wnd.TopWindow();
    EXPECT_NE(bottom, top);

    wnd.Hide();
    EXPECT_TRUE(top.isNull());
    EXPECT_EQ(wnd.TopWindow(), bottom.data());
    EXPECT_EQ(wnd.GetText(), QStringLiteral("unten"));
    wnd.Hide();
    EXPECT_TRUE(bottom.isNull());
    EXPECT_EQ(wnd.Depth(), 0);
    EXPECT_EQ(wnd.TopWindow(), nullptr);
}

// Hide on an empty stack leaves the pending settings untouched; only Show consumes them.
TEST_F(MessageWndTest, HideWithoutAWindowDoesNothing)
{
    wnd.Caption = QStringLiteral("bleibt");
    wnd.ShowCancel = true;
    wnd.Hide();
    EXPECT_EQ(wnd.Depth(), 0);
    EXPECT_EQ(wnd.Caption, QStringLiteral("bleibt"));
    EXPECT_TRUE(wnd.ShowCancel);
}

// A non-modal owner is disabled by the first window and enabled again only when the last window of
// the stack goes; the wait window itself stays enabled.
TEST_F(MessageWndTest, NonModalOwnerIsEnabledAgainWithTheBottomWindow)
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    ASSERT_TRUE(owner.isEnabled());

    ASSERT_TRUE(wnd.Show(&owner, QStringLiteral("eins")));
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(wnd.TopWindow()->isEnabled()) << "the wait window stays usable";
    EXPECT_EQ(wnd.TopOwner(), &owner);
    ASSERT_TRUE(wnd.Show(&owner, QStringLiteral("zwei")));
    EXPECT_FALSE(owner.isEnabled());

    wnd.Hide();
    EXPECT_FALSE(owner.isEnabled()) << "the bottom window still runs";
    wnd.Hide();
    EXPECT_TRUE(owner.isEnabled());
}

// A modal owner, by contrast, is enabled again by each Hide, even while a lower wait window is
// still up.
TEST_F(MessageWndTest, ModalOwnerIsDisabledAndEnabledByEachWindow)
{
    QDialog owner;
    owner.setModal(true);
    owner.resize(400, 300);
    owner.show();
    ASSERT_TRUE(owner.isEnabled());

    ASSERT_TRUE(wnd.Show(&owner, QStringLiteral("eins")));
    EXPECT_FALSE(owner.isEnabled());
    wnd.Hide();
    EXPECT_TRUE(owner.isEnabled());

    ASSERT_TRUE(wnd.Show(&owner, QStringLiteral("eins")));
    ASSERT_TRUE(wnd.Show(&owner, QStringLiteral("zwei")));
    EXPECT_FALSE(owner.isEnabled());
    wnd.Hide();
    EXPECT_TRUE(owner.isEnabled());
    wnd.Hide();
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(MessageWndTest, WindowIsCentredOnItsOwner)
{
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    ASSERT_TRUE(wnd.Show(&owner, QStringLiteral("Mitte")));
    const QPoint centre = owner.frameGeometry().center();
    const QRect window = wnd.TopWindow()->geometry();
    // The 20-pixel tolerance allows for the difference between the owner's frame geometry and the
    // window's client geometry.
    EXPECT_LE(qAbs(window.center().x() - centre.x()), 20);
    EXPECT_LE(qAbs(window.center().y() - centre.y()), 20);
}

// Clicking cancel asks confirmcancel with CancelPrompt; Yes sets Cancelled and No does not. Either
// way the window stays open, and Busy is false again once the question is answered.
TEST_F(MessageWndTest, CancelQuestionStoresTheAnswer)
{
    const struct {
        int answer;
        bool cancelled;
    } cases[] = {{QMessageBox::Yes, true}, {QMessageBox::No, false}};
    for (const auto &c : cases) {
        answer = c.answer;
        boxes.clear();
        wnd.ShowCancel = true;
        ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("Kopieren")));
        ASSERT_NE(cancelButton(), nullptr);
        cancelButton()->click();
        EXPECT_EQ(boxes, QStringList {QStringLiteral("confirmcancel:") + wnd.CancelPrompt});
        EXPECT_EQ(wnd.Cancelled(), c.cancelled) << "answer " << c.answer;
        EXPECT_FALSE(wnd.Busy());
        EXPECT_EQ(wnd.Depth(), 1) << "the question does not close the window";
        EXPECT_TRUE(wnd.TopWindow()->isVisible());
        wnd.Hide();
    }
}

// A Cancelled flag from the previous window is cleared by the next Show.
TEST_F(MessageWndTest, NextShowClearsCancelled)
{
    answer = QMessageBox::Yes;
    ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("eins")));
    wnd.AskCancel();
    ASSERT_TRUE(wnd.Cancelled());
    wnd.Hide();
    ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("zwei")));
    EXPECT_FALSE(wnd.Cancelled());
}

// While the question is open, Busy is true and SetText and SetPosition calls from the responder
// are dropped, so the label, GetText and the gauge keep their values. Afterwards updates show
// again; both answers are run to check that this holds for each.
TEST_F(MessageWndTest, ScreenStaysUnchangedWhileTheCancelQuestionIsOpen)
{
    for (const int reply : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
        wnd.ShowGauge = true;
        wnd.ShowCancel = true;
        ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("Kopieren")));
        wnd.SetPosition(10);
        bool busyWhileAsked = false;
        SetMessageBoxResponder([&](const MessageBoxRequest &) {
            busyWhileAsked = wnd.Busy();
            wnd.SetText(QStringLiteral("x"));
            wnd.SetPosition(50);
            return reply;
        });
        wnd.AskCancel();
        EXPECT_TRUE(busyWhileAsked);
        EXPECT_FALSE(wnd.Busy());
        EXPECT_EQ(label()->text(), QStringLiteral("Kopieren"));
        EXPECT_EQ(wnd.GetText(), QStringLiteral("Kopieren"));
        EXPECT_EQ(gauge()->value(), 10);
        EXPECT_EQ(wnd.Cancelled(), reply == QMessageBox::Yes);
        EXPECT_EQ(wnd.Depth(), 1);

        // Afterwards updates show again.
        wnd.SetText(QStringLiteral("weiter"));
        wnd.SetPosition(60);
        EXPECT_EQ(label()->text(), QStringLiteral("weiter"));
        EXPECT_EQ(gauge()->value(), 60);
        wnd.Hide();
    }
}

// Without ShowCancel, the window refuses its own close button and asks nothing.
TEST_F(MessageWndTest, OwnCloseButtonIsRefusedWithoutCancel)
{
    ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("Bitte warten")));
    QDialog *window = wnd.TopWindow();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(wnd.Depth(), 1);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(wnd.Cancelled());
}

// ShowCancel is set after Show because its value at close time decides: Yes lets close succeed and
// sets Cancelled, while No keeps the window open.
TEST_F(MessageWndTest, OwnCloseButtonAsksWhenCancelIsSet)
{
    const struct {
        int answer;
        bool closes;
    } cases[] = {{QMessageBox::No, false}, {QMessageBox::Yes, true}};
    for (const auto &c : cases) {
        answer = c.answer;
        boxes.clear();
        ASSERT_TRUE(wnd.Show(nullptr, QStringLiteral("Bitte warten")));
        QDialog *window = wnd.TopWindow();
        wnd.ShowCancel = true; // the current setting decides
        EXPECT_EQ(window->close(), c.closes);
        EXPECT_EQ(window->isVisible(), !c.closes);
        EXPECT_EQ(wnd.Cancelled(), c.closes);
        EXPECT_EQ(boxes, QStringList {QStringLiteral("confirmcancel:") + wnd.CancelPrompt});
        wnd.Hide();
    }
}

} // namespace
} // namespace wc::test
