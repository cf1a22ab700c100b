/*
 * Wraps a TFormMP3Player4 in a fixed-size dialog that plays FileName. The constructor hides the
 * controls the preview has no use for and turns the player's stop, cue and next reports into
 * closing the dialog or renaming the song. PlayTheSong loads and starts the song; Run then waits
 * in exec, while Start only shows the window. done stops the player with m_closing set, so the
 * stop report does not close the dialog a second time, then saves a newly chosen output device.
 */
#include "gui/players/FormDialogPreviewPlayer.h"

#include "config/ZephraSettings.h"
#include "gui/players/FormMP3Player4.h"
#include "recorder/Mixer.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QVBoxLayout>

namespace wc {

TFormDialogPreviewPlayer::TFormDialogPreviewPlayer(QWidget *parent, std::unique_ptr<TAudioMixer> mixer)
    : TFormFPDialogMain(parent, QStringLiteral("FormDialogPreviewPlayer"))
{
    setWindowTitle(QStringLiteral("Wavecatchery.FM"));
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PanelForm"));
    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize); // a single border: no resizing
    outer->addWidget(panel);
    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(0, 0, 0, 0);

    m_player = new TFormMP3Player4(panel, std::move(mixer));
    // Without this the player form would be a window of its own instead of sitting inside the
    // panel.
    m_player->setWindowFlags(Qt::Widget);
    inner->addWidget(m_player, 0, Qt::AlignTop);
    m_player->EffectsPanel()->hide();
    for (int deck : {0, 1}) {
        // Autoplay stays: with it on, the list's next song follows.
        for (const char *name : {"RxButtonFading", "RxButtonPreview", "RxSpeedButtonNext", "RxButtonCue"})
            m_player->DeckControl(deck, QLatin1String(name))->hide();
    }
    // Autoplay starts off; the autoplay button stays visible, so the member can turn it on.
    m_player->SetAutoPlay(false);
    m_player->Decks().PreviewSeconds = 0;
    // A stop closes the dialog as rejected, unless done is stopping the player itself.
    m_player->OnStop = [this](TFormMP3Player1 *) {
        if (!m_closing)
            reject();
    };
    // The cue keeps its position before closing as accepted, so the caller can read CuePosition
    // once Run returns.
    m_player->OnCue = [this](TFormMP3Player1 *, qint64 position) {
        CuePosition = position;
        if (!m_closing)
            accept();
    };
    m_player->Decks().NextSong = [this]() -> std::optional<DeckSong> { return NextSong ? NextSong() : std::nullopt; };
    // Reached after the next song began; an empty file or the same file changes nothing. Otherwise
    // the dialog takes over the new song's names, and the cue position is cleared because it
    // belonged to the earlier song.
    m_player->OnNext = [this](TFormMP3Player1 *) {
        const DeckSong &song = m_player->Decks().Song(m_player->Decks().CurrentDeck());
        if (song.File.isEmpty() || song.File == FileName)
            return;
        FileName = song.File;
        Title = song.Title;
        Artist = song.Artist;
        CuePosition = -1;
        m_player->SetBanner(Artist + QStringLiteral(" - ") + Title);
        if (OnSongChange)
            OnSongChange();
    };
    if (HasSettings()) {
        // Remembered so that done writes the setting back only when the member picked another
        // device.
        m_deviceAtStart = Settings().PlayerDevice();
        m_player->SelectOutputByName(m_deviceAtStart);
        m_player->SetPreview(Settings().Preview());
    }
    FinishCreate();
}

TFormDialogPreviewPlayer::~TFormDialogPreviewPlayer()
{
    m_player->OnStop = nullptr;
    m_player->OnCue = nullptr;
    m_player->OnNext = nullptr;
    m_player->Decks().NextSong = nullptr;
}

void TFormDialogPreviewPlayer::SetFile(const QString &path)
{
    FileName = path;
    const QFileInfo info(path);
    // A missing path or a folder leaves HasFile false, and PlayTheSong then refuses to play.
    HasFile = info.exists() && info.isFile();
}

void TFormDialogPreviewPlayer::HideCue()
{
    for (int deck : {0, 1})
        m_player->DeckControl(deck, QStringLiteral("RxButtonCue"))->hide();
}

bool TFormDialogPreviewPlayer::PlayTheSong()
{
    if (!HasFile)
        return false;
    // Cleared before loading, so a cue from an earlier run never carries over.
    CuePosition = -1;
    if (!m_player->LoadSong(FileName, Title, StartPosition, Artist))
        return false;
    m_player->Decks().PlaySong();
    m_player->SetBanner(Artist + QStringLiteral(" - ") + Title);
    return true;
}

bool TFormDialogPreviewPlayer::Start()
{
    if (!PlayTheSong())
        return false;
    // Shown without an event loop of its own: the caller's loop keeps running.
    setWindowModality(Qt::ApplicationModal);
    show();
    return true;
}

bool TFormDialogPreviewPlayer::Run()
{
    if (!PlayTheSong())
        return false;
    exec();
    return true;
}

void TFormDialogPreviewPlayer::showEvent(QShowEvent *event)
{
    TFormFPDialogMain::showEvent(event);
    // Centres on the parent's window or, without a parent, on the active window; it is skipped
    // when that window is the dialog itself.
    if (QWidget *main = parentWidget() ? parentWidget()->window() : QApplication::activeWindow(); main && main != this)
        move(main->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    m_player->setFocus();
}

void TFormDialogPreviewPlayer::done(int result)
{
    if (!m_closing) {
        // Stopping reports a stop, which would close the dialog again.
        m_closing = true;
        m_player->StopIfPossible();
        m_closing = false;
    }
    const QString chosen = m_player->ChosenDevice();
    // An empty choice, or the device the dialog started with, leaves the setting alone.
    if (HasSettings() && !chosen.isEmpty() && chosen != m_deviceAtStart) {
        Settings().SetPlayerDevice(chosen);
        m_deviceAtStart = chosen;
    }
    TFormFPDialogMain::done(result);
}

} // namespace wc
