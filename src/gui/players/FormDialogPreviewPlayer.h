#pragma once

#include "gui/base/FormFPDialogMain.h"
#include "playback/DeckPlayer.h"
#include "recorder/Mixer.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace wc {

class TFormMP3Player4;

// The modal window in which the playlist view plays one song: the effects
// player without its effects, cue, crossfade, preview and next buttons,
// closing when the song ends or is stopped (Escape closes too, without a
// cue position). The output device comes from the setting PLAYER/Device and
// goes back there when the member chose another; with PLAYER/Preview on the
// song plays from its middle to its end. With autoplay switched on, the song
// the owner offers through NextSong follows without a gap.
//
// User-interface thread only; Run blocks in the dialog's event loop.
class TFormDialogPreviewPlayer : public TFormFPDialogMain {
    Q_OBJECT
public:
    // mixer: the sound card's mixer for the volume bar; null takes
    // CreateAudioMixer().
    explicit TFormDialogPreviewPlayer(QWidget *parent = nullptr, std::unique_ptr<TAudioMixer> mixer = nullptr);
    ~TFormDialogPreviewPlayer() override;

    // The song to play; HasFile tells whether it existed when set.
    void SetFile(const QString &path);
    QString FileName;
    bool HasFile = false;
    QString Artist;
    QString Title;
    // Where the song starts, whole seconds.
    qint64 StartPosition = 0;
    // Set by the player's cue; -1 when none.
    qint64 CuePosition = -1;

    void HideCue();
    // Without a file: false, and no dialog is shown. Otherwise plays the
    // song and shows the dialog modally until it closes.
    bool Run();
    // Run without waiting: plays and shows the dialog (window-modal), true
    // when it plays. For owners that wait themselves, and for tests.
    bool Start();

    TFormMP3Player4 *Player() const { return m_player; }

    // Asked for the song to follow when autoplay is on (see DeckPlayer).
    std::function<std::optional<DeckSong>()> NextSong;
    // The song offered by NextSong now plays; FileName, Title and Artist
    // name it.
    std::function<void()> OnSongChange;

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    bool PlayTheSong();

    TFormMP3Player4 *m_player;
    QString m_deviceAtStart;
    bool m_closing = false;
};

} // namespace wc
