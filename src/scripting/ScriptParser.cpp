/*
 * Reads script text by recursive descent into a ScriptProgram, keeping the current token plus at
 * most one peeked token. ParseProgram seeds the globals from the library's variables, creates the
 * main routine, reads the declarations and then main's begin block. The static ParseHeading and
 * ParseRecordDefinition run a fresh parser over one host declaration. Names live in two
 * case-insensitive scopes: m_globals, and m_locals, which is cleared for each routine. Every error
 * is thrown as a Failure and caught by these three entry points.
 */
#include "scripting/ScriptParser.h"

#include "scripting/ScriptError.h"
#include "scripting/ScriptLibrary.h"
#include "scripting/ScriptOperators.h"

#include <QSet>

namespace wc {

ScriptParser::ScriptParser(const ScriptLibrary &library, QStringView text)
    : m_library(library)
    , m_lexer(text)
{
}

// --- Tokens ---------------------------------------------------------------

void ScriptParser::advance()
{
    // Takes the token peeked by ahead() first, so peeking never loses a token.
    if (m_hasAhead) {
        m_token = std::move(m_ahead);
        m_hasAhead = false;
    } else {
        m_token = m_lexer.Next();
    }
    // A Bad token carries the lexer's message as its text. Each token is checked here as it
    // becomes current, so the grammar methods never see a Bad token.
    if (m_token.kind == ScriptToken::Kind::Bad)
        fail(m_token.text, m_token.pos);
}

const ScriptToken &ScriptParser::ahead()
{
    // Peeks one token without consuming it; calling again before advance returns the same token.
    if (!m_hasAhead) {
        m_ahead = m_lexer.Next();
        m_hasAhead = true;
    }
    return m_ahead;
}

// The Failure unwinds every parse method at once, up to the catch in the entry point.
void ScriptParser::fail(const QString &message, ScriptPos pos) const { throw Failure {message, pos}; }

void ScriptParser::expected(const QString &what) const
{
    QString found;
    switch (m_token.kind) {
    case ScriptToken::Kind::End: found = QStringLiteral("the end of the script"); break;
    case ScriptToken::Kind::String: found = QStringLiteral("a string"); break;
    case ScriptToken::Kind::Integer: found = QStringLiteral("a number"); break;
    default: found = QStringLiteral("'%1'").arg(m_token.text); break;
    }
    // For example "'begin' expected but the end of the script found", given at the offending
    // token.
    fail(QStringLiteral("%1 expected but %2 found").arg(what, found), m_token.pos);
}

void ScriptParser::expectSymbol(QStringView symbol)
{
    if (!m_token.IsSymbol(symbol))
        expected(QStringLiteral("'%1'").arg(symbol));
    advance();
}

void ScriptParser::expectWord(QStringView word)
{
    if (!m_token.IsWord(word))
        expected(QStringLiteral("'%1'").arg(word));
    advance();
}

bool ScriptParser::acceptSymbol(QStringView symbol)
{
    // Unlike expectSymbol, a miss here consumes nothing and is not an error.
    if (!m_token.IsSymbol(symbol))
        return false;
    advance();
    return true;
}

bool ScriptParser::acceptWord(QStringView word)
{
    if (!m_token.IsWord(word))
        return false;
    advance();
    return true;
}

bool ScriptParser::IsReserved(const QString &lower)
{
    // Takes the lowercase spelling; these words can never be names. Words such as forward, out and
    // Result are absent, so they stay usable where the grammar allows.
    static const QSet<QString> words {"and", "array", "begin", "case", "const", "div", "do", "downto", "else", "end",
        "except", "finally", "for", "function", "if", "in", "mod", "nil", "not", "of", "or", "procedure", "program",
        "raise", "record", "repeat", "shl", "shr", "then", "to", "try", "type", "until", "uses", "var", "while", "with",
        "xor"};
    return words.contains(lower);
}

QString ScriptParser::identifier()
{
    if (m_token.kind != ScriptToken::Kind::Word || IsReserved(m_token.lower))
        expected(QStringLiteral("a name"));
    // Returns the spelling as written; callers lowercase it for lookups.
    QString name = m_token.text;
    advance();
    return name;
}

// --- Whole texts -----------------------------------------------------------

bool ScriptParser::ParseProgram(ScriptProgram &program)
{
    m_program = &program;
    try {
        advance();
        const QStringList &names = m_library.VariableNames();
        // Library variables take the first global slots in VariableNames order, so a library
        // variable's index equals its slot; script globals are appended after them.
        for (int i = 0; i < names.size(); ++i) {
            Symbol symbol;
            symbol.slot = i;
            symbol.type = m_library.VariableTypes()[size_t(i)];
            m_globals.insert(names.at(i).toLower(), symbol);
            program.globalNames << names.at(i);
            program.globalTypes.push_back(symbol.type);
        }
        // Main is routines[0], which the body step later takes with front(); marking it defined
        // keeps the forward check from flagging it.
        auto main = std::make_unique<ScriptRoutine>();
        main->signature.name = QStringLiteral("main");
        main->defined = true;
        program.routines.push_back(std::move(main));
        // The program and uses clauses are only checked for form; their names are not kept.
        if (acceptWord(u"program")) {
            identifier();
            expectSymbol(u";");
        }
        if (acceptWord(u"uses")) {
            do
                identifier();
            while (acceptSymbol(u","));
            expectSymbol(u";");
        }
        declarations(false);
        // Runs after all declarations, when every forward routine should have met its definition.
        for (const auto &routine : program.routines) {
            if (!routine->defined)
                fail(QStringLiteral("'%1' is declared forward but never defined").arg(routine->signature.name),
                    routine->signature.pos);
        }
        m_routine = program.routines.front().get();
        m_routine->signature.pos = m_token.pos;
        if (!m_token.IsWord(u"begin"))
            expected(QStringLiteral("'begin'"));
        m_routine->body = compound();
        // Text after the final '.' is not read.
        expectSymbol(u".");
        return true;
    } catch (const Failure &failure) {
        // The program may already hold what was parsed before the failure.
        m_errorPos = failure.pos;
        m_errorText = failure.message;
        return false;
    }
}

bool ScriptParser::ParseHeading(
    const ScriptLibrary &library, QStringView text, ScriptSignature &signature, QString &error)
{
    try {
        // With no program set, type names resolve only through the library. For example "function
        // Pos(const Sub, S: string): Integer;" gives Pos two const string parameters and an
        // Integer result.
        ScriptParser reader(library, text);
        reader.advance();
        reader.heading(signature);
        reader.acceptSymbol(u";");
        if (reader.m_token.kind != ScriptToken::Kind::End)
            reader.expected(QStringLiteral("the end of the heading"));
        return true;
    } catch (const Failure &failure) {
        // Errors read "line:column: message".
        error = QStringLiteral("%1:%2: %3").arg(failure.pos.line).arg(failure.pos.column).arg(failure.message);
        return false;
    }
}

bool ScriptParser::ParseRecordDefinition(
    const ScriptLibrary &library, QStringView text, ScriptRecordType &record, QString &error)
{
    try {
        ScriptParser reader(library, text);
        reader.advance();
        // The definition must start with record and end at its end, as in "record X, Y: Integer;
        // end".
        reader.expectWord(u"record");
        reader.recordFields(record);
        if (reader.m_token.kind != ScriptToken::Kind::End)
            reader.expected(QStringLiteral("the end of the definition"));
        return true;
    } catch (const Failure &failure) {
        error = QStringLiteral("%1:%2: %3").arg(failure.pos.line).arg(failure.pos.column).arg(failure.message);
        return false;
    }
}

// --- Declarations ----------------------------------------------------------

void ScriptParser::declarations(bool inRoutine)
{
    // Sections may come in any order and repeat; type sections and routines are allowed only at
    // program level. The loop stops at the first token that starts no section.
    for (;;) {
        if (acceptWord(u"const"))
            constSection(inRoutine);
        else if (acceptWord(u"var"))
            varSection(inRoutine);
        else if (!inRoutine && acceptWord(u"type"))
            typeSection();
        else if (m_token.IsWord(u"procedure") || m_token.IsWord(u"function")) {
            if (inRoutine)
                fail(QStringLiteral("routines inside routines are not supported"), m_token.pos);
            routine();
        } else
            return;
    }
}

void ScriptParser::declare(const QString &name, const Symbol &symbol, ScriptPos pos)
{
    // Duplicates are checked within one scope only, so a local may shadow a global; find searches
    // locals first.
    QHash<QString, Symbol> &scope = symbol.global ? m_globals : m_locals;
    const QString lower = name.toLower();
    if (scope.contains(lower))
        fail(QStringLiteral("'%1' is declared twice").arg(name), pos);
    scope.insert(lower, symbol);
}

const ScriptParser::Symbol *ScriptParser::find(const QString &lower) const
{
    auto found = m_locals.constFind(lower);
    if (found != m_locals.constEnd())
        return &found.value();
    found = m_globals.constFind(lower);
    return found == m_globals.constEnd() ? nullptr : &found.value();
}

int ScriptParser::newLocal(const ScriptType *type)
{
    // Slots are numbered per routine in declaration order. In "function F(A, B: Integer): Integer;
    // var X: Integer;" A is 0, B is 1, Result is 2 and X is 3.
    m_routine->slotTypes.push_back(type);
    return int(m_routine->slotTypes.size()) - 1;
}

ScriptValue ScriptParser::constantValue()
{
    const ScriptPos pos = m_token.pos;
    ExprPtr value = expression();
    // The value must arrive as a Const node; any expression that does not is rejected at its first
    // token.
    if (value->kind != ScriptExpr::Kind::Const)
        fail(QStringLiteral("a constant value is needed here"), pos);
    return value->value;
}

void ScriptParser::constSection(bool inRoutine)
{
    do {
        const ScriptPos pos = m_token.pos;
        const QString name = identifier();
        const ScriptType *type = nullptr;
        if (acceptSymbol(u":"))
            type = typeReference();
        expectSymbol(u"=");
        Symbol symbol;
        symbol.kind = Symbol::Kind::Constant;
        symbol.global = !inRoutine;
        symbol.value = constantValue();
        if (type) {
            try {
                // A typed constant is checked like an assignment; a ScriptError from Coerce
                // becomes a Failure at the constant's name.
                symbol.value = ScriptOperators::Coerce(type, symbol.value, QStringLiteral("constant ") + name);
            } catch (const ScriptError &error) {
                fail(error.message, pos);
            }
        }
        declare(name, symbol, pos);
        expectSymbol(u";");
    } while (m_token.kind == ScriptToken::Kind::Word && !IsReserved(m_token.lower));
}

void ScriptParser::varSection(bool inRoutine)
{
    do {
        QList<QPair<QString, ScriptPos>> names;
        do {
            const ScriptPos pos = m_token.pos;
            names.append({identifier(), pos});
        } while (acceptSymbol(u","));
        expectSymbol(u":");
        const ScriptType *type = typeReference();
        // All names of a group share one type. At program level with two library variables, "var
        // A, B: Integer;" gives A slot 2 and B slot 3.
        for (const auto &[name, pos] : names) {
            Symbol symbol;
            symbol.global = !inRoutine;
            symbol.type = type;
            if (inRoutine) {
                symbol.slot = newLocal(type);
            } else {
                symbol.slot = int(m_program->globalTypes.size());
                m_program->globalNames << name;
                m_program->globalTypes.push_back(type);
            }
            declare(name, symbol, pos);
        }
        expectSymbol(u";");
    } while (m_token.kind == ScriptToken::Kind::Word && !IsReserved(m_token.lower));
}

void ScriptParser::typeSection()
{
    do {
        const ScriptPos pos = m_token.pos;
        const QString name = identifier();
        expectSymbol(u"=");
        Symbol symbol;
        symbol.kind = Symbol::Kind::Type;
        // A record creates a new type; any other right side aliases an existing one, so "type
        // TCount = Integer;" makes TCount the same ScriptType as Integer.
        symbol.type = m_token.IsWord(u"record") ? recordType(name) : typeReference();
        declare(name, symbol, pos);
        expectSymbol(u";");
    } while (m_token.kind == ScriptToken::Kind::Word && !IsReserved(m_token.lower));
}

const ScriptType *ScriptParser::recordType(const QString &name)
{
    expectWord(u"record");
    auto record = std::make_unique<ScriptRecordType>();
    record->name = name;
    recordFields(*record);
    auto type = std::make_unique<ScriptType>();
    type->kind = ScriptType::Kind::Record;
    type->name = name;
    type->record = record.get();
    const ScriptType *raw = type.get();
    // The program owns both the record and its type, so the returned pointer lives as long as the
    // program.
    m_program->records.push_back(std::move(record));
    m_program->types.push_back(std::move(type));
    return raw;
}

void ScriptParser::recordFields(ScriptRecordType &record)
{
    while (!acceptWord(u"end")) {
        QStringList names;
        do {
            const ScriptPos pos = m_token.pos;
            const QString name = identifier();
            // Duplicates are checked against earlier groups and within this group, ignoring letter
            // case among the new names.
            if (record.FieldIndex(name) >= 0 || names.contains(name, Qt::CaseInsensitive))
                fail(QStringLiteral("field '%1' is declared twice").arg(name), pos);
            names << name;
        } while (acceptSymbol(u","));
        expectSymbol(u":");
        const ScriptType *type = typeReference();
        if (type->kind == ScriptType::Kind::Record)
            fail(QStringLiteral("records inside records are not supported"), m_token.pos);
        for (const QString &name : std::as_const(names)) {
            record.fieldNames << name;
            record.fieldTypes.push_back(type);
        }
        // The ';' before end is optional, so "record A: Integer end" is accepted.
        if (!acceptSymbol(u";") && !m_token.IsWord(u"end"))
            expected(QStringLiteral("';' or 'end'"));
    }
}

const ScriptType *ScriptParser::typeReference()
{
    const ScriptPos pos = m_token.pos;
    if (acceptWord(u"array")) {
        expectWord(u"of");
        expectWord(u"const");
        // One shared instance serves every "array of const".
        static const ScriptType arrayOfConst {ScriptType::Kind::ArrayOfConst, QStringLiteral("array of const")};
        return &arrayOfConst;
    }
    if (m_token.kind != ScriptToken::Kind::Word)
        expected(QStringLiteral("a type"));
    const QString lower = m_token.lower;
    advance();
    // Declared symbols are checked before library types, and only Type symbols count: a variable
    // with a type's name does not hide the library type.
    if (const Symbol *symbol = find(lower); symbol && symbol->kind == Symbol::Kind::Type)
        return symbol->type;
    if (const ScriptType *type = m_library.FindType(lower))
        return type;
    fail(QStringLiteral("unknown type '%1'").arg(lower), pos);
}

void ScriptParser::parameters(ScriptSignature &signature)
{
    if (!acceptSymbol(u"("))
        return;
    if (acceptSymbol(u")"))
        return;
    do {
        ScriptParameter::Mode mode = ScriptParameter::Mode::Value;
        // var and out both pass by reference.
        if (acceptWord(u"var") || acceptWord(u"out"))
            mode = ScriptParameter::Mode::Var;
        else if (acceptWord(u"const"))
            mode = ScriptParameter::Mode::Const;
        QStringList names;
        do
            names << identifier();
        while (acceptSymbol(u","));
        expectSymbol(u":");
        const ScriptType *type = typeReference();
        ScriptParameter parameter;
        parameter.mode = mode;
        parameter.type = type;
        if (acceptSymbol(u"=")) {
            // Only one-name groups of value or const mode take a default. Once one group has a
            // default, each later group needs one: "(A: Integer = 1; B: Integer)" fails.
            if (names.size() != 1 || mode == ScriptParameter::Mode::Var)
                fail(QStringLiteral("a default value is for one value parameter"), m_token.pos);
            parameter.hasDefault = true;
            parameter.defaultValue = constantValue();
        } else if (!signature.params.empty() && signature.params.back().hasDefault) {
            fail(QStringLiteral("parameters after one with a default value need one too"), m_token.pos);
        }
        for (const QString &name : std::as_const(names)) {
            parameter.name = name;
            signature.params.push_back(parameter);
        }
    } while (acceptSymbol(u";"));
    expectSymbol(u")");
}

void ScriptParser::heading(ScriptSignature &signature)
{
    const bool function = m_token.IsWord(u"function");
    // Constructors are declared by the host only, and return their object.
    if (!function && !m_token.IsWord(u"procedure") && !m_token.IsWord(u"constructor"))
        expected(QStringLiteral("'procedure' or 'function'"));
    advance();
    signature.pos = m_token.pos;
    signature.name = identifier();
    parameters(signature);
    if (function) {
        expectSymbol(u":");
        signature.result = typeReference();
    }
}

void ScriptParser::routine()
{
    ScriptSignature signature;
    heading(signature);
    expectSymbol(u";");
    const QString lower = signature.name.toLower();
    ScriptRoutine *routine = nullptr;
    // A second heading for a name is accepted only when the earlier one is a routine still
    // declared forward. Only the parameter count and whether there is a result are compared; the
    // definition's signature then replaces the forward one.
    if (const Symbol *known = m_globals.contains(lower) ? &m_globals[lower] : nullptr) {
        if (known->kind != Symbol::Kind::Routine || known->routine->defined)
            fail(QStringLiteral("'%1' is declared twice").arg(signature.name), signature.pos);
        routine = known->routine;
        if (routine->signature.params.size() != signature.params.size()
            || (routine->signature.result == nullptr) != (signature.result == nullptr))
            fail(QStringLiteral("'%1' differs from its forward declaration").arg(signature.name), signature.pos);
    } else {
        auto created = std::make_unique<ScriptRoutine>();
        // Routine numbers are indexes into program.routines, so the first script routine is 1
        // after main.
        created->number = int(m_program->routines.size());
        created->signature = signature;
        routine = created.get();
        m_program->routines.push_back(std::move(created));
        Symbol symbol;
        symbol.kind = Symbol::Kind::Routine;
        symbol.routine = routine;
        declare(signature.name, symbol, signature.pos);
    }
    // forward is not reserved, so it is recognized by spelling here; a forward routine gets no
    // body until its definition.
    if (m_token.IsWord(u"forward")) {
        advance();
        expectSymbol(u";");
        return;
    }
    routine->signature = signature;
    routine->defined = true;
    m_routine = routine;
    // Each routine starts from an empty local scope, and clearing again after its body leaves the
    // main block with globals only.
    m_locals.clear();
    for (const ScriptParameter &parameter : signature.params) {
        Symbol symbol;
        symbol.global = false;
        symbol.type = parameter.type;
        symbol.ref = parameter.mode == ScriptParameter::Mode::Var;
        symbol.slot = newLocal(parameter.type);
        declare(parameter.name, symbol, signature.pos);
    }
    if (signature.result) {
        routine->resultSlot = newLocal(signature.result);
        Symbol result;
        result.global = false;
        result.type = signature.result;
        result.slot = routine->resultSlot;
        // Result is an ordinary local, so a parameter named Result fails as a duplicate.
        declare(QStringLiteral("Result"), result, signature.pos);
    }
    declarations(true);
    if (!m_token.IsWord(u"begin"))
        expected(QStringLiteral("'begin'"));
    routine->body = compound();
    expectSymbol(u";");
    m_locals.clear();
    m_routine = nullptr;
}

} // namespace wc
