// The two-deck player as the desktop's media keys see it.
#include "playback/DeckMediaControl.h"
#include "playback/FakeDeckSound.h"

#include <gtest/gtest.h>

using namespace wc;
using wc::test::FakeDeckSound;

namespace {

// Connects a FakeDeckSound, the DeckPlayer and the media control. The fake gets a pointer back to
// the player, deck 0 starts at volume 100 and deck 1 at 0, and autoplay is off, so nothing starts
// by itself.
struct Player {
    FakeDeckSound sound;
    DeckPlayer decks {sound};
    DeckMediaControl media {decks, sound};

    Player()
    {
        sound.player = &decks;
        decks.SetVolumes(100, 0);
        decks.SetAutoPlay(false);
    }
};

TEST(DeckMediaControl, TellsTheCurrentSongItsStateAndPosition)
{
    Player p;
    // With nothing loaded, the status is Stopped, there is no song, the position is 0, and neither
    // play nor seek is offered.
    EXPECT_EQ(p.media.PlaybackStatus(), IMediaPlayerControl::Status::Stopped);
    EXPECT_FALSE(p.media.CurrentSong());
    EXPECT_EQ(p.media.PositionUs(), 0);
    EXPECT_FALSE(p.media.CanPlay());
    EXPECT_FALSE(p.media.CanSeek());

    ASSERT_TRUE(p.decks.LoadSong("/music/Band - Song.mp3", "Song", "BAND"));
    EXPECT_TRUE(p.media.CanPlay());
    // A loaded song can be played but not paused until it plays.
    EXPECT_FALSE(p.media.CanPause());
    const auto song = p.media.CurrentSong();
    ASSERT_TRUE(song);
    EXPECT_EQ(song->title, "Song");
    EXPECT_EQ(song->artists, QStringList({"BAND"}));
    // The fake's 200-second length is reported in microseconds: 200 × 1 000 000.
    EXPECT_EQ(song->lengthUs, 200 * 1000000LL);
    EXPECT_EQ(song->location, "/music/Band - Song.mp3");

    p.media.Play();
    EXPECT_EQ(p.media.PlaybackStatus(), IMediaPlayerControl::Status::Playing);
    EXPECT_TRUE(p.media.CanPause());
    p.sound.decks[0].position = 42;
    // Deck 0 at 42 s reads as 42 000 000 µs.
    EXPECT_EQ(p.media.PositionUs(), 42 * 1000000LL);
    p.media.Pause();
    EXPECT_EQ(p.media.PlaybackStatus(), IMediaPlayerControl::Status::Paused);
    p.media.Play();
    EXPECT_EQ(p.media.PlaybackStatus(), IMediaPlayerControl::Status::Playing) << "Play resumes a paused song";
}

TEST(DeckMediaControl, ASeekJumpsAndPlaysOnAndStopEmptiesTheDecks)
{
    Player p;
    ASSERT_TRUE(p.decks.PlayFile("/music/Band - Song.mp3"));
    p.sound.calls.clear();
    // The 999 µs past 120 s are dropped: the deck lands on second 120 and keeps playing.
    p.media.SeekTo(120 * 1000000LL + 999);
    EXPECT_EQ(p.sound.decks[0].position, 120);
    EXPECT_EQ(p.media.PlaybackStatus(), IMediaPlayerControl::Status::Playing) << p.sound.calls.join(", ").toStdString();

    // CanGoNext stays false until OnNext is set.
    EXPECT_FALSE(p.media.CanGoNext());
    int nexts = 0, raises = 0;
    p.media.OnNext = [&nexts] { ++nexts; };
    p.media.OnRaise = [&raises] { ++raises; };
    EXPECT_TRUE(p.media.CanGoNext());
    p.media.Next();
    p.media.Raise();
    // No handler is set for Previous, and the counts below show the call has no effect.
    p.media.Previous(); // not offered: nothing happens
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(raises, 1);

    // Stop empties the decks, so no current song remains.
    p.media.Stop();
    EXPECT_EQ(p.media.PlaybackStatus(), IMediaPlayerControl::Status::Stopped);
    EXPECT_FALSE(p.media.CurrentSong());
}

} // namespace
