#pragma once

#include <QByteArray>

namespace wc::test {

// Names the built data folder and command-line program for the tests, and
// keeps window tests off any real display.
inline void PrepareTestEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("WC_DATA_DIR"))
        qputenv("WC_DATA_DIR", WC_TEST_DATA_DIR);
    if (qEnvironmentVariableIsEmpty("WC_CLI"))
        qputenv("WC_CLI", WC_TEST_CLI);
}

} // namespace wc::test
