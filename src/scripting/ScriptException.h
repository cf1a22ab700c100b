#pragma once

#include "scripting/ScriptObject.h"

#include <QString>

namespace wc {

class ScriptLibrary;

// An exception object of a script: what `raise Exception.Create('...')`
// raises and what `on E: Exception do` receives, also for the run errors
// a script catches (their text is the Message).
class ScriptException : public ScriptObject {
public:
    ScriptException(const ScriptClass *cls, const QString &message)
        : m_class(cls)
        , m_message(message)
    {
    }
    const ScriptClass *Class() const override { return m_class; }
    const QString &Message() const { return m_message; }
    void SetMessage(const QString &message) { m_message = message; }

    // Declares TObject and Exception (Create(Msg), Message) to scripts.
    static void Declare(ScriptLibrary &library);

private:
    const ScriptClass *m_class;
    QString m_message;
};

} // namespace wc
