/*
 * Builds a frameless splash window with a picture above a 0 to 100 progress gauge. The gauge's
 * format string serves as the progress text and is offered as the translated property
 * ProgressText. The window size follows the picture, and the window is centred on the primary
 * screen before FinishCreate runs.
 */
#include "gui/shell/FormIntro.h"

#include "config/ZephraSettings.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace wc {

TIntro::TIntro(QWidget *parent)
    : TFormFPDialogMain(parent, QStringLiteral("Intro"))
    , m_picture(new QLabel(this))
    , m_gauge(new QProgressBar(this))
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_picture->setObjectName(QStringLiteral("ImageIntro"));
    m_gauge->setObjectName(QStringLiteral("GaugeIntro"));
    layout->addWidget(m_picture);
    layout->addWidget(m_gauge);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setFixedHeight(20);
    m_gauge->setTextVisible(true);
    SetProgressText(QStringLiteral("Initialisierung ..."));

    QPixmap picture;
    if (const QString file = PictureFile(); !file.isEmpty())
        picture.load(file);
    int width = 320;
    if (!picture.isNull()) {
        m_picture->setPixmap(picture);
        width = picture.width() + 3;
    } else {
        m_picture->hide();
    }
    // The width is three pixels wider than the picture: a 400 x 300 picture gives 403 x 320.
    // Without a picture the window is 320 wide and only as high as the 20 pixel gauge.
    setFixedSize(width, (picture.isNull() ? 0 : picture.height()) + m_gauge->height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FinishCreate();
}

QString TIntro::PictureFile()
{
    // Without installed settings there is no picture, and the empty name skips loading.
    if (!HasSettings())
        return QString();
    // The program folder is joined with no separator added. The fallback below is returned without
    // checking that it exists, so a missing Intro.bmp leaves the picture null and its label
    // hidden.
    const QString localised = QStringLiteral("%1Intro_%2.bmp").arg(Settings().ProgramDir()).arg(Settings().Language());
    if (QFile::exists(localised))
        return localised;
    return Settings().ProgramDir() + QStringLiteral("Intro.bmp");
}

void TIntro::RegisterTranslatedProperties()
{
    TFormFPDialogMain::RegisterTranslatedProperties();
    // The gauge text is translated together with the other registered properties.
    TranslatedProperties << QStringLiteral("ProgressText");
}

void TIntro::Advance(int n)
{
    // The value is clamped: at 95 an advance of 10 stops at 100. repaint paints the gauge at once
    // instead of waiting for the event loop.
    m_gauge->setValue(qMin(m_gauge->maximum(), m_gauge->value() + n));
    m_gauge->repaint();
}

int TIntro::Position() const { return m_gauge->value(); }

// The text is the gauge's format string, so a %p in it would be shown as the percentage.
QString TIntro::ProgressText() const { return m_gauge->format(); }

void TIntro::SetProgressText(const QString &text) { m_gauge->setFormat(text); }

} // namespace wc
