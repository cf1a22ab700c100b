#include "playback/MixerCommand.h"

namespace wc {

QStringList MixerCommand(const std::function<QString(const QString &program)> &findProgram)
{
    for (const QString name : {QStringLiteral("pavucontrol"), QStringLiteral("qasmixer")}) {
        const QString path = findProgram(name);
        if (!path.isEmpty())
            return {path};
    }
    const QString alsamixer = findProgram(QStringLiteral("alsamixer"));
    if (alsamixer.isEmpty())
        return {};
    // A text program needs a terminal; without one it cannot be shown.
    const QString terminal = findProgram(QStringLiteral("x-terminal-emulator"));
    if (terminal.isEmpty())
        return {};
    return {terminal, QStringLiteral("-e"), alsamixer};
}

} // namespace wc
