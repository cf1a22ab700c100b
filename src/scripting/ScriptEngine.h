#pragma once

#include "scripting/ScriptPos.h"
#include "scripting/ScriptTree.h"
#include "scripting/ScriptValue.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace wc {

class ScriptInterpreter;
class ScriptLibrary;

// Compiles and runs one script against a library: the text is kept as
// lines, compiled once, and run as often as wanted. Compiler messages name
// line and column; a failed run leaves its error text (naming the routine
// and the line and column), the number of the routine (0 the main block,
// then the script's routines in the order of their headings) and the
// position (offset in the text).
//
// Used on one thread (the user-interface thread in the program); Execute()
// blocks until the script ends, and while it runs only Stop() may be
// called, by a routine the script called or by a handler that ran during a
// fetch. The library must outlive the engine.
class ScriptEngine {
public:
    explicit ScriptEngine(const ScriptLibrary &library);
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine &) = delete;
    ScriptEngine &operator=(const ScriptEngine &) = delete;

    // Replaces the text; the compiled program is dropped.
    void SetScript(const QStringList &lines);
    const QStringList &Script() const { return m_lines; }

    // True when the text compiles. Either way CompilerMessages() holds what
    // the compiler said ("[Error] line 3, column 14: ';' expected but 'end'
    // found").
    bool Compile();
    const QStringList &CompilerMessages() const { return m_messages; }

    // A value of a variable the library declares, for the next runs.
    void SetVariable(const QString &name, const ScriptValue &value);
    // The longest a run may take, in milliseconds (0: no limit).
    void SetTimeLimit(qint64 ms) { m_timeLimitMs = ms; }
    qint64 TimeLimit() const { return m_timeLimitMs; }

    // Runs the compiled program. False when it was not compiled, is already
    // running, or the run failed (see the error accessors).
    bool Execute();
    bool Running() const { return m_interpreter != nullptr; }
    // Ends the running script after the call under way.
    void Stop();

    const QString &ErrorText() const { return m_errorText; }
    int ErrorProcNo() const { return m_errorProcNo; }
    int ErrorPosition() const { return m_errorPos.offset; }
    ScriptPos ErrorPos() const { return m_errorPos; }

private:
    void fail(const QString &message, ScriptPos pos, int routine);

    const ScriptLibrary &m_library;
    QStringList m_lines;
    std::unique_ptr<ScriptProgram> m_program;
    QStringList m_messages;
    std::vector<ScriptValue> m_variables; // by the library's variable index
    qint64 m_timeLimitMs = 0;
    ScriptInterpreter *m_interpreter = nullptr; // while running
    QString m_errorText;
    int m_errorProcNo = -1;
    ScriptPos m_errorPos;
};

} // namespace wc
