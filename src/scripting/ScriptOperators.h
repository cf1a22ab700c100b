#pragma once

#include "scripting/ScriptTree.h"
#include "scripting/ScriptValue.h"

namespace wc {

// The operators and type rules of the script language, shared by the
// parser (constant expressions) and the interpreter. Each throws ScriptError
// (without a position) on values it cannot take: integers and booleans have
// the arithmetic and logic of Pascal (integers wrap at 64 bits, division by
// zero is an error), strings compare by character codes and join with +.
class ScriptOperators {
public:
    static ScriptValue Unary(ScriptOp op, const ScriptValue &value);
    static ScriptValue Binary(ScriptOp op, const ScriptValue &a, const ScriptValue &b);
    // The value as a variable or parameter of the type takes it (a record
    // copied); a mismatch throws, what names the place ("parameter S").
    static ScriptValue Coerce(const ScriptType *type, const ScriptValue &value, const QString &what);
    static QString OpText(ScriptOp op);

private:
    static int Compare(const ScriptValue &a, const ScriptValue &b, ScriptOp op);
    static bool In(const ScriptValue &value, const ScriptValue &items);
    static ScriptValue Arithmetic(ScriptOp op, qint64 a, qint64 b);
    [[noreturn]] static void Mismatch(ScriptOp op, const ScriptValue &a, const ScriptValue &b);
};

} // namespace wc
