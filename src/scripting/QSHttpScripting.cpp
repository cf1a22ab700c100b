/*
 * Hosts the update server's scripts. The constructor makes this host the target of Writeln and
 * gives the engine the library that Library builds once. RunScript loads the lines, and Run
 * compiles them, binds the variable Script to this host, executes, and logs each outcome through
 * WriteLog. Scripts reach the owner's OnNotify handler through DoNotify.
 */
#include "scripting/QSHttpScripting.h"

#include "scripting/ScriptLibrary.h"

namespace wc {

namespace {

// The process-wide target of Writeln; scripts and hosts live on the
// user-interface thread only.
TQSHttpScripting *g_writelnTarget = nullptr;

} // namespace

TQSHttpScripting::TQSHttpScripting(QNetworkAccessManager *network, QObject *parent)
    : TQSHttpParser(network, parent)
    , m_engine(Library())
{
    m_engine.SetTimeLimit(DefaultTimeLimitMs);
    // Each new host replaces the previous Writeln target, so the host created last receives all
    // Writeln output.
    g_writelnTarget = this;
}

TQSHttpScripting::~TQSHttpScripting()
{
    // The target is cleared only while it still points here, so destroying an older host leaves a
    // newer host's target in place.
    if (g_writelnTarget == this)
        g_writelnTarget = nullptr;
}

TQSHttpScripting *TQSHttpScripting::WritelnTarget() { return g_writelnTarget; }

const ScriptLibrary &TQSHttpScripting::Library()
{
    // Built on the first call and never freed; the function-local static ensures the build happens
    // only once.
    static const ScriptLibrary *library = [] {
        auto *made = new ScriptLibrary;
        DeclareApi(*made);
        return made;
    }();
    return *library;
}

void TQSHttpScripting::WriteLog(const QString &line)
{
    if (Log)
        Log->append(line);
    if (OnLogLine)
        OnLogLine(line);
}

bool TQSHttpScripting::RunScript(const QStringList &lines)
{
    m_engine.SetScript(lines);
    return Run();
}

bool TQSHttpScripting::Run()
{
    const bool compiled = m_engine.Compile();
    for (const QString &message : m_engine.CompilerMessages())
        WriteLog(QStringLiteral("Compiler: ") + message);
    if (!compiled) {
        WriteLog(QStringLiteral("Compiling failed"));
        return false;
    }
    WriteLog(QStringLiteral("Compiled succesfully"));
    // A fresh host object is bound on every run, so in the script, Script always refers to this
    // host.
    m_engine.SetVariable(QStringLiteral("Script"), ScriptValue::Obj(scriptObject()));
    if (!m_engine.Execute()) {
        WriteLog(QStringLiteral("%1 at %2.%3")
                     .arg(m_engine.ErrorText())
                     .arg(m_engine.ErrorProcNo())
                     .arg(m_engine.ErrorPosition()));
        return false;
    }
    WriteLog(QStringLiteral("Succesfully executed"));
    return true;
}

void TQSHttpScripting::DoNotify(int scriptId, const QString &scriptText, int &resultCode)
{
    // -1 is the result when no handler sets a code. handled starts true, so the script goes on
    // unless the handler clears it.
    resultCode = -1;
    bool handled = true;
    if (OnNotify)
        OnNotify(*this, scriptId, scriptText, handled, resultCode);
    if (!handled)
        m_engine.Stop();
}

} // namespace wc
