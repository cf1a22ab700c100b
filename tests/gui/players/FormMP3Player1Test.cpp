// The generic player window: controls, texts and the mixer button.
#include "gui/players/FormMP3Player1.h"
#include "gui/players/PlayerWindowKit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace wc;

namespace {
// Adds nothing to the shared fixture; the window reports messages into its boxes list.
class GenericPlayerTest : public test::PlayerWindowTest { };
} // namespace

TEST_F(GenericPlayerTest, ShowsTwoIdleDecksWithTheirActions)
{
    TFormMP3Player1 window;
    EXPECT_EQ(window.windowTitle(), "MP3-Player Generic");
    for (int deck : {0, 1}) {
        const QString n = QString::number(deck + 1);
        // DeckControl takes a deck index and a base name; the failure message appends the deck
        // number, as in LabelStatus1.
        for (const QString name : {"SecretPanel", "LabelStatus", "LabelSampleRate", "LabelPlayTime", "LabelTime",
                 "RxSlider", "RxButtonPlaying", "RxButtonPause", "RxSpeedButtonStop", "RxSpeedButtonNext",
                 "RxButtonCue", "RxButtonAutoPlay", "RxButtonFading", "RxButtonPreview", "RxSpeedButtonVolume"})
            EXPECT_NE(window.DeckControl(deck, name), nullptr) << (name + n).toStdString();
        EXPECT_EQ(qobject_cast<QLabel *>(window.DeckControl(deck, "LabelPlayTime"))->text(), "00:00");
        EXPECT_EQ(qobject_cast<QLabel *>(window.DeckControl(deck, "SecretPanel"))->text(), "Wavecatchery.FM");
        EXPECT_EQ(
            qobject_cast<QLabel *>(window.DeckControl(deck, "LabelStatus"))->text(), settings().Text("TXT_Waiting"));
    }
    // The stacked widget shows PanelPlayer1, so deck 0's panel is in front.
    EXPECT_EQ(window.findChild<QStackedWidget *>()->currentWidget()->objectName(), "PanelPlayer1")
        << "deck 1 waits behind deck 0";

    // The default language gives German tooltips; the English fixture further on switches them.
    const std::pair<const char *, const char *> hints[] = {{"ActionPlay", "Wiedergabe"}, {"ActionPause", "Pause"},
        {"ActionStop", "Stop"}, {"ActionNext", "nächstes Lied"}, {"ActionVolume", "Ausgabegerät einstellen"},
        {"ActionAutoPlay", "nächstes Lied sofort spielen (Autoplay)"},
        {"ActionPreview", "Lied nach 10 Sekunden beenden (Preview)"}, {"ActionBlende", "Kreuzblende"},
        {"ActionCue", "CUE Punkt setzen"}};
    for (const auto &[name, hint] : hints) {
        ASSERT_NE(window.Action(name), nullptr) << name;
        EXPECT_EQ(window.Action(name)->toolTip(), QString::fromUtf8(hint)) << name;
    }
    EXPECT_TRUE(window.Action("ActionAutoPlay")->isChecked());
    EXPECT_TRUE(window.Action("ActionBlende")->isChecked());
    EXPECT_FALSE(window.Action("ActionPreview")->isChecked());
    // Play and Stop start disabled because no song is loaded.
    EXPECT_FALSE(window.Action("ActionPlay")->isEnabled()) << "nothing to play";
    EXPECT_FALSE(window.Action("ActionStop")->isEnabled());
    // The cue button is hidden in the generic window.
    EXPECT_TRUE(window.DeckControl(0, "RxButtonCue")->isHidden());

    // The buttons set what they stand for; autoplay off takes crossfade along.
    window.Action("ActionPreview")->trigger();
    EXPECT_TRUE(window.Decks().Preview());
    // Turning autoplay off also unchecks crossfade.
    window.Action("ActionAutoPlay")->trigger();
    EXPECT_FALSE(window.Decks().AutoPlay());
    EXPECT_FALSE(window.Action("ActionBlende")->isChecked());
    EXPECT_FALSE(window.PlayFile(file("none.mp3"))) << "the generic window plays nothing";

    // The first pop-up menu action shows an info box naming the player.
    window.PopupMenu()->actions().first()->trigger();
    EXPECT_EQ(boxes.join('|'), "info:Generic Player");
}

TEST_F(GenericPlayerTest, VolumeButtonStartsTheMixerOrSaysThereIsNone)
{
    TFormMP3Player1 window;
    // With no mixer program set, the volume button only shows a message mentioning pavucontrol.
    window.MixerProgram.clear();
    window.Action("ActionVolume")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains("pavucontrol")) << boxes.first().toStdString();

    // A mixer program is started, and the window does not wait for it.
    const QString marker = file("mixer-started");
    // The shell command creates a marker file, so its appearance proves the program ran.
    window.MixerProgram = QStringList {"/bin/sh", "-c", "touch '" + marker + "'"};
    window.Action("ActionVolume")->trigger();
    EXPECT_TRUE(test::WaitUntil([&] { return QFile::exists(marker); }, 5000));
    // The count stays at 1, so starting a program raises no new message.
    EXPECT_EQ(boxes.size(), 1);
}
