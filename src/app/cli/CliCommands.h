#pragma once

#include <QStringList>

namespace wc::cli {

// Runs one command line (without the program name); returns the exit code.
int Run(const QStringList &arguments);

} // namespace wc::cli
