#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace wc {

// The desktop's mixer program the player's volume button starts: the first
// of pavucontrol, qasmixer and alsamixer that findProgram finds (a path, or
// empty when missing); alsamixer runs in a terminal
// (x-terminal-emulator -e alsamixer). Program and arguments; empty when
// none is installed. Any thread.
QStringList MixerCommand(const std::function<QString(const QString &program)> &findProgram);

} // namespace wc
