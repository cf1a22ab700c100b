// The two-deck player's rules against a sound side that only pretends.
#include "playback/DeckPlayer.h"
#include "playback/IDeckSound.h"
#include "playback/MixerCommand.h"
#include "playback/FakeDeckSound.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace wc;
using wc::test::FakeDeckSound;

namespace {

// Connects a FakeDeckSound to a DeckPlayer, with deck 0 at volume 100 and deck 1 at 0. events
// records each owner callback as text, and a cue records the position it was given, so tests can
// compare the whole sequence.
struct Fixture {
    FakeDeckSound sound;
    DeckPlayer player {sound};
    QStringList events;

    Fixture()
    {
        sound.player = &player;
        player.SetVolumes(100, 0);
        player.OnPlay = [this] { events << "play"; };
        player.OnPause = [this] { events << "pause"; };
        player.OnStop = [this] { events << "stop"; };
        player.OnNext = [this] { events << "next"; };
        player.OnCue = [this](qint64 at) { events << QStringLiteral("cue %1").arg(at); };
    }
    // The preview dialog's way of playing: no autoplay, no crossfade.
    void asPreview(bool preview, int seconds)
    {
        // Autoplay goes off before preview is set, and PreviewSeconds is then the length of the
        // piece PlayRange cuts.
        player.SetAutoPlay(false);
        player.SetPreview(preview);
        player.PreviewSeconds = seconds;
    }
    // The clock at a position of the current deck.
    void tickAt(qint64 seconds)
    {
        // Sets the current deck's position in the fake, then runs one Tick so the player reads it
        // as the clock would.
        sound.decks[size_t(player.CurrentDeck())].position = seconds;
        player.Tick();
    }
};

} // namespace

TEST(DeckPlayerRules, TimesRatesAndPlayRanges)
{
    // Negative times show as 00:00, and minutes are not capped: 6000 s gives 100:00.
    const std::pair<qint64, const char *> times[] = {
        {0, "00:00"}, {-3, "00:00"}, {59, "00:59"}, {60, "01:00"}, {110, "01:50"}, {3599, "59:59"}, {6000, "100:00"}};
    for (const auto &[seconds, text] : times)
        EXPECT_EQ(DeckPlayer::TimeText(seconds), text) << seconds;
    EXPECT_EQ(DeckPlayer::RateTextOf(128, 44100), "128 KBit/s 44.1 KHz");
    // Zero rates still print one decimal for the kHz.
    EXPECT_EQ(DeckPlayer::RateTextOf(0, 0), "0 KBit/s 0.0 KHz");

    // Without preview, the range runs from the given start to the length. With preview, the start
    // is ignored and the piece begins at length / 2 with integer division: 201 gives 100. The end
    // is start plus seconds, or the length when seconds is 0 or below, or when start plus seconds
    // would pass the length: 15 gives 7 and min(17, 15) = 15.
    const struct {
        qint64 length;
        bool preview;
        int seconds;
        qint64 start;
        qint64 wantStart, wantEnd;
    } ranges[] = {
        {200, false, 10, 0, 0, 200},
        {200, false, 10, 30, 30, 200}, // a cue point of the list
        {200, true, 10, 30, 100, 110},
        {200, true, 0, 0, 100, 200},
        {200, true, -5, 0, 100, 200},
        {201, true, 10, 0, 100, 110},
        {15, true, 10, 0, 7, 15}, // the preview would outrun the song
        {0, true, 10, 0, 0, 0},
    };
    for (const auto &c : ranges) {
        const auto [start, end] = DeckPlayer::PlayRange(c.length, c.preview, c.seconds, c.start);
        EXPECT_EQ(start, c.wantStart) << c.length << " " << c.preview << " " << c.seconds;
        EXPECT_EQ(end, c.wantEnd) << c.length << " " << c.preview << " " << c.seconds;
    }
}

TEST(DeckPlayerRules, PreviewPlaysAPieceFromTheMiddleAndStopsAtItsEnd)
{
    const struct {
        int seconds;
        qint64 end;
        const char *endText;
    } cases[] = {{10, 110, "01:50"}, {0, 200, "03:20"}};
    for (const auto &c : cases) {
        Fixture fx;
        fx.asPreview(true, c.seconds);
        ASSERT_TRUE(fx.player.PlayFile("song.mp3"));
        EXPECT_EQ(fx.player.State(0), DeckState::Playing);
        // 100 is half of the fake's 200-second length.
        EXPECT_EQ(fx.sound.decks[0].position, 100) << "sought to the middle";
        EXPECT_EQ(fx.player.Song(0).Start, 100);
        EXPECT_EQ(fx.player.Song(0).End, c.end);
        EXPECT_EQ(fx.player.EndText(0), c.endText);
        EXPECT_EQ(fx.player.SliderMaximum(0), c.end);
        EXPECT_EQ(fx.player.RateText(0), "128 KBit/s 44.1 KHz");
        EXPECT_TRUE(fx.player.TimerActive());

        // A tick two seconds before End changes nothing; the tick one second before End runs Stop.
        // So the end is acted on at End − 1 (109 for End 110, 199 for End 200).
        fx.tickAt(c.end - 2);
        EXPECT_EQ(fx.player.PositionText(0), DeckPlayer::TimeText(c.end - 2));
        EXPECT_TRUE(fx.events.isEmpty()) << fx.events.join(',').toStdString();
        fx.tickAt(c.end - 1);
        EXPECT_EQ(fx.events, QStringList {"stop"}) << "autoplay off: the end runs Stop";
        EXPECT_FALSE(fx.player.TimerActive());
        EXPECT_TRUE(fx.sound.DeckIsEmpty(0));
        EXPECT_EQ(fx.player.State(0), DeckState::Ready);
        // After Stop, the deck shows the idle banner.
        EXPECT_EQ(fx.player.Banner(0), fx.player.IdleBanner);
    }
}

TEST(DeckPlayerRules, PlayActsAsPauseAndPauseAsResume)
{
    Fixture fx;
    EXPECT_FALSE(fx.player.CanPlay()) << "nothing loaded";
    ASSERT_TRUE(fx.player.LoadSong("song.mp3", "Title", "ARTIST"));
    // The banner shows artist, then title.
    EXPECT_EQ(fx.player.Banner(0), "ARTIST -> Title");
    EXPECT_TRUE(fx.player.CanPlay());
    EXPECT_FALSE(fx.player.CanPause());
    EXPECT_FALSE(fx.player.CanCue());

    // The first PlayAction starts the song, the second pauses it and the third resumes it;
    // PauseAction toggles in the same way. Each change is reported once, giving the five events
    // below.
    fx.player.PlayAction();
    EXPECT_TRUE(fx.player.PlayPressed(0));
    EXPECT_TRUE(fx.player.CanCue());
    fx.player.PlayAction();
    EXPECT_EQ(fx.player.State(0), DeckState::Paused) << "Play while playing pauses";
    EXPECT_FALSE(fx.player.PlayPressed(0));
    EXPECT_TRUE(fx.player.PausePressed(0));
    EXPECT_FALSE(fx.player.TimerActive());
    fx.player.PlayAction();
    EXPECT_EQ(fx.player.State(0), DeckState::Playing) << "and Play while paused resumes";

    fx.player.PauseAction();
    EXPECT_EQ(fx.player.State(0), DeckState::Paused);
    fx.player.PauseAction();
    EXPECT_EQ(fx.player.State(0), DeckState::Playing);
    EXPECT_EQ(fx.events, QStringList({"play", "pause", "play", "pause", "play"}));
    // Only deck 0 holds a song, so deck 1 is never paused or resumed.
    EXPECT_EQ(fx.sound.calls.filter("pause 1").size(), 0) << "an idle deck is never toggled";

    // Cue reports the position read at the last Tick, so the Tick must come before CueAction.
    fx.sound.decks[0].position = 42;
    fx.player.Tick();
    fx.player.CueAction();
    EXPECT_EQ(fx.events.last(), "cue 42");
}

TEST(DeckPlayerRules, StopEmptiesBothDecksAndReports)
{
    Fixture fx;
    ASSERT_TRUE(fx.player.PlayFile("song.mp3"));
    fx.tickAt(50);
    // The calls are cleared and deck 1 is given a different volume, so the checks below see only
    // what StopAction does: both decks stopped and reopened with an empty path, and volumes set
    // back to 100 and 0.
    fx.sound.calls.clear();
    fx.sound.decks[1].volume = 77;
    fx.player.StopAction();
    EXPECT_EQ(fx.events, QStringList {"stop"});
    EXPECT_TRUE(fx.sound.calls.contains("stop 0"));
    EXPECT_TRUE(fx.sound.calls.contains("stop 1"));
    EXPECT_TRUE(fx.sound.calls.contains("open 0 "));
    EXPECT_TRUE(fx.sound.calls.contains("open 1 "));
    EXPECT_EQ(fx.sound.decks[0].volume, 100);
    EXPECT_EQ(fx.sound.decks[1].volume, 0);
    for (int deck : {0, 1}) {
        EXPECT_EQ(fx.player.State(deck), DeckState::Ready);
        EXPECT_EQ(fx.player.PositionText(deck), "00:00");
        EXPECT_EQ(fx.player.EndText(deck), "00:00");
        EXPECT_EQ(fx.player.RateText(deck), "");
        EXPECT_EQ(fx.player.SliderValue(deck), 0);
    }
    EXPECT_FALSE(fx.player.TimerActive());
    EXPECT_FALSE(fx.player.CanPlay());
    // With both decks empty, StopIfPossible reports nothing further.
    fx.player.StopIfPossible();
    EXPECT_EQ(fx.events.size(), 1) << "nothing to stop any more";
}

TEST(DeckPlayerRules, WhatFollowsTheEnd)
{
    // Autoplay off ends with Stop; on, without a next song, the range plays
    // again; crossfade on leaves the end to the fading.
    {
        Fixture fx;
        fx.asPreview(false, 10);
        ASSERT_TRUE(fx.player.PlayFile("song.mp3"));
        // Autoplay off: the tick at 199 of the fake's 200 seconds runs Stop.
        fx.tickAt(199);
        EXPECT_EQ(fx.events, QStringList {"stop"});
    }
    {
        Fixture fx;
        fx.player.SetAutoPlay(true);
        fx.player.SetCrossfade(false);
        ASSERT_TRUE(fx.player.PlayFile("song.mp3"));
        // Autoplay on with crossfade off and no next song: the range starts again from 0 with no
        // event and keeps the timer running.
        fx.tickAt(199);
        EXPECT_TRUE(fx.events.isEmpty());
        EXPECT_EQ(fx.player.State(0), DeckState::Playing);
        EXPECT_EQ(fx.sound.decks[0].position, 0) << "from the start again";
        EXPECT_TRUE(fx.player.TimerActive());
    }
    {
        Fixture fx;
        // Both autoplay and crossfade are on by default.
        ASSERT_TRUE(fx.player.AutoPlay() && fx.player.Crossfade());
        ASSERT_TRUE(fx.player.PlayFile("song.mp3"));
        fx.tickAt(199);
        EXPECT_TRUE(fx.events.isEmpty());
        // With crossfade on, the player only marks the deck Finished and reports nothing.
        EXPECT_TRUE(fx.player.Finished());
        EXPECT_EQ(fx.player.State(0), DeckState::Finished);
    }
    {
        // The engine ends the song before the clock sees its last second.
        Fixture fx;
        fx.asPreview(false, 10);
        ASSERT_TRUE(fx.player.PlayFile("song.mp3"));
        fx.tickAt(150);
        // An end reported by the engine at second 150 has the same effect as reaching the end on
        // the clock: Stop.
        fx.sound.endByItself(0);
        EXPECT_EQ(fx.events, QStringList {"stop"});
    }
    {
        // A song whose length is unknown is ended by the engine only.
        Fixture fx;
        fx.asPreview(false, 10);
        // With a length of 0 the clock never reaches the end, so a tick at 5 reports nothing.
        fx.sound.lengthOf = [](const QString &) { return qint64(0); };
        ASSERT_TRUE(fx.player.PlayFile("stream.mp3"));
        fx.tickAt(5);
        EXPECT_TRUE(fx.events.isEmpty());
    }
}

TEST(DeckPlayerRules, TheNextSongWaitsOnTheOtherDeckAndFollowsTheEnd)
{
    Fixture fx;
    fx.asPreview(false, 0);
    fx.player.SetAutoPlay(true);
    int asked = 0;
    // Counts how often the player asks for the next song and always offers the same 90-second
    // song.
    fx.player.NextSong = [&]() -> std::optional<DeckSong> {
        ++asked;
        return DeckSong {"next.mp3", "Second", "B", 0, 1};
    };
    // The first song is 60 seconds long and the next one 90.
    fx.sound.lengthOf = [](const QString &path) { return path == "next.mp3" ? qint64(90) : qint64(60); };
    ASSERT_TRUE(fx.player.LoadSong("first.mp3", "First", "A"));
    fx.player.PlaySong();
    fx.tickAt(30);
    EXPECT_EQ(asked, 0);
    // No request at 30 but one at 48, so the next song is asked for during the last stretch before
    // the end. It is opened on deck 1 at volume 0 but not started.
    fx.tickAt(48);
    EXPECT_EQ(asked, 1) << "FadeLead seconds before the end";
    EXPECT_EQ(fx.sound.decks[1].path, "next.mp3");
    EXPECT_EQ(fx.sound.decks[1].state, DeckState::Ready) << "waiting, not playing";
    EXPECT_EQ(fx.sound.decks[1].volume, 0);
    fx.tickAt(50);
    EXPECT_EQ(asked, 1) << "asked once";
    // Unlike a plain Stop, which acts one second before the end, the tick at 59 leaves deck 0
    // playing; the switch to deck 1 waits for the engine to report the end.
    fx.tickAt(59);
    EXPECT_EQ(fx.player.CurrentDeck(), 0) << "the last second is not cut off";
    EXPECT_EQ(fx.player.State(0), DeckState::Playing);

    fx.sound.calls.clear();
    // The engine's end hands over to deck 1: it plays at full volume, OnNext fires once, and deck
    // 0 goes back to the idle banner.
    fx.sound.endByItself(0);
    EXPECT_EQ(fx.player.CurrentDeck(), 1);
    EXPECT_EQ(fx.player.State(1), DeckState::Playing);
    EXPECT_EQ(fx.sound.decks[1].volume, 100);
    EXPECT_EQ(fx.events, QStringList {"next"});
    EXPECT_EQ(fx.player.Banner(1), "B -> Second");
    EXPECT_EQ(fx.player.EndText(1), "01:30");
    EXPECT_EQ(fx.player.Banner(0), fx.player.IdleBanner);
    ASSERT_GE(fx.sound.calls.size(), 2);
    // Deck 1 is made current before it is told to play.
    EXPECT_EQ(fx.sound.calls.mid(0, 2), QStringList({"current 1", "play 1"})) << "effects follow before it sounds";
    EXPECT_TRUE(fx.player.TimerActive());

    // Nothing follows the second song: autoplay plays it again.
    fx.player.NextSong = [] { return std::optional<DeckSong>(); };
    fx.tickAt(89);
    EXPECT_EQ(fx.player.State(1), DeckState::Playing);
    EXPECT_EQ(fx.sound.decks[1].position, 0);
}

TEST(DeckPlayerRules, SliderPausesSeeksAndResumes)
{
    Fixture fx;
    ASSERT_TRUE(fx.player.PlayFile("song.mp3"));
    fx.player.SliderPressed();
    EXPECT_EQ(fx.player.State(0), DeckState::Paused);
    // The press paused the song and the release seeks. Because it was playing before the press, it
    // plays again.
    fx.player.SliderReleased(120);
    EXPECT_EQ(fx.sound.decks[0].position, 120);
    EXPECT_EQ(fx.player.PositionText(0), "02:00");
    EXPECT_EQ(fx.player.State(0), DeckState::Playing) << "played before, plays again";

    // Paused before the press, so the release seeks but the deck stays paused.
    fx.player.PauseAction();
    fx.player.SliderPressed();
    fx.player.SliderReleased(30);
    EXPECT_EQ(fx.sound.decks[0].position, 30);
    EXPECT_EQ(fx.player.State(0), DeckState::Paused) << "was paused, stays paused";

    // The keys: five seconds either way, inside the song.
    fx.player.SeekBy(5);
    EXPECT_EQ(fx.sound.decks[0].position, 35);
    // SeekBy keeps the result within the song: 35 − 60 gives 0, and 198 + 5 gives the 200-second
    // length.
    fx.player.SeekBy(-60);
    EXPECT_EQ(fx.sound.decks[0].position, 0);
    fx.player.PlayAction();
    fx.sound.decks[0].position = 198;
    fx.player.SeekBy(5);
    EXPECT_EQ(fx.sound.decks[0].position, 200);
}

TEST(DeckPlayerRules, ReopeningKeepsPlaceRangeAndState)
{
    for (const bool playing : {true, false}) {
        Fixture fx;
        fx.asPreview(true, 10);
        ASSERT_TRUE(fx.player.PlayFile("song.mp3"));
        fx.tickAt(104);
        if (!playing)
            fx.player.PauseAction();
        fx.events.clear();
        fx.sound.calls.clear();
        // Reopen opens the same file again and keeps the position of 104 and the preview range of
        // 100 to 110. A playing deck plays on; a paused one comes back as Ready with the timer
        // stopped. No event reaches the owner.
        fx.player.Reopen();
        EXPECT_TRUE(fx.sound.calls.contains("open 0 song.mp3"));
        EXPECT_EQ(fx.sound.decks[0].position, 104);
        EXPECT_EQ(fx.player.State(0), playing ? DeckState::Playing : DeckState::Ready);
        EXPECT_EQ(fx.player.Song(0).Start, 100);
        EXPECT_EQ(fx.player.Song(0).End, 110);
        EXPECT_EQ(fx.player.PositionText(0), "01:44");
        EXPECT_TRUE(fx.events.isEmpty()) << "the owner hears of no stop";
        EXPECT_EQ(fx.player.TimerActive(), playing);
        // PlayIfPossible starts a reopened, stopped deck from 104, not from the start of its
        // range.
        fx.player.PlayIfPossible();
        EXPECT_EQ(fx.sound.decks[0].position, 104) << "goes on where it was";
    }
}

TEST(DeckPlayerRules, AFileThatCannotBeOpenedLeavesTheDeckEmpty)
{
    Fixture fx;
    // The fake refuses this path, so the deck stays empty, idle and silent, and PlayIfPossible
    // then does nothing.
    EXPECT_FALSE(fx.player.PlayFile("missing.mp3"));
    EXPECT_FALSE(fx.player.CanPlay());
    EXPECT_EQ(fx.player.State(0), DeckState::Ready);
    EXPECT_EQ(fx.player.Banner(0), fx.player.IdleBanner);
    EXPECT_FALSE(fx.player.TimerActive());
    fx.player.PlayIfPossible();
    EXPECT_TRUE(fx.events.isEmpty());
}

TEST(DeckPlayerRules, SettingsAndMixerProgram)
{
    Fixture fx;
    fx.player.SetCrossfade(true);
    fx.player.SetAutoPlay(false);
    // Turning autoplay off also turns crossfade off, even though crossfade was just set.
    EXPECT_FALSE(fx.player.Crossfade()) << "no autoplay, no crossfade";

    // The order of preference is pavucontrol, then qasmixer, then alsamixer. alsamixer is only
    // used inside x-terminal-emulator with -e, so alsamixer alone, or nothing found, gives an
    // empty command.
    const struct {
        QStringList installed;
        QStringList want;
    } mixers[] = {
        {{"pavucontrol", "qasmixer", "alsamixer", "x-terminal-emulator"}, {"/usr/bin/pavucontrol"}},
        {{"qasmixer", "alsamixer"}, {"/usr/bin/qasmixer"}},
        {{"alsamixer", "x-terminal-emulator"}, {"/usr/bin/x-terminal-emulator", "-e", "/usr/bin/alsamixer"}},
        {{"alsamixer"}, {}},
        {{}, {}},
    };
    for (const auto &c : mixers) {
        // The lookup returns a /usr/bin path for installed names and an empty string otherwise.
        const QStringList got = MixerCommand(
            [&](const QString &name) { return c.installed.contains(name) ? "/usr/bin/" + name : QString(); });
        EXPECT_EQ(got, c.want) << c.installed.join(',').toStdString();
    }
}
