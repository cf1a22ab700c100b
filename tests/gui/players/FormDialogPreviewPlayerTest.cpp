// The preview dialog: what the playlist view opens to hear one song.
#include "gui/players/FormDialogPreviewPlayer.h"
#include "gui/players/FormMP3Player4.h"
#include "gui/players/PlayerWindowKit.h"
#include "recorder/NullMixer.h"
#include "support/Wait.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::WaitUntil;

namespace {

// Builds each dialog on the shared player-window fixture.
class PreviewTest : public test::PlayerWindowTest {
protected:
    std::unique_ptr<TFormDialogPreviewPlayer> make()
    {
        // The dialog takes ownership of its TNullMixer.
        auto dialog = std::make_unique<TFormDialogPreviewPlayer>(nullptr, std::make_unique<TNullMixer>());
        // An output device is chosen before any song is set.
        dialog->Player()->Player().SelectOutputDevice(0);
        return dialog;
    }
};

} // namespace

TEST_F(PreviewTest, AMissingFileShowsNoDialog)
{
    auto dialog = make();
    dialog->SetFile(file("gone.mp3"));
    // A missing file leaves HasFile false.
    EXPECT_FALSE(dialog->HasFile);
    bool shown = false;
    // The zero-delay timer fires only once an event loop runs. If Run ever showed the dialog, this
    // would record it and reject, so Run could not hang.
    QTimer::singleShot(0, [&] {
        shown = dialog->isVisible();
        dialog->reject();
    });
    EXPECT_FALSE(dialog->Run());
    EXPECT_FALSE(dialog->isVisible());
    // Lets the queued timer fire, so the check below also covers a Run that returned without
    // entering a loop.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

TEST_F(PreviewTest, PlainTransportOnlyAndTheSongsEndClosesIt)
{
    auto dialog = make();
    EXPECT_EQ(dialog->windowTitle(), "Wavecatchery.FM");
    TFormMP3Player4 *player = dialog->Player();
    EXPECT_FALSE(player->EffectsPanel()->isVisibleTo(dialog.get()));
    // The preview hides fading, preview, next and cue buttons on deck 0, leaving plain transport.
    for (const char *name : {"RxButtonFading", "RxButtonPreview", "RxSpeedButtonNext", "RxButtonCue"})
        EXPECT_FALSE(player->DeckControl(0, name)->isVisibleTo(dialog.get())) << name;
    EXPECT_TRUE(player->DeckControl(0, "RxButtonPlaying")->isVisibleTo(dialog.get()));
    EXPECT_FALSE(player->Decks().AutoPlay());
    EXPECT_FALSE(player->Decks().Crossfade());
    // Autoplay, crossfade and the preview cut are all off for a single-song preview.
    EXPECT_EQ(player->Decks().PreviewSeconds, 0);

    dialog->SetFile(toneSong("short.mp3", 2.5));
    dialog->Artist = "ARTIST";
    dialog->Title = "Title";
    ASSERT_TRUE(dialog->Start());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(player->Decks().Banner(0), "ARTIST - Title");
    // Slot 1 is where deck 0's song plays.
    EXPECT_EQ(player->Player().Slot(1).Status, csActive);
    // The 2.5-second song ends well within 8 seconds, and its end must close the dialog by itself.
    EXPECT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }, 8000)) << "the end closes it";
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // -1 in CuePosition means no cue was taken.
    EXPECT_EQ(dialog->CuePosition, -1);
    EXPECT_EQ(player->Player().Slot(1).Status, csClose);
}

TEST_F(PreviewTest, EscapeClosesWithoutCueAndStopsTheSong)
{
    auto dialog = make();
    dialog->SetFile(toneSong("long.mp3", 20.0));
    ASSERT_TRUE(dialog->Start());
    // Space reaching the player shows the dialog forwards keys to it.
    QTest::keyClick(dialog->Player(), Qt::Key_Space);
    EXPECT_EQ(dialog->Player()->Player().Slot(1).Status, csPaused) << "keys reach the player";
    QTest::keyClick(dialog->Player(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->CuePosition, -1);
    EXPECT_EQ(dialog->Player()->Player().Slot(1).Status, csClose);
}

TEST_F(PreviewTest, CuePositionAndStartPosition)
{
    auto dialog = make();
    dialog->SetFile(toneSong("cue.mp3", 20.0));
    // StartPosition is in seconds and is set before Start, which begins playback there.
    dialog->StartPosition = 8;
    // HideCue is called before Start, yet the cue action below still closes the dialog with a
    // position.
    dialog->HideCue();
    ASSERT_TRUE(dialog->Start());
    EXPECT_GE(dialog->Player()->Player().ChannelPosition(1), 8) << "starts where the list says";
    // One Tick advances the decks before the cue is taken.
    dialog->Player()->Decks().Tick();
    dialog->Player()->Action("ActionCue")->trigger();
    EXPECT_FALSE(dialog->isVisible());
    // The cue is at least 8 because playback began at 8 seconds; taking it accepts the dialog.
    EXPECT_GE(dialog->CuePosition, 8);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

class PreviewSettingTest : public PreviewTest {
protected:
    void prepareProgramDir() override
    {
        // The lines are appended before the base preparation, so they are in place when the
        // settings are read. The device name matches no card.
        iniText += "[PLAYER]\nPreview=1\nDevice=Gone card\n";
        PreviewTest::prepareProgramDir();
    }
};

TEST_F(PreviewSettingTest, PreviewSettingPlaysFromTheMiddleAndAnUnknownDeviceStays)
{
    auto dialog = make();
    EXPECT_TRUE(dialog->Player()->Decks().Preview());
    dialog->SetFile(toneSong("middle.mp3", 20.0));
    ASSERT_TRUE(dialog->Start());
    // With the preview setting, a 20-second song starts at its middle, 10 seconds or later.
    EXPECT_GE(dialog->Player()->Player().ChannelPosition(1), 10);
    EXPECT_EQ(dialog->Player()->Decks().EndText(0), "00:20");
    dialog->reject();
    // The unknown device survives untouched because the dialog never chose one.
    EXPECT_EQ(settings().PlayerDevice(), "Gone card") << "nothing chosen, nothing written";
}

TEST_F(PreviewTest, WithAutoplayTheOfferedSongFollows)
{
    auto dialog = make();
    const QString second = toneSong("second.mp3", 2.5, 880);
    int offered = 0;
    // Offers the second song once; later calls return nullopt.
    dialog->NextSong = [&]() -> std::optional<DeckSong> {
        if (offered++ > 0)
            return std::nullopt;
        return DeckSong {second, "Second", "B", 0, 1};
    };
    QStringList changes;
    // Each song change is logged as file|artist - title, built from the dialog's fields at that
    // moment.
    dialog->OnSongChange = [&] { changes << dialog->FileName + "|" + dialog->Artist + " - " + dialog->Title; };
    dialog->SetFile(toneSong("first.mp3", 2.5));
    // Autoplay is switched on after SetFile and before Start, so the first song's end pulls from
    // NextSong.
    dialog->Player()->SetAutoPlay(true);
    ASSERT_TRUE(dialog->Start());
    EXPECT_TRUE(WaitUntil([&] { return !changes.isEmpty(); }, 8000));
    EXPECT_EQ(changes, QStringList {second + "|B - Second"});
    // The offered song goes to deck 1, and the dialog stays open while it plays.
    EXPECT_EQ(dialog->Player()->Decks().Banner(1), "B - Second");
    EXPECT_TRUE(dialog->isVisible());
    // Autoplay with nothing more to follow plays the song again; the member
    // ends it.
    QTest::keyClick(dialog->Player(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}
