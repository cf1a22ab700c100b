#pragma once

#include "scripting/ScriptEngine.h"
#include "scripting/ScriptParams.h"
#include "service/QSHttpParser.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace wc {

class ScriptLibrary;

// The host of the service's scripts: a page parser whose operations the
// script calls on the variable Script (bound to this object), with the
// parameters it was given, a result list it may read, fill or replace, and
// notifications to the owner (DoNotify). Messages of the compiler and of the
// run, and the script's Writeln output, go to the owner's log.
//
// Lives on the user-interface thread. Run() blocks until the script ends; its
// fetches keep the interface alive (see TQSHttp), so the owner's handlers
// run during a script. A script that runs longer than the time limit is
// stopped with a message saying so.
class TQSHttpScripting : public TQSHttpParser {
    Q_OBJECT
public:
    // What a run may take unless the owner says otherwise.
    static constexpr int DefaultTimeLimitMs = 60000;

    // The owner's handler of DoNotify: handled arrives true; setting it to
    // false stops the script after the call.
    using TNotifyEvent = std::function<void(
        TQSHttpScripting &host, int scriptId, const QString &scriptText, bool &handled, int &resultCode)>;

    explicit TQSHttpScripting(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~TQSHttpScripting() override;

    void AddParam(const QString &name, const QString &value) { m_params.Add(name, value); }
    void ClearParams() { m_params.Clear(); }
    int ParamCount() const { return m_params.Count(); }
    TScriptParamsData GetParam(int index) { return m_params.GetParam(index); }
    TScriptParams &Params() { return m_params; }

    // Replaces the script text by lines and runs it.
    bool RunScript(const QStringList &lines);
    // Compiles and runs the script text: logs "Compiler: " and each compiler
    // message, then "Compiling failed" (false), or "Compiled succesfully" and
    // after the run "Succesfully executed" (true) or the run's error text,
    // " at ", the routine number, "." and the position (false).
    bool Run();

    // Called by scripts: resultCode becomes -1, then the owner's handler may
    // change it; a handler that answers handled = false stops the script.
    void DoNotify(int scriptId, const QString &scriptText, int &resultCode);

    // The longest a run may take, in milliseconds (0: no limit).
    void SetTimeLimit(int ms) { m_engine.SetTimeLimit(ms); }
    int TimeLimit() const { return int(m_engine.TimeLimit()); }

    // Appends a line to the log (when there is one) and reports it.
    void WriteLog(const QString &line);

    ScriptEngine &Engine() { return m_engine; }

    // The declarations scripts are compiled against, made once.
    static const ScriptLibrary &Library();
    // The host Writeln writes to: the one created last, null once it is gone.
    static TQSHttpScripting *WritelnTarget();

    QStringList ResultList;
    // The owner's log (not owned), may be null: lines are then dropped.
    QStringList *Log = nullptr;
    TNotifyEvent OnNotify;
    // Each log line as it is written, for owners that show them at once.
    std::function<void(const QString &line)> OnLogLine;

private:
    static void DeclareApi(ScriptLibrary &library);
    // What the variable Script holds: this host, as scripts see it.
    std::shared_ptr<ScriptObject> scriptObject();

    TScriptParams m_params;
    ScriptEngine m_engine;
};

} // namespace wc
