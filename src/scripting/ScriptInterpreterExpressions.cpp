/*
 * Evaluates expression trees for the interpreter: it reads values, calls native and script
 * routines, and writes assignment targets. evaluate wraps evaluateNode, so a ScriptError thrown
 * deeper down picks up the position of the innermost expression that failed and the current
 * routine number; outer wrappers only fill fields that are still empty. Reads go through
 * evaluateNode. Writes and var parameters go through storage, which returns a pointer into the
 * globals, the current frame's values, a frame's refs or a record's fields. callRoutine builds a
 * Frame on the C++ stack and points m_frame at it while the body runs.
 */
#include "scripting/ScriptInterpreter.h"

#include "scripting/ScriptClass.h"
#include "scripting/ScriptObject.h"
#include "scripting/ScriptOperators.h"

namespace wc {

namespace {

// True for a chain of record fields whose root is a global, a local or a var parameter. These are
// exactly the expressions storage() can resolve. For example, r.name counts as Field over Local,
// so it is true; a field of a call result is false.
bool IsStorage(const ScriptExpr &expr)
{
    using K = ScriptExpr::Kind;
    if (expr.kind == K::Global || expr.kind == K::Local || expr.kind == K::LocalRef)
        return true;
    return expr.kind == K::Field && IsStorage(*expr.left);
}

// Labels coercion errors, for example "parameter x of Foo", with the parameter name first and the
// routine name second.
QString ParameterName(const ScriptSignature &signature, size_t i)
{
    return QStringLiteral("parameter %1 of %2").arg(signature.params[i].name, signature.name);
}

} // namespace

// m_frame must already be set, because the catch reads the current routine's number from it.
ScriptValue ScriptInterpreter::evaluate(const ScriptExpr &expr)
{
    try {
        return evaluateNode(expr);
    } catch (ScriptError &error) {
        if (error.pos.line == 0)
            error.pos = expr.pos;
        if (error.routine < 0)
            error.routine = m_frame->routine->number;
        throw;
    }
}

ScriptValue ScriptInterpreter::evaluateNode(const ScriptExpr &expr)
{
    using K = ScriptExpr::Kind;
    switch (expr.kind) {
    case K::Const: return expr.value;
    // Slot numbers are fixed when the program is compiled and are not range-checked here.
    case K::Global: return m_globals[size_t(expr.slot)];
    case K::Local: return m_frame->values[size_t(expr.slot)];
    // A var parameter's slot holds a pointer to the caller's storage, so the read goes through
    // that pointer.
    case K::LocalRef: return *m_frame->refs[size_t(expr.slot)];
    case K::Unary: return ScriptOperators::Unary(expr.op, evaluate(*expr.left));
    case K::Binary: return evaluateBinary(expr);
    case K::CallRoutine: return callRoutine(expr);
    case K::CallNative: return callNative(expr.native->signature, expr.native->fn, expr.args, nullptr);
    case K::CallMethod: return callMethod(expr);
    case K::Member: return evaluateMember(expr);
    // Field uses a slot number resolved at compile time. Member, by contrast, looks record fields
    // up by name at run time.
    case K::Field: {
        const ScriptValue base = evaluate(*expr.left);
        if (!base.Is(ScriptValue::Kind::Record))
            throw ScriptError {QStringLiteral("Type mismatch: record expected, %1 found").arg(base.KindName())};
        return base.AsRecord()->fields[size_t(expr.slot)];
    }
    case K::Index: return indexed(evaluate(*expr.left), evaluate(*expr.args.front()));
    case K::Items: return evaluateItems(expr);
    case K::Construct: return construct(expr);
    }
    // Only reached for a kind outside the switch, and yields an empty value.
    return {};
}

ScriptValue ScriptInterpreter::evaluateBinary(const ScriptExpr &expr)
{
    const ScriptValue left = evaluate(*expr.left);
    // Boolean and / or look at their right side only when it decides.
    if ((expr.op == ScriptOp::And || expr.op == ScriptOp::Or) && left.Is(ScriptValue::Kind::Boolean)) {
        // Or with a true left side returns true, and And with a false left side returns false; in
        // both cases the right side is never evaluated.
        if (left.AsBool() == (expr.op == ScriptOp::Or))
            return left;
        const ScriptValue right = evaluate(*expr.right);
        if (!right.Is(ScriptValue::Kind::Boolean))
            ScriptOperators::Binary(expr.op, left, right); // throws the mismatch
        return right;
    }
    const ScriptValue result = ScriptOperators::Binary(expr.op, left, evaluate(*expr.right));
    // Caps any string result at 64 Mi characters (67,108,864), so a concatenation that keeps
    // growing ends as a run error.
    if (result.Is(ScriptValue::Kind::String) && result.AsString().size() > 64 * 1024 * 1024)
        throw ScriptError {QStringLiteral("String too long")};
    return result;
}

// Each range item becomes a nested two-element Items value holding its bounds and is not expanded.
// For example, [1, 3..5] yields 1 and {3, 5}. Plain items are stored as Copy() of their value.
ScriptValue ScriptInterpreter::evaluateItems(const ScriptExpr &expr)
{
    std::vector<ScriptValue> values;
    values.reserve(expr.args.size());
    for (const auto &item : expr.args) {
        if (item->rangeItem)
            values.push_back(ScriptValue::Items({evaluate(*item->left), evaluate(*item->right)}));
        else
            values.push_back(evaluate(*item).Copy());
    }
    return ScriptValue::Items(std::move(values));
}

// Checks run in order: the value must be of the object kind, then not nil, then not freed. member
// only names the access in the messages.
ScriptObject &ScriptInterpreter::objectOf(const ScriptValue &value, const QString &member)
{
    if (!value.Is(ScriptValue::Kind::Object))
        throw ScriptError {
            QStringLiteral("Type mismatch: object expected before .%1, %2 found").arg(member, value.KindName())};
    if (!value.AsObject())
        throw ScriptError {QStringLiteral("Access to .%1 of nil").arg(member)};
    if (value.AsObject()->Freed())
        throw ScriptError {QStringLiteral("Access to .%1 of an object already freed").arg(member)};
    return *value.AsObject();
}

// String indexes are 1-based. For 'abc', index 1 gives 'a' and index 3 gives 'c', while 0 or 4 is
// out of range. The result is a one-character string. Any other base must be an object whose class
// has a default property, which is read with the index.
ScriptValue ScriptInterpreter::indexed(const ScriptValue &base, const ScriptValue &index)
{
    if (base.Is(ScriptValue::Kind::String)) {
        if (!index.Is(ScriptValue::Kind::Integer))
            throw ScriptError {
                QStringLiteral("Type mismatch: Integer expected as index, %1 found").arg(index.KindName())};
        if (index.AsInt() < 1 || index.AsInt() > base.AsString().size())
            throw ScriptError {
                QStringLiteral("String index %1 out of range 1..%2").arg(index.AsInt()).arg(base.AsString().size())};
        return ScriptValue::Str(QString(base.AsString().at(qsizetype(index.AsInt() - 1))));
    }
    ScriptObject &object = objectOf(base, QStringLiteral("[]"));
    const ScriptClass::Property *property = object.Class()->DefaultProperty();
    if (!property)
        throw ScriptError {QStringLiteral("%1 cannot be indexed").arg(object.Class()->Name())};
    return property->get(object, &index);
}

// On objects a property is tried first, then a method. An indexed property takes its index from
// the first argument. A plain property followed by an index passes its value to indexed(), so
// obj.Name[1] yields the first character of Name.
ScriptValue ScriptInterpreter::evaluateMember(const ScriptExpr &expr)
{
    const ScriptValue base = evaluate(*expr.left);
    if (base.Is(ScriptValue::Kind::Record)) {
        const int field = base.AsRecord()->type->FieldIndex(expr.name);
        if (field < 0)
            throw ScriptError {QStringLiteral("%1 has no field '%2'").arg(base.KindName(), expr.name)};
        return base.AsRecord()->fields[size_t(field)];
    }
    ScriptObject &object = objectOf(base, expr.name);
    if (const ScriptClass::Property *property = object.Class()->FindProperty(expr.name)) {
        if (property->indexed && expr.args.empty())
            throw ScriptError {QStringLiteral("%1 needs an index").arg(expr.name)};
        if (property->indexed) {
            const ScriptValue index = evaluate(*expr.args.front());
            return property->get(object, &index);
        }
        const ScriptValue value = property->get(object, nullptr);
        return expr.args.empty() ? value : indexed(value, evaluate(*expr.args.front()));
    }
    // A method named without arguments is called with every parameter at its default value. With
    // arguments it is not called here, and the access ends in the no-member error.
    if (const ScriptClass::Method *method = object.Class()->FindMethod(expr.name); method && expr.args.empty())
        return callNative(method->signature, method->fn, expr.args, &object);
    throw ScriptError {QStringLiteral("%1 has no member '%2'").arg(object.Class()->Name(), expr.name)};
}

ScriptValue ScriptInterpreter::callMethod(const ScriptExpr &expr)
{
    const ScriptValue base = evaluate(*expr.left);
    ScriptObject &object = objectOf(base, expr.name);
    const ScriptClass::Method *method = object.Class()->FindMethod(expr.name);
    if (!method)
        throw ScriptError {QStringLiteral("%1 has no method '%2'").arg(object.Class()->Name(), expr.name)};
    const int given = int(expr.args.size());
    // Accepts between the required count and the full parameter count. For example, a method with
    // 1 required parameter out of 3 accepts 1 to 3 arguments. The message reports only the full
    // count.
    if (given < method->signature.RequiredCount() || given > int(method->signature.params.size()))
        throw ScriptError {QStringLiteral("'%1' takes %2 arguments, %3 given")
                               .arg(expr.name)
                               .arg(method->signature.params.size())
                               .arg(given)};
    // The object stays alive through the call even when the call drops the
    // script's last reference to it.
    return callNative(method->signature, method->fn, expr.args, &object);
}

ScriptValue ScriptInterpreter::construct(const ScriptExpr &expr)
{
    // The constructor's create function is wrapped as a native function, so its arguments get the
    // same defaults and coercion as any call. The wrapper captures the new object by reference and
    // returns an empty value.
    const ScriptClass::Constructor *constructor = expr.cls->FindConstructor();
    std::shared_ptr<ScriptObject> created;
    const ScriptNativeFn create = [&](const ScriptCallArgs &call) {
        created = constructor->create(call);
        return ScriptValue();
    };
    callNative(constructor->signature, create, expr.args, nullptr);
    return ScriptValue::Obj(std::move(created));
}

ScriptValue ScriptInterpreter::callNative(const ScriptSignature &signature, const ScriptNativeFn &fn,
    const std::vector<std::unique_ptr<ScriptExpr>> &args, ScriptObject *self)
{
    // Both vectors are sized up front, so the pointers into values stay valid while fn runs.
    // Arguments beyond the parameter count are never evaluated.
    const size_t count = signature.params.size();
    std::vector<ScriptValue> values(count);
    std::vector<ScriptValue *> pointers(count);
    for (size_t i = 0; i < count; ++i) {
        const ScriptParameter &parameter = signature.params[i];
        if (i >= args.size()) {
            values[i] = parameter.defaultValue;
            pointers[i] = &values[i];
        } else if (parameter.mode == ScriptParameter::Mode::Var) {
            // A var argument points straight into the caller's variable. Coerce is run on its
            // current value, so a type mismatch raises the named parameter error.
            pointers[i] = storage(*args[i]);
            ScriptOperators::Coerce(parameter.type, *pointers[i], ParameterName(signature, i));
        } else {
            values[i] = ScriptOperators::Coerce(parameter.type, evaluate(*args[i]), ParameterName(signature, i));
            pointers[i] = &values[i];
        }
    }
    ScriptValue result = fn(ScriptCallArgs {pointers.data(), int(count), self});
    // A stop requested while the host function ran, for example during a blocking fetch, ends the
    // run as soon as the call returns.
    if (m_stop.load(std::memory_order_relaxed))
        throw ScriptError {QStringLiteral("Script stopped by its host"), {}, true};
    return result;
}

ScriptValue ScriptInterpreter::callRoutine(const ScriptExpr &expr)
{
    const ScriptRoutine &routine = *expr.routine;
    // The depth is checked before any argument is evaluated.
    if (m_depth >= MaxCallDepth)
        throw ScriptError {QStringLiteral("Stack overflow: calls nested deeper than %1").arg(MaxCallDepth)};
    Frame frame;
    frame.routine = &routine;
    frame.values.resize(routine.slotTypes.size());
    frame.refs.resize(routine.signature.params.size());
    // Arguments are evaluated while m_frame is still the caller's frame, so names resolve in the
    // caller. Parameters take the first slots. A var parameter leaves its values entry empty and
    // uses refs[i] instead.
    for (size_t i = 0; i < routine.signature.params.size(); ++i) {
        const ScriptParameter &parameter = routine.signature.params[i];
        if (i >= expr.args.size())
            frame.values[i] = parameter.defaultValue;
        else if (parameter.mode == ScriptParameter::Mode::Var) {
            frame.refs[i] = storage(*expr.args[i]);
            ScriptOperators::Coerce(parameter.type, *frame.refs[i], ParameterName(routine.signature, i));
        } else
            frame.values[i]
                = ScriptOperators::Coerce(parameter.type, evaluate(*expr.args[i]), ParameterName(routine.signature, i));
    }
    // The remaining slots are locals, including the result slot, and each starts at its type's
    // initial value.
    for (size_t i = routine.signature.params.size(); i < frame.values.size(); ++i)
        frame.values[i] = ScriptValue::Initial(routine.slotTypes[i]);
    Frame *const caller = m_frame;
    // The destructor restores the caller's frame and depth on a normal return and when an error
    // propagates out of the body.
    struct Restore {
        ScriptInterpreter &self;
        Frame *caller;
        ~Restore()
        {
            self.m_frame = caller;
            --self.m_depth;
        }
    } restore {*this, caller};
    m_frame = &frame;
    ++m_depth;
    execute(*routine.body);
    // Resets the flow, so an exit inside the routine only leaves this routine and not its caller.
    m_flow = Flow::Normal;
    // Procedures have a negative resultSlot and return an empty value.
    return routine.resultSlot >= 0 ? frame.values[size_t(routine.resultSlot)] : ScriptValue();
}

ScriptValue *ScriptInterpreter::storage(const ScriptExpr &expr)
{
    using K = ScriptExpr::Kind;
    switch (expr.kind) {
    case K::Global: return &m_globals[size_t(expr.slot)];
    case K::Local: return &m_frame->values[size_t(expr.slot)];
    case K::LocalRef: return m_frame->refs[size_t(expr.slot)];
    case K::Field: {
        // Recursing keeps the write inside the original record rather than a copy of it. For
        // example, a.b.c resolves to a, then to field b, then to field c.
        ScriptValue *base = storage(*expr.left);
        if (!base->Is(ScriptValue::Kind::Record))
            throw ScriptError {
                QStringLiteral("Type mismatch: record expected, %1 found").arg(base->KindName()), expr.pos};
        return &base->AsRecord()->fields[size_t(expr.slot)];
    }
    default: break;
    }
    // Constants, calls and every other kind cannot be written. The error carries the expression's
    // own position.
    throw ScriptError {QStringLiteral("A variable is needed here"), expr.pos};
}

void ScriptInterpreter::store(ScriptValue *slot, const ScriptType *type, const ScriptValue &value)
{
    ScriptValue fitting = ScriptOperators::Coerce(type, value, QStringLiteral("the variable"));
    // A record keeps its fields where they are: a var parameter may point at
    // one of them.
    if (slot->Is(ScriptValue::Kind::Record) && fitting.Is(ScriptValue::Kind::Record)
        && slot->AsRecord()->type == fitting.AsRecord()->type) {
        slot->AsRecord()->fields = fitting.AsRecord()->fields;
        return;
    }
    *slot = std::move(fitting);
}

void ScriptInterpreter::assign(const ScriptExpr &target, const ScriptValue &value)
{
    using K = ScriptExpr::Kind;
    switch (target.kind) {
    case K::Global:
    case K::Local:
    case K::LocalRef:
    case K::Field: store(storage(target), target.type, value); return;
    case K::Index: {
        // The index is evaluated before the base expression.
        const ScriptValue index = evaluate(*target.args.front());
        if (IsStorage(*target.left)) {
            ScriptValue *text = storage(*target.left);
            if (text->Is(ScriptValue::Kind::String)) {
                indexed(*text, index); // checks the index
                if (!value.Is(ScriptValue::Kind::String) || value.AsString().size() != 1)
                    throw ScriptError {
                        QStringLiteral("Type mismatch: a character expected, %1 found").arg(value.KindName())};
                // The string is changed by building an edited copy and storing it as a new value
                // in the same slot.
                QString changed = text->AsString();
                changed[qsizetype(index.AsInt() - 1)] = value.AsString().at(0);
                *text = ScriptValue::Str(changed);
                return;
            }
        }
        // Only a base that is not a variable reaches here, and a string value of that kind has no
        // slot to write a character back into.
        const ScriptValue base = evaluate(*target.left);
        if (base.Is(ScriptValue::Kind::String))
            throw ScriptError {QStringLiteral("Cannot change a character of a string that is no variable")};
        ScriptObject &object = objectOf(base, QStringLiteral("[]"));
        const ScriptClass::Property *property = object.Class()->DefaultProperty();
        if (!property || !property->set)
            throw ScriptError {QStringLiteral("%1 cannot be indexed").arg(object.Class()->Name())};
        property->set(object, &index, ScriptOperators::Coerce(property->type, value, property->name));
        return;
    }
    case K::Member: {
        const ScriptValue base = evaluate(*target.left);
        ScriptObject &object = objectOf(base, target.name);
        const ScriptClass::Property *property = object.Class()->FindProperty(target.name);
        if (!property)
            throw ScriptError {QStringLiteral("%1 has no property '%2'").arg(object.Class()->Name(), target.name)};
        if (!property->set)
            throw ScriptError {QStringLiteral("%1.%2 is read-only").arg(object.Class()->Name(), property->name)};
        // An indexed property requires an index and a plain one forbids it. Both mismatches report
        // "needs an index".
        if (property->indexed != !target.args.empty())
            throw ScriptError {QStringLiteral("%1 needs an index").arg(property->name)};
        const ScriptValue index = property->indexed ? evaluate(*target.args.front()) : ScriptValue();
        property->set(object, property->indexed ? &index : nullptr,
            ScriptOperators::Coerce(property->type, value, property->name));
        return;
    }
    default: break;
    }
    throw ScriptError {QStringLiteral("Cannot assign to this"), target.pos};
}

} // namespace wc
