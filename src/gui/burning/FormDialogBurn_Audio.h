#pragma once

#include "gui/burning/FormDialogBurn_Global.h"

namespace wc {

// Burns the songs as an audio CD, 80 minutes a disc, with the songs' titles
// and artists as CD-TEXT. Burning needs a CD (a medium whose type names
// "CD"); the disc is always closed. The write speed is by default chosen
// automatically: as fast as the songs are decoded with room to spare,
// measured before writing; unticking it lets the member pick from the
// speed list. The size bar shows the songs' minutes on the disc's scale.
// User-interface thread only.
class TFormDialogBurn_Audio : public TFormDialogBurn_Global {
    Q_OBJECT
public:
    explicit TFormDialogBurn_Audio(QWidget *parent = nullptr, TBurningSDK::BurnerFactory factory = {});

    QCheckBox *CheckBoxAutoSpeed() const { return m_autoSpeed; }
    // Minutes of the songs with their gaps, in seconds.
    double SongSeconds() const;

protected:
    int ProjectType() const override { return TBurningSDK::ProjectAudio; }
    BurnKind Kind() const override { return BurnKind::Audio; }
    void DrawSizeBar() override;
    void ApplyBurnSettings(BurnSettings &settings) override;
    bool UsableMedium(const BurnerMedium &medium) const override;

private:
    QCheckBox *m_autoSpeed;
};

} // namespace wc
