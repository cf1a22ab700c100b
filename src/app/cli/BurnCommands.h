#pragma once

#include <QStringList>

// Commands of the burner: burn (a playlist as an audio CD or a data disc,
// onto a writer or an image file through stdio:PATH) and drives (the
// writers and what is in them). Progress on stderr, JSON on stdout.
namespace wc::cli {

int BurnCommand(const QStringList &args);
int DrivesCommand(const QStringList &args);

} // namespace wc::cli
