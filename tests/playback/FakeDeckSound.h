/*
 * Stands in for the deck sound engine. Two slots each keep a path, length, position, state and
 * volume, and each open, play, pause, stop, seek and make-current call is logged as a line in
 * calls. Every state change goes through report, which stores it in the slot and, once player is
 * set, passes it to DeckPlayer::StateChanged before the call returns, so the player sees each
 * transition synchronously. Opening or stopping resets a slot but carries its volume across. A
 * path that is empty or starts with "missing" fails to open and leaves the slot empty.
 */
#pragma once

// A sound side for the deck rules that plays nothing.

#include "playback/DeckPlayer.h"
#include "playback/IDeckSound.h"

#include <QStringList>

#include <array>
#include <functional>

namespace wc::test {

// Plays nothing; keeps each deck's song, position and state and reports
// states the way the effects player's engine does (at once, from inside the
// call: open ready, play playing, pause paused, stop closed = ready).
class FakeDeckSound : public IDeckSound {
public:
    struct Deck {
        QString path;
        qint64 length = 0;
        qint64 position = 0;
        DeckState state = DeckState::Ready;
        // Stays -1 until SetDeckVolume sets it.
        int volume = -1;
    };
    std::array<Deck, 2> decks;
    // Lines such as "open 0 a.mp3", "play 1" or "seek 0 30", in call order.
    QStringList calls;
    DeckPlayer *player = nullptr;
    // Length stored for each opened path; 200 for every path unless a test swaps in its own.
    std::function<qint64(const QString &)> lengthOf = [](const QString &) { return qint64(200); };

    void report(int deck, DeckState state)
    {
        decks[size_t(deck)].state = state;
        // Without a player the state is only stored, so nothing is reported to anyone.
        if (player)
            player->StateChanged(deck, state);
    }
    bool OpenDeck(int deck, const QString &path) override
    {
        calls << QStringLiteral("open %1 %2").arg(deck).arg(path);
        Deck &d = decks[size_t(deck)];
        const int volume = d.volume;
        d = Deck {};
        d.volume = volume;
        // A failed open still reports Ready, so the player hears a state for every open, while
        // DeckIsEmpty stays true.
        if (path.isEmpty() || path.startsWith("missing")) {
            report(deck, DeckState::Ready);
            return false;
        }
        d.path = path;
        d.length = lengthOf(path);
        report(deck, DeckState::Ready);
        return true;
    }
    bool DeckIsEmpty(int deck) const override { return decks[size_t(deck)].path.isEmpty(); }
    void PlayDeck(int deck) override
    {
        calls << QStringLiteral("play %1").arg(deck);
        // Playing an empty slot is logged but changes nothing, and playing an already playing slot
        // reports nothing new.
        if (!DeckIsEmpty(deck) && decks[size_t(deck)].state != DeckState::Playing)
            report(deck, DeckState::Playing);
    }
    void PauseDeck(int deck) override
    {
        calls << QStringLiteral("pause %1").arg(deck);
        // Pause toggles: Playing becomes Paused and Paused becomes Playing, while a Ready slot is
        // left as it is.
        if (decks[size_t(deck)].state == DeckState::Playing)
            report(deck, DeckState::Paused);
        else if (decks[size_t(deck)].state == DeckState::Paused)
            report(deck, DeckState::Playing);
    }
    void StopDeck(int deck) override
    {
        calls << QStringLiteral("stop %1").arg(deck);
        const bool had = !DeckIsEmpty(deck);
        const int volume = decks[size_t(deck)].volume;
        decks[size_t(deck)] = Deck {};
        decks[size_t(deck)].volume = volume;
        // Stopping an empty slot reports nothing, so only a real close reaches the player.
        if (had)
            report(deck, DeckState::Ready);
    }
    // The engine ending a song by itself: the slot closes.
    void endByItself(int deck)
    {
        // Only the path is cleared, so length and position keep their last values while
        // DeckIsEmpty turns true; nothing is logged.
        decks[size_t(deck)].path.clear();
        report(deck, DeckState::Ready);
    }
    qint64 GetPosition(int deck) const override { return decks[size_t(deck)].position; }
    void Seek(int deck, qint64 seconds) override
    {
        calls << QStringLiteral("seek %1 %2").arg(deck).arg(seconds);
        // Stored as given, with no check against the length.
        decks[size_t(deck)].position = seconds;
    }
    qint64 GetLength(int deck) const override { return decks[size_t(deck)].length; }
    int GetBitrate(int deck) const override { return DeckIsEmpty(deck) ? 0 : 128; }
    int GetFrequency(int deck) const override { return DeckIsEmpty(deck) ? 0 : 44100; }
    void SetDeckVolume(int deck, int volume) override { decks[size_t(deck)].volume = volume; }
    void DeckMadeCurrent(int deck) override { calls << QStringLiteral("current %1").arg(deck); }
};

} // namespace wc::test
