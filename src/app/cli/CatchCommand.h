#pragma once

#include <QStringList>

namespace wc::cli {

// wavecatchery-cli catch [-INIPATH FILE]... [--minutes N] [--json]: signs in
// with the stored member and runs the search-and-record cycle of the window,
// without a window, printing one line per event.
int CatchCommand(const QStringList &args);

} // namespace wc::cli
