#pragma once

#include "gui/base/AppFixture.h"
#include "support/Signals.h"
#include "support/Wait.h"

#include <QFile>

// What the player window tests share: a program folder with settings (an
// INI of the test's choosing) and songs made for the test.
namespace wc::test {

class PlayerWindowTest : public AppTest {
protected:
    void prepareProgramDir() override
    {
        QFile ini(programDir() + "Wavecatchery.Ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(iniText.toUtf8());
    }
    // A tone song as a constant bit rate MP3 (44.1 kHz stereo, 128 kbit/s).
    QString toneSong(const QString &name, double seconds, double hz = 440, double amplitude = 0.5)
    {
        const QString path = file(name);
        writeFile(path, EncodeMp3(Sine(hz, seconds, 44100, 2, amplitude), 44100, 2, 128));
        return path;
    }

    QString iniText = QStringLiteral("[GLOBAL]\nLanguage=0\n");
};

} // namespace wc::test
