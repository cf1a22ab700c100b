/*
 * Tests the encoder installation question. Each way of answering (clicking Next, Return, clicking
 * Cancel, Escape) is checked for the dialog result it leaves and for the window closing. The three
 * licence links are checked to hand their addresses to the dialog's OpenLink callback in both
 * languages. Each case builds its own dialog on the settings window fixture, whose settings decide
 * the texts.
 */
#include "gui/settings/FormDialogLame.h"
#include "gui/settings/SettingsFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace wc;

namespace {

class EncoderQuestionTest : public test::SettingsWindowTest { };

} // namespace

TEST_F(EncoderQuestionTest, NextInstallsCancelAndEscapeDoNot)
{
    // Each case names the answer for failure messages, performs it on a shown dialog, and gives
    // the QDialog result expected afterwards.
    const struct {
        const char *how;
        std::function<void(TFormDialogLame &)> answer;
        int result;
    } cases[] = {
        {"weiter", [](TFormDialogLame &q) { q.ButtonNext()->click(); }, QDialog::Accepted},
        {"Return", [](TFormDialogLame &q) { QTest::keyClick(q.ButtonNext(), Qt::Key_Return); }, QDialog::Accepted},
        {"Abbrechen", [](TFormDialogLame &q) { q.ButtonCancel()->click(); }, QDialog::Rejected},
        {"Escape", [](TFormDialogLame &q) { QTest::keyClick(&q, Qt::Key_Escape); }, QDialog::Rejected},
    };
    for (const auto &c : cases) {
        TFormDialogLame question;
        question.show();
        EXPECT_EQ(question.windowTitle(), "Wavecatchery.FM");
        EXPECT_EQ(question.ButtonNext()->text().remove('&'), "weiter");
        EXPECT_EQ(question.ButtonCancel()->text().remove('&'), "Abbrechen");
        // The Return case relies on this: the key press goes to the Next button only because it
        // holds the focus from the start.
        EXPECT_EQ(question.focusWidget(), question.ButtonNext());
        // The result is set to -1 first, because the default result 0 equals QDialog::Rejected and
        // would let the cancelling cases pass without any answer.
        question.setResult(-1);
        c.answer(question);
        EXPECT_EQ(question.result(), c.result) << c.how;
        EXPECT_FALSE(question.isVisible()) << c.how;
    }
}

// The links lead where the installation data says, in either language, and
// open outside the program.
TEST_F(EncoderQuestionTest, LinksOpenTheLicencePages)
{
    // Both language settings are tried; the expected addresses are the same for both, and only the
    // heading text differs.
    for (const int language : {0, 1}) {
        settings().SetLanguage(language);
        TFormDialogLame question;
        QStringList opened;
        // Replacing OpenLink collects each activated address instead of opening it.
        question.OpenLink = [&opened](const QString &url) { opened << url; };
        const QList<QLabel *> links = question.Links();
        ASSERT_EQ(links.size(), 3);
        for (QLabel *link : links) {
            // The tooltip carries the address, and the label's rich text must start with an anchor
            // to the same address; emitting linkActivated with it then runs the dialog's link
            // handler.
            ASSERT_TRUE(link->toolTip().startsWith("https://")) << link->objectName().toStdString();
            EXPECT_TRUE(link->text().startsWith("<a href=\"" + link->toolTip() + "\">"));
            emit link->linkActivated(link->toolTip());
        }
        EXPECT_EQ(opened,
            QStringList(
                {"https://lame.sourceforge.io/license.txt", "https://www.gnu.org/licenses/old-licenses/lgpl-2.0.html",
                    "https://www.gnu.de/documents/lgpl-2.0.de.html"}));
        // The heading is found by object name, so renaming LabelMoreInfo breaks this lookup.
        const QString heading = question.findChild<QLabel *>("LabelMoreInfo")->text();
        EXPECT_EQ(heading, language == 0 ? "Weitere Informationen:" : "More information:");
    }
}
