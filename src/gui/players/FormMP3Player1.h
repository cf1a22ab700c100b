#pragma once

#include "gui/base/FormFPDialogMain.h"
#include "playback/DeckMediaControl.h"
#include "playback/DeckPlayer.h"
#include "playback/IDeckSound.h"

#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QSlider;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace wc {

class MprisService;

// The generic two-deck player window: per deck a banner with the song,
// state, rate and time labels, a position slider and the transport buttons;
// deck 1 waits hidden behind deck 0. It plays nothing itself: the rules are
// DeckPlayer's, the sound goes through the IDeckSound operations, which do
// nothing here and which a concrete player (TFormMP3Player4) implements.
// Space plays or pauses, Left and Right seek five seconds.
//
// User-interface thread only; nothing here blocks (opening a song is the
// sound side's business and returns at once).
class TFormMP3Player1 : public TFormFPDialogMain, public IDeckSound {
    Q_OBJECT
public:
    explicit TFormMP3Player1(QWidget *parent = nullptr, const QString &objectName = QString());
    ~TFormMP3Player1() override;

    DeckPlayer &Decks() { return m_decks; }

    // Operations for the owner.
    bool PlayFile(const QString &path);
    void SetBanner(const QString &text);
    void PlayIfPossible() { m_decks.PlayIfPossible(); }
    void StopIfPossible() { m_decks.StopIfPossible(); }
    void SetAutoPlay(bool on);
    void SetPreview(bool on);
    void SetCrossfade(bool on);

    // Puts a song on the current deck, ready to play from start seconds.
    virtual bool LoadSong(const QString &path, const QString &title, qint64 start, const QString &artist);
    virtual bool LoadAndAutoPlay(const QString &path, const QString &title, qint64 start, const QString &artist);
    // Sets the fade table and the deck volumes (here: all 0).
    virtual void InitDriver();
    virtual void ShowInfo();
    virtual QString DriverVersion() const { return QStringLiteral("0.0"); }
    // Here: starts the desktop's mixer program (MixerProgram), or says that
    // there is none.
    virtual void ShowVolume();
    // Program and arguments; at creation the first mixer found on PATH.
    QStringList MixerProgram;

    // IDeckSound: the generic player has no sound.
    bool OpenDeck(int, const QString &) override { return false; }
    bool DeckIsEmpty(int) const override { return true; }
    void PlayDeck(int) override { }
    void PauseDeck(int) override { }
    void StopDeck(int) override { }
    qint64 GetPosition(int) const override { return 0; }
    void Seek(int, qint64) override { }
    qint64 GetLength(int) const override { return 0; }
    int GetBitrate(int) const override { return 0; }
    int GetFrequency(int) const override { return 0; }
    void SetDeckVolume(int, int) override { }

    // Events for the owner (a later assignment replaces an earlier one).
    std::function<void(TFormMP3Player1 *)> OnPlay;
    std::function<void(TFormMP3Player1 *)> OnPause;
    std::function<void(TFormMP3Player1 *)> OnStop;
    std::function<void(TFormMP3Player1 *)> OnNext;
    std::function<void(TFormMP3Player1 *, qint64 position)> OnCue;

    QAction *Action(const QString &name) const;
    // A deck's control by its name without the deck digit ("LabelStatus",
    // "RxSlider", "RxButtonPlaying", ...).
    QWidget *DeckControl(int deck, const QString &name) const;
    QMenu *PopupMenu() const { return m_popup; }

    // Shows the deck's state as DeckPlayer reports it.
    void UpdateDeck(int deck);

protected:
    // Where a concrete player adds its panels below the decks.
    QVBoxLayout *BodyLayout() const { return m_body; }
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct DeckControls {
        QFrame *panel = nullptr;
        QLabel *banner = nullptr;
        QLabel *status = nullptr;
        QLabel *rate = nullptr;
        QLabel *playTime = nullptr;
        QLabel *time = nullptr;
        QSlider *slider = nullptr;
        std::array<QToolButton *, 9> buttons {};
    };
    QAction *MakeAction(const char *name, const QString &hint, bool checkable = false);
    void BuildDeck(int deck);
    void UpdateActions();

    DeckPlayer m_decks;
    // The desktop's media keys and panels see the current deck.
    DeckMediaControl m_media {m_decks, *this};
    std::unique_ptr<MprisService> m_mpris;
    std::array<DeckControls, 2> m_deck;
    QStackedWidget *m_stack;
    QVBoxLayout *m_body;
    QMenu *m_popup;
};

} // namespace wc
