#pragma once

#include <QString>
#include <QtGlobal>

namespace wc {

// The sound side of a two-deck player: what the deck logic (DeckPlayer) asks
// of whatever plays the songs. Decks are 0 and 1; times are whole seconds.
// Every call comes from the user-interface thread and returns at once (no
// call waits for audio); a deck without a song answers 0 or empty.
class IDeckSound {
public:
    virtual ~IDeckSound() = default;

    // Opens a song on a deck, ready to play (it does not start). An empty
    // path or a failure leaves the deck empty; false then.
    virtual bool OpenDeck(int deck, const QString &path) = 0;
    virtual bool DeckIsEmpty(int deck) const = 0;
    virtual void PlayDeck(int deck) = 0;
    // Pauses a playing deck and resumes a paused one.
    virtual void PauseDeck(int deck) = 0;
    // Stops and closes the deck's song.
    virtual void StopDeck(int deck) = 0;
    virtual qint64 GetPosition(int deck) const = 0;
    virtual void Seek(int deck, qint64 seconds) = 0;
    virtual qint64 GetLength(int deck) const = 0;
    virtual int GetBitrate(int deck) const = 0;           // kbit/s
    virtual int GetFrequency(int deck) const = 0;         // Hz
    virtual void SetDeckVolume(int deck, int volume) = 0; // 0..100
    // The deck became the one the member hears and handles (after a switch
    // to the next song); per-song settings such as effects follow it.
    virtual void DeckMadeCurrent(int deck) { Q_UNUSED(deck) }
};

} // namespace wc
