#pragma once

#include "scripting/ScriptError.h"
#include "scripting/ScriptTree.h"

#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <vector>

namespace wc {

class ScriptClass;

// Walks a compiled program: runs its main block on the given globals. Runs
// synchronously on the calling thread; the routines it calls may block
// (fetches) and let other handlers run meanwhile, which may ask it to stop.
// Run errors leave Run() as ScriptError with the routine number and
// position filled in.
class ScriptInterpreter {
public:
    // Calls nested deeper than this are a run error, not a crash.
    static constexpr int MaxCallDepth = 400;

    // exceptionClass: the class of the objects run errors become when a
    // script catches them.
    ScriptInterpreter(
        const ScriptProgram &program, std::vector<ScriptValue> &globals, const ScriptClass *exceptionClass);

    // 0: no limit. Checked between statements and loop turns.
    void SetTimeLimit(qint64 ms) { m_timeLimitMs = ms; }
    // Ends the run after the statement or call under way, from a routine the
    // script called (or any thread).
    void RequestStop() { m_stop = true; }

    void Run();

private:
    enum class Flow { Normal, Break, Continue, Exit };
    struct Frame {
        const ScriptRoutine *routine = nullptr;
        std::vector<ScriptValue> values;
        std::vector<ScriptValue *> refs;
    };

    // Statements (ScriptInterpreter.cpp)
    void execute(const ScriptStmt &stmt);
    void executeNode(const ScriptStmt &stmt);
    void executeList(const std::vector<std::unique_ptr<ScriptStmt>> &list);
    void executeFor(const ScriptStmt &stmt);
    void executeCase(const ScriptStmt &stmt);
    void executeTryFinally(const ScriptStmt &stmt);
    void executeTryExcept(const ScriptStmt &stmt);
    [[noreturn]] void executeRaise(const ScriptStmt &stmt);
    bool loopTurn(); // false when the loop ends (break or exit)
    void step();
    bool condition(const ScriptExpr &expr);

    // Expressions (ScriptInterpreterExpressions.cpp)
    ScriptValue evaluate(const ScriptExpr &expr);
    ScriptValue evaluateNode(const ScriptExpr &expr);
    ScriptValue evaluateBinary(const ScriptExpr &expr);
    ScriptValue evaluateMember(const ScriptExpr &expr);
    ScriptValue evaluateItems(const ScriptExpr &expr);
    ScriptValue indexed(const ScriptValue &base, const ScriptValue &index);
    ScriptValue callRoutine(const ScriptExpr &expr);
    ScriptValue callNative(const ScriptSignature &signature, const ScriptNativeFn &fn,
        const std::vector<std::unique_ptr<ScriptExpr>> &args, ScriptObject *self);
    ScriptValue callMethod(const ScriptExpr &expr);
    ScriptValue construct(const ScriptExpr &expr);
    ScriptObject &objectOf(const ScriptValue &value, const QString &member);
    ScriptValue *storage(const ScriptExpr &expr);
    void assign(const ScriptExpr &target, const ScriptValue &value);
    void store(ScriptValue *slot, const ScriptType *type, const ScriptValue &value);

    const ScriptProgram &m_program;
    std::vector<ScriptValue> &m_globals;
    const ScriptClass *m_exceptionClass;
    Frame *m_frame = nullptr;
    int m_depth = 0;
    Flow m_flow = Flow::Normal;
    std::vector<std::shared_ptr<ScriptObject>> m_handling; // exceptions whose handlers run, for raise;
    QElapsedTimer m_clock;
    qint64 m_timeLimitMs = 0;
    unsigned m_steps = 0;
    std::atomic<bool> m_stop = false;
};

} // namespace wc
