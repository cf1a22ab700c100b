#pragma once

#include "scripting/ScriptPos.h"
#include "scripting/ScriptSignature.h"
#include "scripting/ScriptType.h"
#include "scripting/ScriptValue.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// The tree a compiled script is: the parser builds it, the interpreter walks
// it. Names are resolved while parsing (variables to slots, routines to
// their nodes); only members of objects whose class is not known until run
// time are looked up by name then.
namespace wc {

class ScriptClass;
struct ScriptRoutine;
struct ScriptNative;

enum class ScriptOp {
    Add,
    Sub,
    Mul,
    Divide,
    IntDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    In,
    Neg,
    Not,
    Plus
};

struct ScriptExpr {
    enum class Kind {
        Const,       // value
        Global,      // slot
        Local,       // slot of the running routine
        LocalRef,    // slot holding a var parameter
        Unary,       // op left
        Binary,      // op left right (and / or evaluate their right side only when needed)
        CallRoutine, // routine args
        CallNative,  // native args
        CallMethod,  // left.name(args)
        Member,      // left.name: a property, or a method without arguments
        Field,       // left.name of a record: slot is the field's index
        Index,       // left[args]: a character of a string, or the object's default property
        Items,       // [args], ranges as Binary nodes with op In
        Construct,   // cls.Create(args)
    };
    Kind kind = Kind::Const;
    ScriptPos pos;
    ScriptOp op = ScriptOp::Add;
    int slot = 0;
    int depth = 1; // of the tree below, kept small so walking it never exhausts the stack
    ScriptValue value;
    QString name;
    const ScriptType *type = nullptr; // when known while compiling
    std::unique_ptr<ScriptExpr> left;
    std::unique_ptr<ScriptExpr> right;
    std::vector<std::unique_ptr<ScriptExpr>> args;
    const ScriptRoutine *routine = nullptr;
    const ScriptNative *native = nullptr;
    const ScriptClass *cls = nullptr;
    bool rangeItem = false; // an Items entry a..b: left and right
};

struct ScriptStmt {
    enum class Kind {
        Empty,
        Assign,
        Call,
        Block,
        If,
        While,
        Repeat,
        For,
        Case,
        TryFinally,
        TryExcept,
        Exit,
        Break,
        Continue,
        Raise
    };
    struct CaseArm {
        std::vector<std::pair<ScriptValue, ScriptValue>> ranges; // single labels have both ends equal
        std::unique_ptr<ScriptStmt> stmt;
    };
    struct Handler {
        const ScriptClass *cls = nullptr;
        std::unique_ptr<ScriptExpr> variable; // null without "E:"
        std::unique_ptr<ScriptStmt> stmt;
    };
    Kind kind = Kind::Empty;
    ScriptPos pos;
    std::unique_ptr<ScriptExpr> target; // Assign, For: the variable
    std::unique_ptr<ScriptExpr> value;  // Assign, Call, For: start, Case: selector, Exit: result, Raise
    std::unique_ptr<ScriptExpr> cond;   // If, While, Repeat, For: the end
    bool downto = false;
    std::vector<std::unique_ptr<ScriptStmt>> body;  // Block, Repeat, If: then, While/For: do, try part
    std::vector<std::unique_ptr<ScriptStmt>> other; // If: else, Case: else, finally / except part
    std::vector<CaseArm> arms;
    std::vector<Handler> handlers;
};

// A routine of the script. The main block is routine 0 ("main"); the others
// count from 1 in the order of their headings, which is the procedure number
// run errors name.
struct ScriptRoutine {
    ScriptSignature signature;
    int number = 0;
    std::vector<const ScriptType *> slotTypes; // parameters first, then the result, then locals
    int resultSlot = -1;
    std::unique_ptr<ScriptStmt> body;
    bool defined = false; // false while only declared forward
};

// A native routine: its heading and what runs it.
struct ScriptNative {
    ScriptSignature signature;
    ScriptNativeFn fn;
};

struct ScriptProgram {
    std::vector<std::unique_ptr<ScriptRoutine>> routines; // [0] is the main block
    QStringList globalNames;
    std::vector<const ScriptType *> globalTypes;
    std::vector<std::unique_ptr<ScriptType>> types;
    std::vector<std::unique_ptr<ScriptRecordType>> records;
};

} // namespace wc
