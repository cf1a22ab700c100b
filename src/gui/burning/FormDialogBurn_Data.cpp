/*
 * The data disc version of the burn dialog. It sums the song files' bytes and draws them against
 * the medium's free space, or draws no scale when no free space is known.
 */
#include "gui/burning/FormDialogBurn_Data.h"

#include "gui/burning/BurnSizeBar.h"
#include "library/PlayList.h"

#include <QFileInfo>

namespace wc {

TFormDialogBurn_Data::TFormDialogBurn_Data(QWidget *parent, TBurningSDK::BurnerFactory factory)
    : TFormDialogBurn_Global(parent, QStringLiteral("FormDialogBurn_Data"), std::move(factory))
{
    setWindowTitle(QStringLiteral("Musik CD/DVD brennen [%s]"));
    FinishCreate();
    DrawSizeBar();
}

qint64 TFormDialogBurn_Data::SongBytes() const
{
    qint64 bytes = 0;
    for (int i = 0; SongList() && i < SongList()->Count(); ++i) {
        const TPlayListType *song = SongList()->EntryAt(i);
        // A stored length of 0 or less falls back to the file's size on disk. A missing file
        // counts as 0.
        bytes += song->FileLength > 0 ? song->FileLength : QFileInfo(song->Path + song->FileName).size();
    }
    return bytes;
}

void TFormDialogBurn_Data::DrawSizeBar()
{
    // With no medium read, or a full one, the bar shows only its background.
    if (FreeBytes() <= 0) {
        SizeBar()->Clear();
        return;
    }
    SizeBar()->SetDataScale(FreeBytes());
    SizeBar()->SetUsed(double(SongBytes()));
}

} // namespace wc
