#pragma once

#include <QStringList>

// `script`: runs a download-finder script in the host the program uses, for
// the people who write the service's scripts.
namespace wc::cli {

int ScriptCommand(const QStringList &args);

} // namespace wc::cli
