/*
 * Registers the two base classes scripts rely on. TObject is the root, with no parent and a Free
 * method. Exception sits under it, with a constructor taking the message and a read-write Message
 * property.
 */
#include "scripting/ScriptException.h"

#include "scripting/ScriptLibrary.h"

namespace wc {

void ScriptException::Declare(ScriptLibrary &library)
{
    ScriptClass *object = library.AddClass(QStringLiteral("TObject"), QString());
    object->AddMethod(ScriptSignature {QStringLiteral("Free")}, [](const ScriptCallArgs &call) {
        call.self->Free();
        return ScriptValue();
    });
    ScriptClass *exception = library.AddClass(QStringLiteral("Exception"), QStringLiteral("TObject"));
    // The lambda captures the Exception class, so each object it creates reports that class.
    library.AddConstructor(exception, QStringLiteral("constructor Create(const Msg: string)"),
        [exception](const ScriptCallArgs &call) { return std::make_shared<ScriptException>(exception, call.Str(0)); });
    ScriptClass::Property message;
    message.name = QStringLiteral("Message");
    // Both accessors cast self to ScriptException, relying on every object that reaches this
    // property being one.
    message.get = [](ScriptObject &self, const ScriptValue *) {
        return ScriptValue::Str(static_cast<ScriptException &>(self).Message());
    };
    message.set = [](ScriptObject &self, const ScriptValue *, const ScriptValue &value) {
        static_cast<ScriptException &>(self).SetMessage(value.AsString());
    };
    library.AddProperty(exception, message, QStringLiteral("string"));
}

} // namespace wc
