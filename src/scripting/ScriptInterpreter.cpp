/*
 * Walks the statement tree of a compiled program recursively. A Flow flag carries exit, break and
 * continue outward through statement lists and loops. Errors travel as thrown ScriptError values:
 * each enclosing statement stamps in its position and routine number if these are still unset, and
 * try statements catch the non-fatal ones. A stack of handled exceptions serves a bare raise.
 */
#include "scripting/ScriptInterpreter.h"

#include "scripting/ScriptClass.h"
#include "scripting/ScriptException.h"
#include "scripting/ScriptOperators.h"

namespace wc {

namespace {

// The clock is read once every this many steps: reading it each time would
// cost more than most statements.
constexpr unsigned ClockEvery = 256;

// Only unset fields are filled, and the innermost statement catches first, so the error keeps the
// position of the deepest statement.
void Annotate(ScriptError &error, ScriptPos pos, int routine)
{
    if (error.pos.line == 0)
        error.pos = pos;
    if (error.routine < 0)
        error.routine = routine;
}

// A raised object's Message wins over the error's own text, so a handler sees any Message a script
// changed.
QString MessageOf(const ScriptError &error)
{
    if (auto *exception = dynamic_cast<ScriptException *>(error.exception.get()))
        return exception->Message();
    return error.message;
}

} // namespace

ScriptInterpreter::ScriptInterpreter(
    const ScriptProgram &program, std::vector<ScriptValue> &globals, const ScriptClass *exceptionClass)
    : m_program(program)
    , m_globals(globals)
    , m_exceptionClass(exceptionClass)
{
}

void ScriptInterpreter::Run()
{
    const ScriptRoutine &main = *m_program.routines.front();
    Frame frame;
    frame.routine = &main;
    for (const ScriptType *type : main.slotTypes)
        frame.values.push_back(ScriptValue::Initial(type));
    m_frame = &frame;
    m_depth = 0;
    m_flow = Flow::Normal;
    m_handling.clear();
    m_clock.start();
    m_steps = 0;
    try {
        execute(*main.body);
    } catch (...) {
        // m_frame points at this local frame, so it is cleared on every way out, including a
        // throw.
        m_frame = nullptr;
        throw;
    }
    m_frame = nullptr;
}

void ScriptInterpreter::step()
{
    if (m_stop.load(std::memory_order_relaxed))
        throw ScriptError {QStringLiteral("Script stopped by its host"), {}, true};
    // A limit of 0 or less means none. The clock is read on steps 256, 512 and so on, so a run can
    // pass its limit by up to 255 steps. A 1500 ms limit is reported as 1.5 s.
    if (++m_steps % ClockEvery != 0 || m_timeLimitMs <= 0 || m_clock.elapsed() <= m_timeLimitMs)
        return;
    throw ScriptError {QStringLiteral("Script stopped: it ran longer than its time limit of %1 s")
                           .arg(QString::number(double(m_timeLimitMs) / 1000.0)),
        {}, true};
}

bool ScriptInterpreter::condition(const ScriptExpr &expr)
{
    const ScriptValue value = evaluate(expr);
    if (!value.Is(ScriptValue::Kind::Boolean))
        throw ScriptError {QStringLiteral("Type mismatch: Boolean expected, %1 found").arg(value.KindName()), expr.pos};
    return value.AsBool();
}

void ScriptInterpreter::execute(const ScriptStmt &stmt)
{
    try {
        // Stepping before each statement brings the stop and time checks to every statement, and
        // the catch tags errors with this statement's position.
        step();
        executeNode(stmt);
    } catch (ScriptError &error) {
        Annotate(error, stmt.pos, m_frame->routine->number);
        throw;
    }
}

void ScriptInterpreter::executeList(const std::vector<std::unique_ptr<ScriptStmt>> &list)
{
    for (const auto &stmt : list) {
        execute(*stmt);
        // A non-normal flow stops the list and stays set for the enclosing loop or routine.
        if (m_flow != Flow::Normal)
            return;
    }
}

bool ScriptInterpreter::loopTurn()
{
    // Continue ends only this turn, and Break ends the loop and is cleared. Exit stays set and
    // ends the loop, so it passes outward.
    if (m_flow == Flow::Continue)
        m_flow = Flow::Normal;
    if (m_flow == Flow::Break) {
        m_flow = Flow::Normal;
        return false;
    }
    return m_flow == Flow::Normal;
}

void ScriptInterpreter::executeNode(const ScriptStmt &stmt)
{
    using K = ScriptStmt::Kind;
    switch (stmt.kind) {
    case K::Empty: return;
    case K::Assign: assign(*stmt.target, evaluate(*stmt.value)); return;
    case K::Call: evaluate(*stmt.value); return;
    case K::Block: executeList(stmt.body); return;
    case K::If:
        if (condition(*stmt.cond))
            executeList(stmt.body);
        else
            executeList(stmt.other);
        return;
    case K::While:
        while (condition(*stmt.cond)) {
            executeList(stmt.body);
            if (!loopTurn())
                return;
            // Stepping between turns as well means a loop with an empty body is still stopped and
            // timed.
            step();
        }
        return;
    case K::Repeat:
        for (;;) {
            executeList(stmt.body);
            if (!loopTurn() || condition(*stmt.cond))
                return;
            step();
        }
    case K::For: executeFor(stmt); return;
    case K::Case: executeCase(stmt); return;
    case K::TryFinally: executeTryFinally(stmt); return;
    case K::TryExcept: executeTryExcept(stmt); return;
    case K::Raise: executeRaise(stmt);
    case K::Exit:
        if (stmt.value)
            store(&m_frame->values[size_t(m_frame->routine->resultSlot)], m_frame->routine->signature.result,
                evaluate(*stmt.value));
        m_flow = Flow::Exit;
        return;
    case K::Break: m_flow = Flow::Break; return;
    case K::Continue: m_flow = Flow::Continue; return;
    }
}

void ScriptInterpreter::executeFor(const ScriptStmt &stmt)
{
    // Both bounds are evaluated once, before the first turn, and the loop variable is not assigned
    // at all when the range is empty.
    const ScriptValue first = evaluate(*stmt.value);
    const ScriptValue last = evaluate(*stmt.cond);
    if (!first.Is(ScriptValue::Kind::Integer) || !last.Is(ScriptValue::Kind::Integer))
        throw ScriptError {QStringLiteral("Type mismatch: for loops count Integers")};
    const qint64 end = last.AsInt();
    qint64 i = first.AsInt();
    if (stmt.downto ? i < end : i > end)
        return;
    for (;;) {
        store(storage(*stmt.target), stmt.target->type, ScriptValue::Int(i));
        executeList(stmt.body);
        // Testing i against end before stepping keeps the counter from passing the last bound, so
        // counting up to the largest qint64 cannot overflow. For 1 to 3 the variable takes 1, 2
        // and 3 and keeps 3.
        if (!loopTurn() || i == end)
            return;
        i += stmt.downto ? -1 : 1;
        step();
    }
}

void ScriptInterpreter::executeCase(const ScriptStmt &stmt)
{
    const ScriptValue selector = evaluate(*stmt.value);
    for (const ScriptStmt::CaseArm &arm : stmt.arms) {
        // Arms are tried in order and ranges include both ends, so the first arm covering the
        // selector runs and later overlapping arms are ignored.
        for (const auto &[low, high] : arm.ranges) {
            if (ScriptOperators::Binary(ScriptOp::Ge, selector, low).AsBool()
                && ScriptOperators::Binary(ScriptOp::Le, selector, high).AsBool()) {
                execute(*arm.stmt);
                return;
            }
        }
    }
    executeList(stmt.other);
}

void ScriptInterpreter::executeTryFinally(const ScriptStmt &stmt)
{
    try {
        executeList(stmt.body);
    } catch (ScriptError &error) {
        // A run that must end does not run more of the script on its way out.
        if (error.fatal)
            throw;
        Annotate(error, stmt.pos, m_frame->routine->number);
        // The error is copied and rethrown after the finally part; if that part raises instead,
        // its error replaces this one.
        const ScriptError pending = error;
        m_flow = Flow::Normal;
        executeList(stmt.other);
        throw pending;
    }
    const Flow leaving = m_flow; // Exit, Break or Continue still leave after the finally part
    m_flow = Flow::Normal;
    executeList(stmt.other);
    // A flow the finally part set itself takes the place of the saved one.
    if (m_flow == Flow::Normal)
        m_flow = leaving;
}

void ScriptInterpreter::executeTryExcept(const ScriptStmt &stmt)
{
    std::shared_ptr<ScriptObject> exception;
    Frame *const frame = m_frame;
    const int depth = m_depth;
    try {
        executeList(stmt.body);
        return;
    } catch (ScriptError &error) {
        if (error.fatal)
            throw;
        Annotate(error, stmt.pos, frame->routine->number);
        // A run error with no raised object is wrapped in a new Exception carrying its message, so
        // handlers always get an object.
        exception
            = error.exception ? error.exception : std::make_shared<ScriptException>(m_exceptionClass, MessageOf(error));
    }
    // The error may have come out of routines the try part called, so the frame and depth in force
    // at the try are put back.
    m_frame = frame;
    m_depth = depth;
    m_flow = Flow::Normal;
    m_handling.push_back(exception);
    // Done pops the handled exception on every way out of the handlers, including a throw.
    struct Done {
        std::vector<std::shared_ptr<ScriptObject>> &handling;
        ~Done() { handling.pop_back(); }
    } done {m_handling};
    for (const ScriptStmt::Handler &handler : stmt.handlers) {
        // The first handler whose class the exception's class is or inherits from runs, and later
        // handlers are skipped.
        if (!exception->Class()->InheritsFrom(handler.cls))
            continue;
        if (handler.variable)
            store(storage(*handler.variable), nullptr, ScriptValue::Obj(exception));
        execute(*handler.stmt);
        return;
    }
    // When handlers exist but none matches and there is no else part, the same object is raised
    // again from this statement. With no handlers at all, the except part runs for every
    // exception.
    if (!stmt.handlers.empty() && stmt.other.empty())
        throw ScriptError {
            static_cast<ScriptException &>(*exception).Message(), stmt.pos, false, frame->routine->number, exception};
    executeList(stmt.other);
}

void ScriptInterpreter::executeRaise(const ScriptStmt &stmt)
{
    // A bare raise rethrows the innermost exception being handled. Its position is left unset, so
    // the raise statement's own position is stamped in.
    if (!stmt.value) {
        if (m_handling.empty())
            throw ScriptError {QStringLiteral("raise without an exception to raise again")};
        const auto &exception = m_handling.back();
        throw ScriptError {static_cast<ScriptException &>(*exception).Message(), {}, false, -1, exception};
    }
    const ScriptValue value = evaluate(*stmt.value);
    if (value.Is(ScriptValue::Kind::String))
        throw ScriptError {value.AsString()};
    auto *exception = dynamic_cast<ScriptException *>(value.AsObject());
    if (!value.Is(ScriptValue::Kind::Object) || !exception)
        throw ScriptError {
            QStringLiteral("Type mismatch: raise needs an exception object, %1 found").arg(value.KindName())};
    // The object itself is carried, so a handler receives the same instance the script created.
    throw ScriptError {exception->Message(), {}, false, -1, value.ObjectRef()};
}

} // namespace wc
