/*
 * Reads statements by recursive descent. statement() picks one reader per construct from the
 * leading word and sends anything else to simpleStatement, which reuses designator. statementList
 * reads statements separated by ';' until it reaches one of the given closing words, which it
 * leaves for the caller to consume. Each statement() call holds one level of m_nesting through
 * Nesting; factor uses the same counter, so both share MaxNesting. m_loops counts the loop bodies
 * being read, and Break and Continue are refused when it is zero.
 */
#include "scripting/ScriptParser.h"

#include "scripting/ScriptLibrary.h"

namespace wc {

namespace {

// Counts a level of nesting for as long as it lives.
class Nesting {
public:
    // Increments first and then compares, so a limit of 200 allows 200 levels. tooDeep is expected
    // to throw through fail.
    Nesting(int &depth, int limit, const std::function<void()> &tooDeep)
        : m_depth(depth)
    {
        if (++m_depth > limit)
            tooDeep();
    }
    ~Nesting() { --m_depth; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;

private:
    int &m_depth;
};

} // namespace

// The position is the current token's, so callers create the statement before advancing past its
// keyword.
ScriptParser::StmtPtr ScriptParser::newStatement(ScriptStmt::Kind kind) const
{
    auto stmt = std::make_unique<ScriptStmt>();
    stmt->kind = kind;
    stmt->pos = m_token.pos;
    return stmt;
}

ScriptParser::StmtPtr ScriptParser::statement()
{
    const Nesting nesting(m_nesting, MaxNesting, [this] { fail(QStringLiteral("nested too deeply"), m_token.pos); });
    if (m_token.kind == ScriptToken::Kind::Word) {
        const QString &word = m_token.lower;
        if (word == u"begin")
            return compound();
        if (word == u"if")
            return ifStatement();
        if (word == u"while")
            return whileStatement();
        if (word == u"repeat")
            return repeatStatement();
        if (word == u"for")
            return forStatement();
        if (word == u"case")
            return caseStatement();
        if (word == u"try")
            return tryStatement();
        if (word == u"raise")
            return raiseStatement();
        // Exit, Break and Continue act as statements only when no script symbol has that name.
        // Otherwise, for example with a variable named Exit, the word is read as a simple
        // statement.
        if (word == u"exit" && !find(word))
            return exitStatement();
        if ((word == u"break" || word == u"continue") && !find(word)) {
            auto stmt = newStatement(word == u"break" ? ScriptStmt::Kind::Break : ScriptStmt::Kind::Continue);
            // The check comes before advance, so the error points at the word itself.
            if (m_loops == 0)
                fail(QStringLiteral("'%1' outside a loop").arg(m_token.text), m_token.pos);
            advance();
            return stmt;
        }
        if (word == u"with")
            fail(QStringLiteral("'with' is not supported: name the object"), m_token.pos);
        if (!IsReserved(word))
            return simpleStatement();
    }
    // An empty statement is allowed only before ';' or a closing word. This makes begin end, a
    // trailing ';' before end, and if c then else b all parse.
    auto empty = newStatement(ScriptStmt::Kind::Empty);
    if (m_token.IsSymbol(u";") || m_token.IsWord(u"end") || m_token.IsWord(u"until") || m_token.IsWord(u"else")
        || m_token.IsWord(u"finally") || m_token.IsWord(u"except"))
        return empty;
    expected(QStringLiteral("a statement"));
}

// Always reads at least one statement, which may be empty. The ends must be lowercase, because
// they are compared with the lowered token.
void ScriptParser::statementList(std::vector<StmtPtr> &list, std::initializer_list<const char *> ends)
{
    for (;;) {
        list.push_back(statement());
        if (acceptSymbol(u";"))
            continue;
        for (const char *end : ends) {
            if (m_token.kind == ScriptToken::Kind::Word && m_token.lower == QLatin1String(end))
                return;
        }
        expected(QStringLiteral("';'"));
    }
}

ScriptParser::StmtPtr ScriptParser::compound()
{
    auto stmt = newStatement(ScriptStmt::Kind::Block);
    expectWord(u"begin");
    statementList(stmt->body, {"end"});
    expectWord(u"end");
    return stmt;
}

ScriptParser::StmtPtr ScriptParser::ifStatement()
{
    auto stmt = newStatement(ScriptStmt::Kind::If);
    advance();
    stmt->cond = expression();
    expectWord(u"then");
    // The inner statement() takes an else first if there is one, so an else belongs to the nearest
    // if.
    stmt->body.push_back(statement());
    if (acceptWord(u"else"))
        stmt->other.push_back(statement());
    return stmt;
}

ScriptParser::StmtPtr ScriptParser::whileStatement()
{
    auto stmt = newStatement(ScriptStmt::Kind::While);
    advance();
    stmt->cond = expression();
    expectWord(u"do");
    // Only the body counts as inside the loop; the condition before it does not.
    ++m_loops;
    stmt->body.push_back(statement());
    --m_loops;
    return stmt;
}

ScriptParser::StmtPtr ScriptParser::repeatStatement()
{
    auto stmt = newStatement(ScriptStmt::Kind::Repeat);
    advance();
    ++m_loops;
    // The until condition is read after m_loops is lowered again.
    statementList(stmt->body, {"until"});
    --m_loops;
    expectWord(u"until");
    stmt->cond = expression();
    return stmt;
}

ScriptParser::StmtPtr ScriptParser::forStatement()
{
    auto stmt = newStatement(ScriptStmt::Kind::For);
    advance();
    const ScriptPos pos = m_token.pos;
    stmt->target = designator();
    const ScriptExpr::Kind kind = stmt->target->kind;
    // Only a plain Integer variable can be the counter. A var parameter (LocalRef), a record field
    // or a property is refused. The start value goes in value and the final bound in cond.
    if (kind != ScriptExpr::Kind::Global && kind != ScriptExpr::Kind::Local)
        fail(QStringLiteral("the counter of a for loop must be a plain variable"), pos);
    if (!stmt->target->type || stmt->target->type->kind != ScriptType::Kind::Integer)
        fail(QStringLiteral("the counter of a for loop must be an Integer"), pos);
    expectSymbol(u":=");
    stmt->value = expression();
    if (acceptWord(u"downto"))
        stmt->downto = true;
    else
        expectWord(u"to");
    stmt->cond = expression();
    expectWord(u"do");
    ++m_loops;
    stmt->body.push_back(statement());
    --m_loops;
    return stmt;
}

// Each label is a constant or a constant range, and a single value is stored as a range from
// itself to itself. For example, 1, 3..5: gives (1,1) and (3,5).
void ScriptParser::caseLabels(ScriptStmt::CaseArm &arm)
{
    do {
        const ScriptValue low = constantValue();
        const ScriptValue high = acceptSymbol(u"..") ? constantValue() : low;
        arm.ranges.emplace_back(low, high);
    } while (acceptSymbol(u","));
}

ScriptParser::StmtPtr ScriptParser::caseStatement()
{
    auto stmt = newStatement(ScriptStmt::Kind::Case);
    advance();
    stmt->value = expression();
    expectWord(u"of");
    // Arms are separated by ';'. Reading stops at else or end, or at an arm that has no ';' after
    // it.
    while (!m_token.IsWord(u"else") && !m_token.IsWord(u"end")) {
        ScriptStmt::CaseArm arm;
        caseLabels(arm);
        expectSymbol(u":");
        arm.stmt = statement();
        stmt->arms.push_back(std::move(arm));
        if (!acceptSymbol(u";"))
            break;
    }
    if (acceptWord(u"else"))
        statementList(stmt->other, {"end"});
    expectWord(u"end");
    return stmt;
}

void ScriptParser::exceptionHandlers(ScriptStmt &stmt)
{
    // Accepts on EClass do and on E: EClass do. The class must be one the library finds and must
    // pass InheritsFrom(Exception).
    while (m_token.IsWord(u"on")) {
        advance();
        ScriptStmt::Handler handler;
        QString variable;
        // The position is taken before the first name, so errors point at it.
        ScriptPos variablePos = m_token.pos;
        QString className = identifier();
        if (acceptSymbol(u":")) {
            variable = className;
            className = identifier();
        }
        handler.cls = m_library.FindClass(className);
        if (!handler.cls || !handler.cls->InheritsFrom(m_library.FindClass(QStringLiteral("Exception"))))
            fail(QStringLiteral("'%1' is not an exception class").arg(className), variablePos);
        expectWord(u"do");
        // The handler's variable gets a new local slot and is visible only in its statement.
        // Copying m_locals and restoring it removes the name again, and also undoes any shadowing
        // of an outer local.
        const QHash<QString, Symbol> outer = m_locals;
        if (!variable.isEmpty()) {
            Symbol symbol;
            symbol.global = false;
            symbol.type = m_library.FindType(className);
            symbol.slot = newLocal(symbol.type);
            m_locals.insert(variable.toLower(), symbol);
            handler.variable = this->variable(symbol, variablePos);
        }
        handler.stmt = statement();
        m_locals = outer;
        stmt.handlers.push_back(std::move(handler));
        if (!acceptSymbol(u";"))
            break;
    }
    if (acceptWord(u"else"))
        statementList(stmt.other, {"end"});
}

ScriptParser::StmtPtr ScriptParser::tryStatement()
{
    // Starts as Empty at the 'try' position; the real kind is chosen once finally or except is
    // seen.
    auto stmt = newStatement(ScriptStmt::Kind::Empty);
    advance();
    statementList(stmt->body, {"finally", "except"});
    if (acceptWord(u"finally")) {
        stmt->kind = ScriptStmt::Kind::TryFinally;
        statementList(stmt->other, {"end"});
    } else {
        expectWord(u"except");
        stmt->kind = ScriptStmt::Kind::TryExcept;
        // An except part without 'on' is a plain statement list that handles every exception.
        if (m_token.IsWord(u"on"))
            exceptionHandlers(*stmt);
        else
            statementList(stmt->other, {"end"});
    }
    expectWord(u"end");
    return stmt;
}

ScriptParser::StmtPtr ScriptParser::raiseStatement()
{
    auto stmt = newStatement(ScriptStmt::Kind::Raise);
    advance();
    // A raise with nothing after it before ';', end or else has no value.
    if (!m_token.IsSymbol(u";") && !m_token.IsWord(u"end") && !m_token.IsWord(u"else"))
        stmt->value = expression();
    return stmt;
}

ScriptParser::StmtPtr ScriptParser::exitStatement()
{
    auto stmt = newStatement(ScriptStmt::Kind::Exit);
    advance();
    if (acceptSymbol(u"(")) {
        // Exit with a value is allowed only inside a function, one that has a result slot. A bare
        // Exit is allowed anywhere.
        if (!m_routine || m_routine->resultSlot < 0)
            fail(QStringLiteral("Exit with a value outside a function"), stmt->pos);
        stmt->value = expression();
        expectSymbol(u")");
    }
    return stmt;
}

ScriptParser::StmtPtr ScriptParser::simpleStatement()
{
    auto stmt = newStatement(ScriptStmt::Kind::Empty);
    // The function's own name on the left of := is its result.
    if (m_routine && m_routine->resultSlot >= 0 && m_token.lower == m_routine->signature.name.toLower()
        && ahead().IsSymbol(u":=")) {
        Symbol result;
        result.global = false;
        result.type = m_routine->signature.result;
        result.slot = m_routine->resultSlot;
        stmt->target = variable(result, m_token.pos);
        advance();
    } else {
        stmt->target = designator();
    }
    if (acceptSymbol(u":=")) {
        const ScriptExpr &target = *stmt->target;
        using K = ScriptExpr::Kind;
        // Besides storage, a property (Member) or an indexed element (Index) can be assigned to.
        const bool assignable = IsStorage(target) || target.kind == K::Member || target.kind == K::Index;
        if (!assignable || (target.kind == K::Field && !IsStorage(*target.left)))
            fail(QStringLiteral("cannot assign to this"), stmt->pos);
        stmt->kind = ScriptStmt::Kind::Assign;
        stmt->value = expression();
        return stmt;
    }
    using K = ScriptExpr::Kind;
    const K kind = stmt->target->kind;
    // A statement without ':=' must be a call. Member is accepted because a parameterless method
    // on an untyped object parses as a Member.
    if (kind != K::CallRoutine && kind != K::CallNative && kind != K::CallMethod && kind != K::Member
        && kind != K::Construct)
        expected(QStringLiteral("':='"));
    stmt->kind = ScriptStmt::Kind::Call;
    // The call expression moves into value, leaving target empty.
    stmt->value = std::move(stmt->target);
    return stmt;
}

} // namespace wc
