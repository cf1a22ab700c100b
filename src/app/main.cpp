// Wavecatchery.FM: the desktop client of the music-recording service.

#include "config/ZephraSettings.h"
#include "gui/base/AppArt.h"
#include "gui/service/ServiceHooks.h"
#include "gui/shell/FormIntro.h"
#include "gui/shell/FormStart.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "platform/StopSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // the web engine needs it
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wavecatchery.FM"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wavecatchery.FM"));
    // Ties the windows to the installed desktop entry (its icon on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("fm.wavecatchery.Wavecatchery"));
    QApplication::setWindowIcon(wc::AppIcon());

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    wc::TZephraSettings settings(wc::SettingsEnvironment::fromSystem(wc::FindProgramFolder(), arguments));
    wc::InstallSettings(&settings);

    // One instance per user: a second start wakes the first and ends.
    wc::SingleInstance instance(settings.AppName());
    if (!instance.claim())
        return 0;

    int result = 0;
    {
        auto intro = std::make_unique<wc::TIntro>();
        intro->show();
        intro->repaint();
        QCoreApplication::processEvents();
        intro->Advance(90);
        wc::TFormStart form(new wc::TServiceHooks);
        QObject::connect(&instance, &wc::SingleInstance::wakeRequested, &form, &wc::TFormStart::WakeUp);
        // A desktop logout sends SIGTERM: the song under way is filed, as
        // when `wavecatchery-cli catch` is stopped. Nothing records before
        // this point, so the signals' default ending is right until here.
        wc::StopSignals stopSignals;
        stopSignals.Watch();
        QObject::connect(&stopSignals, &wc::StopSignals::received, &form, &wc::TFormStart::EndNow);
        form.Startup();
        intro->Advance(10);
        // Ended already (a signal during the start): no main loop to run.
        if (!form.Ended())
            form.show();
        intro.reset();
        if (!form.Ended())
            result = QApplication::exec();
    }
    wc::InstallSettings(nullptr);
    return result;
}
