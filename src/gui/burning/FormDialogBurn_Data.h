#pragma once

#include "gui/burning/FormDialogBurn_Global.h"

namespace wc {

// Burns the song files onto a data CD or DVD (a Joliet file system, the
// list's name as the volume label), as many discs as the medium's free
// space asks for; closing the disc is the member's choice. The size bar
// shows the songs' bytes against the medium's free space.
// User-interface thread only.
class TFormDialogBurn_Data : public TFormDialogBurn_Global {
    Q_OBJECT
public:
    explicit TFormDialogBurn_Data(QWidget *parent = nullptr, TBurningSDK::BurnerFactory factory = {});

    // Bytes of the song files.
    qint64 SongBytes() const;

protected:
    int ProjectType() const override { return TBurningSDK::ProjectData; }
    BurnKind Kind() const override { return BurnKind::Data; }
    void DrawSizeBar() override;
};

} // namespace wc
