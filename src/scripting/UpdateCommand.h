#pragma once

#include "scripting/UpdateMacros.h"

#include <QString>
#include <QStringList>

namespace wc {

// The program an update script asks to run after the download: its command
// line is split into the program and its arguments (blanks separate them,
// double quotes group them, "" inside quotes stands for one quote) before
// any macro is expanded, and each argument is expanded on its own; the
// program is then started directly, never by a shell. So a folder name
// with blanks, quotes, ";" or "$(...)" stays one argument and runs nothing.
// User-interface thread (Run waits with the event loop running).
class UpdateCommand {
public:
    static QStringList Split(const QString &commandLine);

    // Splits the script's text and expands the macros of each argument.
    void Set(const QString &scriptText, const UpdateMacros &macros);
    void Clear() { m_arguments.clear(); }
    bool IsEmpty() const { return m_arguments.isEmpty(); }
    // Program first.
    const QStringList &Arguments() const { return m_arguments; }

    // Without a hand-over file, a command that quotes anything is cut
    // before its first quoted argument: what the script quoted was meant
    // for the hand-over.
    void DropQuotedTail(const QString &scriptText, const UpdateMacros &macros);
    void Append(const QString &argument) { m_arguments.append(argument); }

    // Starts the program; with wait, returns when it has ended, the events
    // running meanwhile. True when it started.
    bool Run(bool wait) const;

private:
    QStringList m_arguments;
};

} // namespace wc
