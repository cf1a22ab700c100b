// Test entry for code that talks on the session bus: the tests run on a
// private bus of their own (dbus-run-session), never on the desktop's, where
// a running Wavecatchery.FM would hold the names they register. Started
// without one, the program starts itself again inside one; without
// dbus-run-session that fails, and so does the test.
#include <QCoreApplication>

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kMarker = "WC_PRIVATE_SESSION_BUS";

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv(kMarker)) {
        setenv(kMarker, "1", 1);
        std::vector<char *> args {const_cast<char *>("dbus-run-session"), const_cast<char *>("--")};
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::fprintf(stderr, "cannot start dbus-run-session (package dbus-daemon): %s\n", std::strerror(errno));
        return 1;
    }
    wc::test::PrepareTestEnvironment();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
