#pragma once

#include "scripting/ScriptPos.h"
#include "scripting/ScriptValue.h"

#include <QString>

#include <functional>
#include <vector>

namespace wc {

class ScriptObject;

// One parameter of a routine or method heading.
struct ScriptParameter {
    enum class Mode { Value, Const, Var };
    QString name;
    Mode mode = Mode::Value;
    const ScriptType *type = nullptr;
    bool hasDefault = false;
    ScriptValue defaultValue;
};

// A routine heading as the parser reads it ("function Pos(const Sub, S:
// string): Integer").
struct ScriptSignature {
    QString name;
    std::vector<ScriptParameter> params;
    const ScriptType *result = nullptr; // null for a procedure
    ScriptPos pos;

    int RequiredCount() const
    {
        int n = 0;
        while (n < int(params.size()) && !params[size_t(n)].hasDefault)
            ++n;
        return n;
    }
};

// The arguments a native routine or method receives: each points at a value
// (a var argument at the caller's storage, which the routine may change).
// Arguments left out have their default values. Self is null for routines.
struct ScriptCallArgs {
    ScriptValue *const *args = nullptr;
    int count = 0;
    ScriptObject *self = nullptr;

    ScriptValue &at(int i) const { return *args[i]; }
    qint64 Int(int i) const { return args[i]->AsInt(); }
    bool Bool(int i) const { return args[i]->AsBool(); }
    const QString &Str(int i) const { return args[i]->AsString(); }
};

// Natives throw ScriptError to fail; they run on the thread that runs the
// script.
using ScriptNativeFn = std::function<ScriptValue(const ScriptCallArgs &)>;

} // namespace wc
