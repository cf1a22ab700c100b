#pragma once

#include "scripting/ScriptLexer.h"
#include "scripting/ScriptTree.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>

namespace wc {

class ScriptLibrary;

// Reads a script (the Pascal dialect the service's scripts are written in)
// into a program tree, resolving every name against the script's own
// declarations and the library. Stops at the first error, which it names
// with line and column. Nesting deeper than MaxNesting is refused, so
// neither parsing nor running ever exhausts the stack. Does not block; any
// thread, one parser per text.
class ScriptParser {
public:
    static constexpr int MaxNesting = 200;

    ScriptParser(const ScriptLibrary &library, QStringView text);

    // False on the first error (ErrorPos, ErrorText); the program is then
    // incomplete and must not be run.
    bool ParseProgram(ScriptProgram &program);
    ScriptPos ErrorPos() const { return m_errorPos; }
    const QString &ErrorText() const { return m_errorText; }

    // A routine heading alone, as the host declares its routines; types
    // come from the library only.
    static bool ParseHeading(
        const ScriptLibrary &library, QStringView text, ScriptSignature &signature, QString &error);
    // "record Name : string; Value : string; end"
    static bool ParseRecordDefinition(
        const ScriptLibrary &library, QStringView text, ScriptRecordType &record, QString &error);

private:
    struct Failure {
        QString message;
        ScriptPos pos;
    };
    struct Symbol {
        enum class Kind { Variable, Constant, Routine, Type };
        Kind kind = Kind::Variable;
        int slot = 0;
        bool global = true;
        bool ref = false; // a var parameter
        const ScriptType *type = nullptr;
        ScriptValue value;
        ScriptRoutine *routine = nullptr;
    };
    using ExprPtr = std::unique_ptr<ScriptExpr>;
    using StmtPtr = std::unique_ptr<ScriptStmt>;

    // Tokens
    void advance();
    const ScriptToken &ahead();
    [[noreturn]] void fail(const QString &message, ScriptPos pos) const;
    [[noreturn]] void expected(const QString &what) const;
    void expectSymbol(QStringView symbol);
    void expectWord(QStringView word);
    bool acceptSymbol(QStringView symbol);
    bool acceptWord(QStringView word);
    QString identifier();
    static bool IsReserved(const QString &lower);

    // Declarations (ScriptParser.cpp)
    void declarations(bool inRoutine);
    void constSection(bool inRoutine);
    void varSection(bool inRoutine);
    void typeSection();
    void routine();
    void heading(ScriptSignature &signature);
    void parameters(ScriptSignature &signature);
    const ScriptType *typeReference();
    const ScriptType *recordType(const QString &name);
    void recordFields(ScriptRecordType &record);
    ScriptValue constantValue();
    void declare(const QString &name, const Symbol &symbol, ScriptPos pos);
    const Symbol *find(const QString &lower) const;
    int newLocal(const ScriptType *type);

    // Statements (ScriptParserStatements.cpp)
    StmtPtr newStatement(ScriptStmt::Kind kind) const; // at the current token
    StmtPtr statement();
    void statementList(std::vector<StmtPtr> &list, std::initializer_list<const char *> ends);
    StmtPtr compound();
    StmtPtr ifStatement();
    StmtPtr whileStatement();
    StmtPtr repeatStatement();
    StmtPtr forStatement();
    StmtPtr caseStatement();
    StmtPtr tryStatement();
    StmtPtr raiseStatement();
    StmtPtr exitStatement();
    StmtPtr simpleStatement();
    void exceptionHandlers(ScriptStmt &stmt);
    void caseLabels(ScriptStmt::CaseArm &arm);

    // Expressions (ScriptParserExpressions.cpp)
    ExprPtr expression();
    ExprPtr simpleExpression();
    ExprPtr term();
    ExprPtr factor();
    ExprPtr designator();
    ExprPtr named(const ScriptToken &name);
    ExprPtr member(ExprPtr base);
    ExprPtr index(ExprPtr base);
    ExprPtr items();
    ExprPtr unary(ScriptOp op, ExprPtr operand, ScriptPos pos);
    ExprPtr binary(ScriptOp op, ExprPtr left, ExprPtr right, ScriptPos pos);
    ExprPtr constant(const ScriptValue &value, ScriptPos pos);
    void arguments(ScriptExpr &call, const ScriptSignature *signature);
    void checkArguments(const ScriptExpr &call, const ScriptSignature &signature);
    void checkMember(const ScriptExpr &base, const QString &name, ScriptPos pos) const;
    static bool IsStorage(const ScriptExpr &expr);
    ExprPtr variable(const Symbol &symbol, ScriptPos pos);

    const ScriptLibrary &m_library;
    ScriptLexer m_lexer;
    ScriptToken m_token;
    ScriptToken m_ahead;
    bool m_hasAhead = false;
    ScriptProgram *m_program = nullptr;
    ScriptRoutine *m_routine = nullptr; // the one whose body is being read
    QHash<QString, Symbol> m_globals;
    QHash<QString, Symbol> m_locals;
    int m_nesting = 0;
    int m_loops = 0; // loops around the statement being read, for Break and Continue
    ScriptPos m_errorPos;
    QString m_errorText;
};

} // namespace wc
