/*
 * Takes one script from text to run. Compile joins the lines with newlines and parses them into a
 * program, which is kept until the text changes. Execute builds a fresh interpreter on the stack
 * for each run and seeds its globals from the values set for the library's variables. The
 * interpreter pointer is published only while Run is under way, so Stop can reach it. Errors the
 * run throws become text, a routine number and a position through fail.
 */
#include "scripting/ScriptEngine.h"

#include "scripting/ScriptInterpreter.h"
#include "scripting/ScriptLibrary.h"
#include "scripting/ScriptParser.h"

#include <new>

namespace wc {

ScriptEngine::ScriptEngine(const ScriptLibrary &library)
    : m_library(library)
    , m_variables(size_t(library.VariableNames().size()))
{
}

ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::SetScript(const QStringList &lines)
{
    m_lines = lines;
    m_program.reset();
    m_messages.clear();
}

bool ScriptEngine::Compile()
{
    m_messages.clear();
    auto program = std::make_unique<ScriptProgram>();
    const QString text = m_lines.join(QLatin1Char('\n'));
    ScriptParser parser(m_library, text);
    // On failure only one message, the parser's error, is kept; a successful compile leaves the
    // list empty.
    if (!parser.ParseProgram(*program)) {
        m_program.reset();
        m_messages << QStringLiteral("[Error] line %1, column %2: %3")
                          .arg(parser.ErrorPos().line)
                          .arg(parser.ErrorPos().column)
                          .arg(parser.ErrorText());
        return false;
    }
    m_program = std::move(program);
    return true;
}

void ScriptEngine::SetVariable(const QString &name, const ScriptValue &value)
{
    const int index = m_library.FindVariable(name);
    // Names the library does not declare are ignored.
    if (index >= 0)
        m_variables[size_t(index)] = value;
}

void ScriptEngine::Stop()
{
    if (m_interpreter)
        m_interpreter->RequestStop();
}

void ScriptEngine::fail(const QString &message, ScriptPos pos, int routine)
{
    m_errorProcNo = routine;
    m_errorPos = pos;
    // Routine 0, -1 and any number outside the program's routines are all reported as the main
    // block.
    const QString where = routine > 0 && m_program && routine < int(m_program->routines.size())
        ? m_program->routines[size_t(routine)]->signature.name
        : QStringLiteral("the main block");
    m_errorText = QStringLiteral("Runtime error in %1, line %2, column %3: %4")
                      .arg(where)
                      .arg(pos.line)
                      .arg(pos.column)
                      .arg(message);
}

bool ScriptEngine::Execute()
{
    m_errorText.clear();
    m_errorProcNo = -1;
    m_errorPos = {};
    if (m_interpreter) {
        m_errorText = QStringLiteral("The script is already running");
        return false;
    }
    if (!m_program) {
        m_errorText = QStringLiteral("The script is not compiled");
        return false;
    }
    // Every run starts from fresh globals; the program's own follow the
    // library's.
    std::vector<ScriptValue> globals;
    for (size_t i = 0; i < m_program->globalTypes.size(); ++i)
        globals.push_back(i < m_variables.size() ? m_variables[i] : ScriptValue::Initial(m_program->globalTypes[i]));
    ScriptInterpreter interpreter(*m_program, globals, m_library.FindClass(QStringLiteral("Exception")));
    interpreter.SetTimeLimit(m_timeLimitMs);
    m_interpreter = &interpreter;
    bool ok = false;
    try {
        interpreter.Run();
        ok = true;
    } catch (const ScriptError &error) {
        fail(error.message, error.pos, error.routine);
    } catch (const std::bad_alloc &) {
        // Out of memory carries no position, and routine 0 names the main block.
        fail(QStringLiteral("Out of memory"), {}, 0);
    }
    m_interpreter = nullptr;
    return ok;
}

} // namespace wc
