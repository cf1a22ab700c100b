// Test entry for the tests with the real web engine. Run as root (as in
// CI), the engine starts only with its sandbox off; that switch belongs to
// the tests, never to the program.
#include <QApplication>

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    wc::test::PrepareTestEnvironment();
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The web engine's own shutdown on the offscreen platform is not what
    // these tests check (and not always clean): the result is final here.
    std::fflush(nullptr);
    std::_Exit(result);
}
