/*
 * Evaluates the script language's operators on ScriptValues and checks values against declared
 * types. Binary sends comparisons to Compare and set tests to In, integer pairs to Arithmetic, and
 * handles string joining and boolean logic itself. Any other pairing ends in Mismatch, which
 * throws. Integer math runs in unsigned 64 bits through Wrap, so overflow wraps instead of being
 * undefined; nothing here keeps state.
 */
#include "scripting/ScriptOperators.h"

#include "scripting/ScriptClass.h"
#include "scripting/ScriptError.h"
#include "scripting/ScriptObject.h"

#include <limits>

namespace wc {

namespace {

using Kind = ScriptValue::Kind;

// Reads the unsigned result back as signed, so results wrap modulo 2^64: the Int64 maximum plus 1
// comes back as the minimum.
qint64 Wrap(quint64 value) { return qint64(value); }

bool Both(const ScriptValue &a, const ScriptValue &b, Kind kind) { return a.Is(kind) && b.Is(kind); }

} // namespace

QString ScriptOperators::OpText(ScriptOp op)
{
    // Indexed by the ScriptOp value, so these entries must stay in the enum's declaration order.
    static const char *const texts[] = {"+", "-", "*", "/", "div", "mod", "and", "or", "xor", "shl", "shr", "=", "<>",
        "<", ">", "<=", ">=", "in", "-", "not", "+"};
    return QString::fromLatin1(texts[int(op)]);
}

void ScriptOperators::Mismatch(ScriptOp op, const ScriptValue &a, const ScriptValue &b)
{
    throw ScriptError {QStringLiteral("Type mismatch: %1 %2 %3").arg(a.KindName(), OpText(op), b.KindName())};
}

ScriptValue ScriptOperators::Unary(ScriptOp op, const ScriptValue &value)
{
    if (op == ScriptOp::Not && value.Is(Kind::Boolean))
        return ScriptValue::Bool(!value.AsBool());
    // On an integer, not is bitwise complement (not 5 is -6), unlike the boolean not above.
    if (value.Is(Kind::Integer)) {
        if (op == ScriptOp::Not)
            return ScriptValue::Int(~value.AsInt());
        // Negating in unsigned math means that negating the Int64 minimum gives the minimum back
        // instead of overflowing.
        if (op == ScriptOp::Neg)
            return ScriptValue::Int(Wrap(0 - quint64(value.AsInt())));
        if (op == ScriptOp::Plus)
            return value;
    }
    throw ScriptError {QStringLiteral("Type mismatch: %1 %2").arg(OpText(op), value.KindName())};
}

ScriptValue ScriptOperators::Arithmetic(ScriptOp op, qint64 a, qint64 b)
{
    switch (op) {
    case ScriptOp::Add: return ScriptValue::Int(Wrap(quint64(a) + quint64(b)));
    case ScriptOp::Sub: return ScriptValue::Int(Wrap(quint64(a) - quint64(b)));
    case ScriptOp::Mul: return ScriptValue::Int(Wrap(quint64(a) * quint64(b)));
    case ScriptOp::IntDiv:
    case ScriptOp::Mod:
        if (b == 0)
            throw ScriptError {QStringLiteral("Division by zero")};
        // Only the Int64 minimum divided by -1 overflows; unsigned negation returns the minimum
        // for it, and anything mod -1 is 0.
        if (b == -1) // the one quotient that does not fit
            return ScriptValue::Int(op == ScriptOp::Mod ? 0 : Wrap(0 - quint64(a)));
        // C++ truncates toward zero and gives the remainder the dividend's sign: -7 div 2 is -3
        // and -7 mod 2 is -1.
        return ScriptValue::Int(op == ScriptOp::Mod ? a % b : a / b);
    case ScriptOp::And: return ScriptValue::Int(a & b);
    case ScriptOp::Or: return ScriptValue::Int(a | b);
    case ScriptOp::Xor: return ScriptValue::Int(a ^ b);
    // The count is masked to 0..63, so shl 65 shifts by 1; shr moves unsigned bits, so -8 shr 1 is
    // 9223372036854775804, not -4.
    case ScriptOp::Shl: return ScriptValue::Int(Wrap(quint64(a) << (quint64(b) & 63)));
    case ScriptOp::Shr: return ScriptValue::Int(Wrap(quint64(a) >> (quint64(b) & 63)));
    case ScriptOp::Divide:
        throw ScriptError {QStringLiteral("Real numbers are not supported: use div for whole numbers")};
    default: break;
    }
    return {};
}

int ScriptOperators::Compare(const ScriptValue &a, const ScriptValue &b, ScriptOp op)
{
    // Kinds must match, so 1 = '1' throws rather than giving False; booleans order by their AsInt
    // values.
    if (Both(a, b, Kind::Integer) || Both(a, b, Kind::Boolean))
        return a.AsInt() < b.AsInt() ? -1 : (a.AsInt() > b.AsInt() ? 1 : 0);
    // QString::compare orders by UTF-16 code units, so 'B' < 'a' and 'a' <> 'A'.
    if (Both(a, b, Kind::String))
        return a.AsString().compare(b.AsString(), Qt::CaseSensitive);
    // Objects compare by identity and only for = and <>; the 1 for unequal never orders anything,
    // since < and > on objects reach Mismatch.
    if (Both(a, b, Kind::Object) && (op == ScriptOp::Eq || op == ScriptOp::Ne))
        return a.AsObject() == b.AsObject() ? 0 : 1;
    Mismatch(op, a, b);
}

bool ScriptOperators::In(const ScriptValue &value, const ScriptValue &items)
{
    if (!items.Is(Kind::List))
        Mismatch(ScriptOp::In, value, items);
    // Each element is either a value matched with = or a two-element list read as an inclusive
    // range: 5 in [1, [3, 7]] passes 1, then finds 3 <= 5 <= 7. An empty set gives False; an
    // element of another kind throws.
    for (const ScriptValue &item : items.AsItems()) {
        if (item.Is(Kind::List)) { // a range lo..hi
            const auto &ends = item.AsItems();
            // A set written inside a set ("[[]]", "[[1, 2, 3]]") is no range.
            if (ends.size() != 2)
                Mismatch(ScriptOp::In, value, item);
            if (Compare(value, ends.at(0), ScriptOp::Ge) >= 0 && Compare(value, ends.at(1), ScriptOp::Le) <= 0)
                return true;
        } else if (Compare(value, item, ScriptOp::Eq) == 0) {
            return true;
        }
    }
    return false;
}

ScriptValue ScriptOperators::Binary(ScriptOp op, const ScriptValue &a, const ScriptValue &b)
{
    switch (op) {
    case ScriptOp::Eq: return ScriptValue::Bool(Compare(a, b, op) == 0);
    case ScriptOp::Ne: return ScriptValue::Bool(Compare(a, b, op) != 0);
    case ScriptOp::Lt: return ScriptValue::Bool(Compare(a, b, op) < 0);
    case ScriptOp::Gt: return ScriptValue::Bool(Compare(a, b, op) > 0);
    case ScriptOp::Le: return ScriptValue::Bool(Compare(a, b, op) <= 0);
    case ScriptOp::Ge: return ScriptValue::Bool(Compare(a, b, op) >= 0);
    case ScriptOp::In: return ScriptValue::Bool(In(a, b));
    default: break;
    }
    // With two integers, and, or, xor, shl and shr are bitwise, and / reaches the real-number
    // error.
    if (Both(a, b, Kind::Integer))
        return Arithmetic(op, a.AsInt(), b.AsInt());
    if (op == ScriptOp::Add && Both(a, b, Kind::String))
        return ScriptValue::Str(a.AsString() + b.AsString());
    if (Both(a, b, Kind::Boolean)) {
        if (op == ScriptOp::And)
            return ScriptValue::Bool(a.AsBool() && b.AsBool());
        if (op == ScriptOp::Or)
            return ScriptValue::Bool(a.AsBool() || b.AsBool());
        if (op == ScriptOp::Xor)
            return ScriptValue::Bool(a.AsBool() != b.AsBool());
    }
    Mismatch(op, a, b);
}

ScriptValue ScriptOperators::Coerce(const ScriptType *type, const ScriptValue &value, const QString &what)
{
    bool fits = false;
    switch (type ? type->kind : ScriptType::Kind::Any) {
    case ScriptType::Kind::Any: return value.Copy();
    case ScriptType::Kind::Integer: fits = value.Is(Kind::Integer); break;
    case ScriptType::Kind::Boolean: fits = value.Is(Kind::Boolean); break;
    case ScriptType::Kind::String: fits = value.Is(Kind::String); break;
    // A Char is a string of exactly one UTF-16 unit; '' and 'ab' do not fit.
    case ScriptType::Kind::Char: fits = value.Is(Kind::String) && value.AsString().size() == 1; break;
    case ScriptType::Kind::ArrayOfConst: fits = value.Is(Kind::List); break;
    // Record types match by identity, so two record types with the same fields do not take each
    // other's values.
    case ScriptType::Kind::Record: fits = value.Is(Kind::Record) && value.AsRecord()->type == type->record; break;
    case ScriptType::Kind::Class:
        // A nil object fits any class type; otherwise the object's class must be the type's class
        // or descend from it.
        fits = value.Is(Kind::Object) && (!value.AsObject() || value.AsObject()->Class()->InheritsFrom(type->cls));
        break;
    }
    if (!fits)
        throw ScriptError {
            QStringLiteral("Type mismatch: %1 expected for %2, %3 found").arg(type->name, what, value.KindName())};
    return value.Copy();
}

} // namespace wc
