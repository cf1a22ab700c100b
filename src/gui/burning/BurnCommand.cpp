/*
 * Picks the data or the audio burn dialog, gives it the caller's list and name, runs it modally,
 * and reports whether any disc was really written. The unique_ptr frees the dialog on every way
 * out.
 */
#include "gui/burning/BurnCommand.h"

#include "gui/burning/FormDialogBurn_Audio.h"
#include "gui/burning/FormDialogBurn_Data.h"

#include <memory>

namespace wc {

bool BurnPlaylist(
    QWidget *owner, TPlayList &songs, const QString &listName, bool dataDisc, const TBurningSDK::BurnerFactory &factory)
{
    std::unique_ptr<TFormDialogBurn_Global> dialog;
    if (dataDisc)
        dialog = std::make_unique<TFormDialogBurn_Data>(owner, factory);
    else
        dialog = std::make_unique<TFormDialogBurn_Audio>(owner, factory);
    dialog->SetSongList(&songs);
    dialog->SetListName(listName);
    dialog->exec();
    return dialog->DiscsWritten() > 0;
}

} // namespace wc
