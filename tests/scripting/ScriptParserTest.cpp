// The compiler on texts a script should never be: whatever arrives gives
// messages with line and column, never a crash or a hang.

#include "scripting/QSHttpScripting.h"
#include "scripting/ScriptEngine.h"

#include <gtest/gtest.h>

using namespace wc;

namespace {

// Compiles the text in a fresh engine over the host's library. It returns 'compiled' on success,
// otherwise every compiler message joined by newlines, so a case can compare the whole output.
QString CompileError(const QString &text)
{
    ScriptEngine engine(TQSHttpScripting::Library());
    engine.SetScript(text.split(QLatin1Char('\n')));
    if (engine.Compile())
        return QStringLiteral("compiled");
    return engine.CompilerMessages().join(QLatin1Char('\n'));
}

} // namespace

TEST(ScriptParser, DeepOrLongTextsAreRefusedWithAMessage)
{
    // Each text nests or chains 5000 levels or terms: parentheses, begin blocks, if statements and
    // not operators. The long sum is refused as too long rather than too deep.
    const QString deepParens = "begin Writeln(IntToStr(" + QString(5000, '(') + "1" + QString(5000, ')') + ")) end.";
    const QString deepBlocks = QStringLiteral("begin ").repeated(5000) + QStringLiteral("end ").repeated(5000) + ".";
    const QString longSum = "var i: Integer; begin i := i" + QStringLiteral(" + i").repeated(5000) + "; end.";
    const QString deepIfs = "begin " + QStringLiteral("if True then ").repeated(5000) + "; end.";
    const QString deepNot = "begin Writeln(BoolToStr(" + QStringLiteral("not ").repeated(5000) + "True)) end.";
    EXPECT_TRUE(CompileError(deepParens).contains("nested too deeply"));
    EXPECT_TRUE(CompileError(deepBlocks).contains("nested too deeply"));
    EXPECT_TRUE(CompileError(longSum).contains("expression too long"));
    EXPECT_TRUE(CompileError(deepIfs).contains("nested too deeply"));
    EXPECT_TRUE(CompileError(deepNot).contains("nested too deeply"));
}

TEST(ScriptParser, MessagesNameLineAndColumn)
{
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"", "[Error] line 1, column 1: 'begin' expected but the end of the script found"},
        {"begin\nend", "[Error] line 2, column 4: '.' expected but the end of the script found"},
        {"begin\n  x := 1;\nend.", "[Error] line 2, column 3: unknown name 'x'"},
        {"var a: Integer;\nvar a: string;\nbegin end.", "[Error] line 2, column 5: 'a' is declared twice"},
        {"var a: TFoo;\nbegin end.", "[Error] line 1, column 8: unknown type 'tfoo'"},
        {"begin\n  Break;\nend.", "[Error] line 2, column 3: 'Break' outside a loop"},
        {"begin\n  Writeln(1.5);\nend.", "[Error] line 2, column 11: only whole numbers are understood"},
        {"begin\n  Writeln(99999999999999999999);\nend.", "[Error] line 2, column 11: number too large"},
        {"begin\n  Writeln('a' ~ 'b');\nend.", "[Error] line 2, column 15: unexpected character '~'"},
        {"begin\n  \xF0\x9F\x8E\xB5;\nend.", "[Error] line 2, column 3: unexpected character '\xF0\x9F\x8E\xB5'"},
        {"begin\n  \x01;\nend.", "[Error] line 2, column 3: unexpected character U+0001"},
        {"procedure P; forward;\nbegin end.", "[Error] line 1, column 11: 'P' is declared forward but never defined"},
        {"begin\n  with Script do ResetParser;\nend.",
            "[Error] line 2, column 3: 'with' is not supported: name the "
            "object"},
        {"const c = 1 in [[]];\nbegin end.", "[Error] line 1, column 13: Type mismatch: Integer in bracket list"},
        {"var L: TStringList;\nbegin\n  L := TStringList.Make;\nend.",
            "[Error] line 3, column 8: scripts create objects of TStringList with TStringList.Create only"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompileError(QString::fromUtf8(c.text)), QString::fromUtf8(c.message)) << c.text;
}
