/*
 * The audio CD version of the burn dialog. It adds an automatic-speed box to the options panel,
 * measures the songs in seconds with gaps for the size bar, forces the disc closed and turns
 * Joliet off in the settings, and accepts only media whose type names CD.
 */
#include "gui/burning/FormDialogBurn_Audio.h"

#include "gui/burning/BurnSizeBar.h"
#include "gui/burning/DropDownComboBox.h"
#include "library/PlayList.h"

#include <QCheckBox>
#include <QLayout>

namespace wc {

namespace {

// Silence the burner puts before each track.
constexpr double GapSeconds = 2.0;

} // namespace

TFormDialogBurn_Audio::TFormDialogBurn_Audio(QWidget *parent, TBurningSDK::BurnerFactory factory)
    : TFormDialogBurn_Global(parent, QStringLiteral("FormDialogBurn_Audio"), std::move(factory))
{
    // The %s becomes the list's name once SetListName calls RefreshTexts.
    setWindowTitle(QStringLiteral("Audio CD brennen [%s]"));
    CheckBoxJoliet()->setChecked(false);
    CheckBoxFinalize()->hide();
    m_autoSpeed = new QCheckBox(QStringLiteral("Geschwindigkeit nach dem Dekodieren wählen"), OptionsPanel());
    m_autoSpeed->setObjectName(QStringLiteral("CheckBoxAutoSpeed"));
    m_autoSpeed->setToolTip(
        QStringLiteral("so schnell brennen, wie die Titel dekodiert werden können (vor dem Brennen gemessen)"));
    m_autoSpeed->setChecked(true);
    OptionsPanel()->layout()->addWidget(m_autoSpeed);
    // The speed list starts disabled because automatic speed starts ticked. The toggle keeps the
    // two opposite.
    ComboBoxDriveSpeed()->setEnabled(false);
    connect(m_autoSpeed, &QCheckBox::toggled, this, [this](bool on) { ComboBoxDriveSpeed()->setEnabled(!on); });
    setTabOrder(CheckBoxSimulate(), m_autoSpeed);
    FinishCreate();
    DrawSizeBar();
}

double TFormDialogBurn_Audio::SongSeconds() const
{
    double seconds = 0;
    // SongList is checked on every pass, and a null list gives 0. For example, three songs of 200
    // s give 3 * 202 = 606 s.
    for (int i = 0; SongList() && i < SongList()->Count(); ++i)
        seconds += SongList()->EntryAt(i)->DurationSeconds() + GapSeconds;
    return seconds;
}

void TFormDialogBurn_Audio::DrawSizeBar()
{
    SizeBar()->SetAudioScale();
    SizeBar()->SetUsed(SongSeconds());
}

void TFormDialogBurn_Audio::ApplyBurnSettings(BurnSettings &settings)
{
    // This runs last in ChosenSettings, so it overrides the finalize and Joliet boxes whatever
    // they show.
    settings.automaticSpeed = m_autoSpeed->isChecked();
    settings.finalize = true;
    settings.joliet = false;
}

bool TFormDialogBurn_Audio::UsableMedium(const BurnerMedium &medium) const
{
    // The test is case-sensitive. "CD-RW" passes and "DVD+R" fails.
    return medium.type.contains(QLatin1String("CD"));
}

} // namespace wc
