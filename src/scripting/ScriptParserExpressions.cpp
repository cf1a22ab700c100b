/*
 * Turns tokens into expression trees by recursive descent, from loosest to tightest binding:
 * expression, then simpleExpression, then term, then factor. expression reads at most one relation
 * or 'in' between two simple expressions. simpleExpression folds the additive operators left to
 * right, and term does the same for the multiplicative ones. factor reads literals, parentheses,
 * bracket lists, prefix operators and names. A name goes through designator, which resolves it in
 * named and then attaches '.' and '[' suffixes through member and index. unary and binary evaluate
 * operations on constant operands at parse time through ScriptOperators, so such an error is
 * reported as a parse error. Every node carries a depth that is checked against
 * MaxExpressionDepth.
 */
#include "scripting/ScriptParser.h"

#include "scripting/ScriptError.h"
#include "scripting/ScriptLibrary.h"
#include "scripting/ScriptOperators.h"

#include <algorithm>

namespace wc {

namespace {

// Longer chains (a + b + c ...) are refused: the tree is walked recursively.
constexpr int MaxExpressionDepth = 1000;

} // namespace

// True for a node that names storage, which a var argument or an assignment can write through: a
// global slot, a local slot, a var-parameter reference, or a chain of record fields whose
// innermost base is one of these. For a local a, a.b.c counts; a field of a call's result does
// not.
bool ScriptParser::IsStorage(const ScriptExpr &expr)
{
    using K = ScriptExpr::Kind;
    if (expr.kind == K::Global || expr.kind == K::Local || expr.kind == K::LocalRef)
        return true;
    return expr.kind == K::Field && IsStorage(*expr.left);
}

// Only string constants get a type here, the library's "string"; integers, booleans, nil and item
// lists are given none.
ScriptParser::ExprPtr ScriptParser::constant(const ScriptValue &value, ScriptPos pos)
{
    auto expr = std::make_unique<ScriptExpr>();
    expr->kind = ScriptExpr::Kind::Const;
    expr->pos = pos;
    expr->value = value;
    if (value.Is(ScriptValue::Kind::String))
        expr->type = m_library.FindType(QStringLiteral("string"));
    return expr;
}

ScriptParser::ExprPtr ScriptParser::variable(const Symbol &symbol, ScriptPos pos)
{
    auto expr = std::make_unique<ScriptExpr>();
    // A global symbol gives Global whatever its ref flag. Otherwise a var parameter gives
    // LocalRef, which is read through the caller's storage, and any other local gives Local, which
    // is read from its own slot.
    expr->kind = symbol.global ? ScriptExpr::Kind::Global
        : symbol.ref           ? ScriptExpr::Kind::LocalRef
                               : ScriptExpr::Kind::Local;
    expr->pos = pos;
    expr->slot = symbol.slot;
    expr->type = symbol.type;
    return expr;
}

ScriptParser::ExprPtr ScriptParser::unary(ScriptOp op, ExprPtr operand, ScriptPos pos)
{
    // A constant operand is folded now, so -5 becomes one Const -5 node and no Neg node. A
    // ScriptError from the evaluation is reported at the operator's position.
    if (operand->kind == ScriptExpr::Kind::Const) {
        try {
            return constant(ScriptOperators::Unary(op, operand->value), pos);
        } catch (const ScriptError &error) {
            fail(error.message, pos);
        }
    }
    auto expr = std::make_unique<ScriptExpr>();
    expr->kind = ScriptExpr::Kind::Unary;
    expr->pos = pos;
    expr->op = op;
    // Depth is the longest path down to a leaf. Refusing anything deeper than MaxExpressionDepth
    // keeps later recursive walks of the tree within bounds.
    expr->depth = operand->depth + 1;
    expr->left = std::move(operand);
    if (expr->depth > MaxExpressionDepth)
        fail(QStringLiteral("expression too long"), pos);
    return expr;
}

ScriptParser::ExprPtr ScriptParser::binary(ScriptOp op, ExprPtr left, ExprPtr right, ScriptPos pos)
{
    // Folding also works through chains: in 2 * 3 + 1, term folds 2 * 3 into Const 6, and
    // simpleExpression then folds 6 + 1 into Const 7.
    if (left->kind == ScriptExpr::Kind::Const && right->kind == ScriptExpr::Kind::Const) {
        try {
            return constant(ScriptOperators::Binary(op, left->value, right->value), pos);
        } catch (const ScriptError &error) {
            fail(error.message, pos);
        }
    }
    auto expr = std::make_unique<ScriptExpr>();
    expr->kind = ScriptExpr::Kind::Binary;
    expr->pos = pos;
    expr->op = op;
    // Chains lean left, so in a + b + c + ... with variables each operator adds one level. A chain
    // of about MaxExpressionDepth non-constant operations is therefore refused.
    expr->depth = std::max(left->depth, right->depth) + 1;
    expr->left = std::move(left);
    expr->right = std::move(right);
    if (expr->depth > MaxExpressionDepth)
        fail(QStringLiteral("expression too long"), pos);
    return expr;
}

ScriptParser::ExprPtr ScriptParser::expression()
{
    ExprPtr left = simpleExpression();
    static const std::pair<const char16_t *, ScriptOp> relations[] = {{u"=", ScriptOp::Eq}, {u"<>", ScriptOp::Ne},
        {u"<", ScriptOp::Lt}, {u">", ScriptOp::Gt}, {u"<=", ScriptOp::Le}, {u">=", ScriptOp::Ge}};
    // The position is taken before the operator is accepted, so it points at the operator.
    const ScriptPos pos = m_token.pos;
    // Only one relation is read. In a = b = c the second '=' is left for the caller, where it
    // causes an error.
    for (const auto &[symbol, op] : relations) {
        if (acceptSymbol(symbol))
            return binary(op, std::move(left), simpleExpression(), pos);
    }
    if (acceptWord(u"in"))
        return binary(ScriptOp::In, std::move(left), simpleExpression(), pos);
    return left;
}

ScriptParser::ExprPtr ScriptParser::simpleExpression()
{
    ExprPtr left = term();
    // Operators here are left-associative: a - b - c becomes (a - b) - c. Because or and xor sit
    // at this level, a = b or c parses as a = (b or c).
    for (;;) {
        const ScriptPos pos = m_token.pos;
        ScriptOp op;
        if (acceptSymbol(u"+"))
            op = ScriptOp::Add;
        else if (acceptSymbol(u"-"))
            op = ScriptOp::Sub;
        else if (acceptWord(u"or"))
            op = ScriptOp::Or;
        else if (acceptWord(u"xor"))
            op = ScriptOp::Xor;
        else
            return left;
        left = binary(op, std::move(left), term(), pos);
    }
}

ScriptParser::ExprPtr ScriptParser::term()
{
    ExprPtr left = factor();
    // and, div, mod, shl and shr bind as tightly as * and /. So a or b and c parses as a or (b and
    // c).
    for (;;) {
        const ScriptPos pos = m_token.pos;
        ScriptOp op;
        if (acceptSymbol(u"*"))
            op = ScriptOp::Mul;
        else if (acceptSymbol(u"/"))
            op = ScriptOp::Divide;
        else if (acceptWord(u"div"))
            op = ScriptOp::IntDiv;
        else if (acceptWord(u"mod"))
            op = ScriptOp::Mod;
        else if (acceptWord(u"and"))
            op = ScriptOp::And;
        else if (acceptWord(u"shl"))
            op = ScriptOp::Shl;
        else if (acceptWord(u"shr"))
            op = ScriptOp::Shr;
        else
            return left;
        left = binary(op, std::move(left), factor(), pos);
    }
}

ScriptParser::ExprPtr ScriptParser::factor()
{
    // This counter is the same m_nesting that statement() uses, so nested statements and nested
    // expressions share the MaxNesting limit. Each '(' passes through expression, term and factor
    // again, so it adds one level.
    if (++m_nesting > MaxNesting)
        fail(QStringLiteral("nested too deeply"), m_token.pos);
    // Gives back the level on every way out of factor.
    struct Leave {
        int &depth;
        ~Leave() { --depth; }
    } leave {m_nesting};
    const ScriptPos pos = m_token.pos;
    switch (m_token.kind) {
    case ScriptToken::Kind::Integer: {
        const qint64 number = m_token.number;
        advance();
        return constant(ScriptValue::Int(number), pos);
    }
    case ScriptToken::Kind::String: {
        const QString text = m_token.text;
        advance();
        return constant(ScriptValue::Str(text), pos);
    }
    default: break;
    }
    // Parentheses leave no node of their own, so (x) is just x and (1 + 2) folds to Const 3.
    if (acceptSymbol(u"(")) {
        ExprPtr inner = expression();
        expectSymbol(u")");
        return inner;
    }
    // The '[' is left in place, because items expects it itself.
    if (m_token.IsSymbol(u"["))
        return items();
    // Prefix operators take a single factor, so -a * b is (-a) * b and not a = b is (not a) = b.
    if (acceptWord(u"not"))
        return unary(ScriptOp::Not, factor(), pos);
    if (acceptSymbol(u"-"))
        return unary(ScriptOp::Neg, factor(), pos);
    if (acceptSymbol(u"+"))
        return unary(ScriptOp::Plus, factor(), pos);
    if (acceptWord(u"nil"))
        return constant(ScriptValue::Obj(nullptr), pos);
    // Reserved words that were not handled above fall through to the error.
    if (m_token.kind == ScriptToken::Kind::Word && !IsReserved(m_token.lower))
        return designator();
    expected(QStringLiteral("an expression"));
}

ScriptParser::ExprPtr ScriptParser::items()
{
    // Each element is either an expression or a low..high range node marked rangeItem.
    auto list = std::make_unique<ScriptExpr>();
    list->kind = ScriptExpr::Kind::Items;
    list->pos = m_token.pos;
    expectSymbol(u"[");
    // This local hides the member function constant, which is why it is called as this->constant
    // below.
    bool constant = true;
    if (!m_token.IsSymbol(u"]")) {
        do {
            ExprPtr item = expression();
            if (m_token.IsSymbol(u"..")) {
                auto range = std::make_unique<ScriptExpr>();
                range->kind = ScriptExpr::Kind::Items;
                range->rangeItem = true;
                range->pos = m_token.pos;
                advance();
                range->left = std::move(item);
                range->right = expression();
                range->depth = std::max(range->left->depth, range->right->depth) + 1;
                constant = constant && range->left->kind == ScriptExpr::Kind::Const
                    && range->right->kind == ScriptExpr::Kind::Const;
                item = std::move(range);
            } else {
                constant = constant && item->kind == ScriptExpr::Kind::Const;
            }
            list->depth = std::max(list->depth, item->depth + 1);
            list->args.push_back(std::move(item));
        } while (acceptSymbol(u","));
    }
    expectSymbol(u"]");
    // If any element or any range bound is not constant, the Items node is kept and evaluated at
    // run time. If all are constant, including the empty [], the list collapses into one Const.
    // For example, [1, 3..5] becomes Items{1, Items{3, 5}}.
    if (!constant)
        return list;
    std::vector<ScriptValue> values;
    for (const ExprPtr &item : list->args) {
        if (item->rangeItem)
            values.push_back(ScriptValue::Items({item->left->value, item->right->value}));
        else
            values.push_back(item->value);
    }
    return this->constant(ScriptValue::Items(std::move(values)), list->pos);
}

ScriptParser::ExprPtr ScriptParser::designator()
{
    // The token is copied because advance overwrites m_token.
    const ScriptToken name = m_token;
    advance();
    ExprPtr expr = named(name);
    // Suffixes attach left to right, each wrapping the one before: a.b[1].c is a member c of an
    // index of a member b of a. The depth is checked after each suffix.
    for (;;) {
        if (m_token.IsSymbol(u"."))
            expr = member(std::move(expr));
        else if (m_token.IsSymbol(u"["))
            expr = index(std::move(expr));
        else
            return expr;
        if (expr->depth > MaxExpressionDepth)
            fail(QStringLiteral("expression too long"), expr->pos);
    }
}

ScriptParser::ExprPtr ScriptParser::named(const ScriptToken &name)
{
    const ScriptPos pos = name.pos;
    // Lookup order is script symbols, then true and false, then library constants, functions and
    // classes. A script declaration therefore hides a library name that is spelled the same. All
    // matching uses the lowercased name.
    if (const Symbol *symbol = find(name.lower)) {
        switch (symbol->kind) {
        case Symbol::Kind::Variable: return variable(*symbol, pos);
        case Symbol::Kind::Constant: return constant(symbol->value, pos);
        // fail does not return, so this case never falls through into Routine.
        case Symbol::Kind::Type: fail(QStringLiteral("type '%1' cannot stand here").arg(name.text), pos);
        case Symbol::Kind::Routine: {
            auto call = std::make_unique<ScriptExpr>();
            call->kind = ScriptExpr::Kind::CallRoutine;
            call->pos = pos;
            call->routine = symbol->routine;
            call->type = symbol->routine->signature.result;
            arguments(*call, &symbol->routine->signature);
            return call;
        }
        }
    }
    if (name.lower == u"true" || name.lower == u"false")
        return constant(ScriptValue::Bool(name.lower == u"true"), pos);
    if (const ScriptValue *value = m_library.FindConstant(name.lower))
        return constant(*value, pos);
    if (const ScriptNative *native = m_library.FindFunction(name.lower)) {
        auto call = std::make_unique<ScriptExpr>();
        call->kind = ScriptExpr::Kind::CallNative;
        call->pos = pos;
        call->native = native;
        call->type = native->signature.result;
        arguments(*call, &native->signature);
        return call;
    }
    // A class name may only be followed by '.' and its constructor's name, compared in lower case.
    // The library's constructor name in ClassName.<constructor> is the one form accepted.
    if (const ScriptClass *cls = m_library.FindClass(name.lower)) {
        expectSymbol(u".");
        const ScriptClass::Constructor *constructor = cls->FindConstructor();
        if (!constructor || !m_token.IsWord(constructor->signature.name.toLower()))
            fail(QStringLiteral("scripts create objects of %1 with %1.Create only").arg(cls->Name()), pos);
        advance();
        auto create = std::make_unique<ScriptExpr>();
        create->kind = ScriptExpr::Kind::Construct;
        create->pos = pos;
        create->cls = cls;
        create->type = m_library.FindType(cls->Name());
        arguments(*create, &constructor->signature);
        return create;
    }
    fail(QStringLiteral("unknown name '%1'").arg(name.text), pos);
}

void ScriptParser::arguments(ScriptExpr &call, const ScriptSignature *signature)
{
    // Parentheses are optional, so f and f() both call f with no arguments. Only the count check
    // then applies.
    if (acceptSymbol(u"(")) {
        if (!m_token.IsSymbol(u")")) {
            do {
                call.args.push_back(expression());
                call.depth = std::max(call.depth, call.args.back()->depth + 1);
            } while (acceptSymbol(u","));
        }
        expectSymbol(u")");
    }
    // The signature is null for a method of an unknown class. Its arguments are collected without
    // any check.
    if (signature)
        checkArguments(call, *signature);
}

void ScriptParser::checkArguments(const ScriptExpr &call, const ScriptSignature &signature)
{
    const int given = int(call.args.size());
    // The accepted count runs from RequiredCount, the parameters before the first one with a
    // default, up to all parameters. For three parameters where only the last has a default, the
    // message says "2 to 3".
    if (given < signature.RequiredCount() || given > int(signature.params.size())) {
        const QString count = signature.RequiredCount() == int(signature.params.size())
            ? QString::number(signature.params.size())
            : QStringLiteral("%1 to %2").arg(signature.RequiredCount()).arg(signature.params.size());
        fail(QStringLiteral("'%1' takes %2 arguments, %3 given").arg(signature.name, count).arg(given), call.pos);
    }
    // A var parameter writes back into the caller's value, so its argument must pass IsStorage.
    for (int i = 0; i < given; ++i) {
        if (signature.params[size_t(i)].mode == ScriptParameter::Mode::Var && !IsStorage(*call.args[size_t(i)]))
            fail(QStringLiteral("argument %1 of '%2' must be a variable").arg(i + 1).arg(signature.name),
                call.args[size_t(i)]->pos);
    }
}

void ScriptParser::checkMember(const ScriptExpr &base, const QString &name, ScriptPos pos) const
{
    // Only a base known to be of a class type is checked. An untyped or non-class base passes
    // here, and its member is resolved at run time.
    if (!base.type || base.type->kind != ScriptType::Kind::Class)
        return;
    if (!base.type->cls->FindMethod(name) && !base.type->cls->FindProperty(name))
        fail(QStringLiteral("%1 has no member '%2'").arg(base.type->name, name), pos);
}

ScriptParser::ExprPtr ScriptParser::member(ExprPtr base)
{
    expectSymbol(u".");
    const ScriptPos pos = m_token.pos;
    if (m_token.kind != ScriptToken::Kind::Word)
        expected(QStringLiteral("a member name"));
    const QString name = m_token.text;
    advance();
    auto expr = std::make_unique<ScriptExpr>();
    expr->pos = pos;
    expr->name = name;
    expr->depth = base->depth + 1;
    // A record base resolves the field to its index now. The Field node stores that index in slot
    // and takes the field's declared type.
    if (base->type && base->type->kind == ScriptType::Kind::Record) {
        const int field = base->type->record->FieldIndex(name);
        if (field < 0)
            fail(QStringLiteral("%1 has no field '%2'").arg(base->type->name, name), pos);
        expr->kind = ScriptExpr::Kind::Field;
        expr->slot = field;
        expr->type = base->type->record->fieldTypes[size_t(field)];
        expr->left = std::move(base);
        return expr;
    }
    // If the class is known, checkMember has already made sure the name is a method or a property.
    // Below, only an untyped base can have neither.
    checkMember(*base, name, pos);
    const ScriptClass *cls = base->type && base->type->kind == ScriptType::Kind::Class ? base->type->cls : nullptr;
    const ScriptClass::Method *method = cls ? cls->FindMethod(name) : nullptr;
    const ScriptClass::Property *property = cls ? cls->FindProperty(name) : nullptr;
    expr->left = std::move(base);
    // A known method, or an unknown member followed by '(', becomes a CallMethod. A known property
    // followed by '(' stays a Member and leaves the '(' unread.
    if (method || (!property && m_token.IsSymbol(u"("))) {
        expr->kind = ScriptExpr::Kind::CallMethod;
        expr->type = method ? method->signature.result : nullptr;
        arguments(*expr, method ? &method->signature : nullptr);
        return expr;
    }
    expr->kind = ScriptExpr::Kind::Member;
    expr->type = property ? property->type : nullptr;
    // An indexed property takes its index here; without knowing the class,
    // a following [..] may be one.
    if ((property && property->indexed) || (!cls && m_token.IsSymbol(u"["))) {
        expectSymbol(u"[");
        expr->args.push_back(expression());
        expectSymbol(u"]");
        expr->depth = std::max(expr->depth, expr->args.back()->depth + 1);
    }
    return expr;
}

ScriptParser::ExprPtr ScriptParser::index(ExprPtr base)
{
    // The position is that of the '['.
    auto expr = std::make_unique<ScriptExpr>();
    expr->kind = ScriptExpr::Kind::Index;
    expr->pos = m_token.pos;
    expectSymbol(u"[");
    expr->args.push_back(expression());
    expectSymbol(u"]");
    // Indexing an object goes through its class's default property, whose type becomes the result.
    // A string or a Char yields a Char. Any other base gives an untyped Index that is checked at
    // run time.
    if (base->type && base->type->kind == ScriptType::Kind::Class) {
        const ScriptClass::Property *property = base->type->cls->DefaultProperty();
        if (!property)
            fail(QStringLiteral("%1 cannot be indexed").arg(base->type->name), expr->pos);
        expr->type = property->type;
    } else if (base->type
        && (base->type->kind == ScriptType::Kind::String || base->type->kind == ScriptType::Kind::Char)) {
        expr->type = m_library.FindType(QStringLiteral("Char"));
    }
    expr->depth = std::max(base->depth, expr->args.back()->depth) + 1;
    expr->left = std::move(base);
    return expr;
}

} // namespace wc
