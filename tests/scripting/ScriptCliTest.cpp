// `wavecatchery-cli script`: scripts run as a script writer runs them, one
// table of language features, one of the string functions (all in one
// script), one of failures, and the page operations against a local server.

#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

using wc::test::CliRun;
using wc::test::RunCli;
using wc::test::TempDir;
using wc::test::TestHttpServer;

namespace {

// Writes the script text as UTF-8 to test.pas in a new temporary directory and runs "script
// <path>" followed by any extra arguments. Each case therefore starts from its own file, and the
// directory lives until RunCli has handed back the finished run.
CliRun RunScript(const QString &text, const QStringList &extra = {})
{
    TempDir dir;
    return RunCli(QStringList {"script", dir.write("test.pas", text.toUtf8())} + extra);
}

// What a successful run prints around the script's own lines.
QString Succeeded(const QString &lines, const QString &results = QString(), int resultCount = 0)
{
    // Builds the whole expected stdout: the compile banner, the script's own Writeln lines, the
    // execution banner, then the result list's count and lines. The count chooses singular or
    // plural, so resultCount 1 gives "ResultList: 1 line\n" and the default 0 gives "ResultList: 0
    // lines\n" with nothing after it.
    return QStringLiteral("Compiled succesfully\n") + lines + QStringLiteral("Succesfully executed\nResultList: ")
        + QString::number(resultCount) + (resultCount == 1 ? " line\n" : " lines\n") + results;
}

// Describes one language feature. The name labels failures, the script is a complete program, and
// the output holds only what the script writes, because Succeeded adds the banners around it.
struct Feature {
    const char *name;
    const char *script;
    const char *output; // the Writeln lines
};

// Each entry runs as its own program. Tracing the first one: x = 7*3 - 4 div 2 + 10 mod 3 = 21 - 2
// + 1 = 20. Then y = (20 shl 2) shr 1 xor 1 = 80 shr 1 = 40, and 40 xor 1 = 41. B * -x = -2 * -20
// = 40. Finally $FF and 15 or 16 = 15 or 16 = 31, because and binds tighter than or.
const Feature kFeatures[] = {
    {"constants, variables and integer arithmetic",
        "const A = 7; B: Integer = -2;\nvar x, y: Integer;\nbegin\n  x := A * 3 - 4 div 2 + 10 mod 3;\n"
        "  y := (x shl 2) shr 1 xor 1;\n  Writeln(IntToStr(x) + ' ' + IntToStr(y) + ' ' + IntToStr(B * -x) + ' ' "
        "+ IntToStr($FF and 15 or 16));\nend.",
        "20 41 40 31\n"},
    {"booleans evaluate and / or only as far as needed",
        "var L: TStringList; b: Boolean;\nbegin\n  b := (L <> nil) and (L.Count > 0);\n"
        "  Writeln(BoolToStr(b, True) + ' ' + BoolToStr(not b or (L.Count > 0), True));\n"
        "  Writeln(BoolToStr((1 < 2) xor (2 >= 2), True) + ' ' + BoolToStr('abc' < 'abd', True));\nend.",
        "False True\nFalse True\n"},
    {"strings: quotes, character codes, characters by index",
        "var s: string; c: Char;\nbegin\n  s := 'It''s' + #32 + 'ok'#33;\n  c := s[2];\n  s[1] := 'i';\n"
        "  Writeln(s + ' ' + c + ' ' + IntToStr(Length(s)));\n  Writeln(#$41#66'C');\nend.",
        "it's ok! t 8\nABC\n"},
    {"if, else if and else",
        "procedure Tell(n: Integer);\nbegin\n  if n < 0 then Writeln('negative')\n  else if n = 0 then "
        "Writeln('zero')\n  else begin\n    Writeln('positive');\n  end;\nend;\nbegin\n  Tell(-5); Tell(0); "
        "Tell(3);\nend.",
        "negative\nzero\npositive\n"},
    {"while with break and continue",
        "var i: Integer; s: string;\nbegin\n  i := 0;\n  while True do begin\n    Inc(i);\n    if Odd(i) then "
        "Continue;\n    if i > 8 then Break;\n    s := s + IntToStr(i);\n  end;\n  Writeln(s);\nend.",
        "2468\n"},
    {"for to and downto, empty ranges run nothing",
        "var i: Integer; s: string;\nbegin\n  for i := 1 to 4 do s := s + IntToStr(i);\n  for i := 3 downto 1 do "
        "s := s + IntToStr(i);\n  for i := 5 to 4 do s := s + 'never';\n  for i := 1 downto 2 do s := s + "
        "'never';\n  Writeln(s);\nend.",
        "1234321\n"},
    {"repeat until runs at least once",
        "var i: Integer;\nbegin\n  i := 10;\n  repeat\n    Writeln(IntToStr(i));\n    i := i + 1;\n  until i > "
        "5;\n  repeat Inc(i); if i = 13 then Break; until False;\n  Writeln(IntToStr(i));\nend.",
        "10\n13\n"},
    {"case with lists, ranges, strings and else",
        "procedure Kind(c: Char);\nbegin\n  case c of\n    'a', 'e', 'i': Writeln(c + ' vowel');\n    '0'..'9': "
        "Writeln(c + ' digit');\n  else\n    Writeln(c + ' other');\n  end;\nend;\nbegin\n  Kind('e'); Kind('7'); "
        "Kind('x');\n  case 12 of 1..9: Writeln('small'); 10, 11, 12: Writeln('twelve'); end;\n"
        "  case 'Lame' of 'UPDATECHECK': Writeln('update'); 'Lame': Writeln('encoder'); end;\nend.",
        "e vowel\n7 digit\nx other\ntwelve\nencoder\n"},
    {"try finally runs the finally part on the way out of an error and of Exit",
        "procedure Leave;\nbegin\n  try\n    Writeln('in');\n    Exit;\n    Writeln('never');\n  finally\n"
        "    Writeln('finally 1');\n  end;\nend;\nbegin\n  Leave;\n  try\n    try\n      Writeln(IntToStr(StrToInt("
        "'x')));\n    finally\n      Writeln('finally 2');\n    end;\n  except\n    Writeln('caught');\n  end;\nend.",
        "in\nfinally 1\nfinally 2\ncaught\n"},
    {"try except: on E: Exception, raise, raise again",
        "begin\n  try\n    raise Exception.Create('first');\n  except\n    on E: Exception do Writeln('got ' + "
        "E.Message);\n  end;\n  try\n    try\n      raise Exception.Create('second');\n    except\n      "
        "Writeln('inner');\n      raise;\n    end;\n  except\n    on E: Exception do Writeln('outer ' + E.Message);\n"
        "  end;\n  try\n    Writeln(IntToStr(1 div (Length('') * 1)));\n  except\n    on X: Exception do "
        "Writeln(X.Message);\n  end;\nend.",
        "got first\ninner\nouter second\nDivision by zero\n"},
    {"functions, var parameters, defaults, recursion, Exit with a value, forward",
        "function Fact(n: Integer): Integer;\nbegin\n  if n <= 1 then Exit(1);\n  Fact := n * Fact(n - 1);\nend;\n"
        "procedure Swap(var a, b: string);\nvar t: string;\nbegin\n  t := a; a := b; b := t;\nend;\n"
        "function IsEven(n: Integer): Boolean; forward;\nfunction IsOdd(n: Integer): Boolean;\nbegin\n"
        "  if n = 0 then Result := False else Result := IsEven(n - 1);\nend;\nfunction IsEven(n: Integer): "
        "Boolean;\nbegin\n  if n = 0 then Result := True else Result := IsOdd(n - 1);\nend;\n"
        "function Greet(const Name: string; Greeting: string = 'Hello'): string;\nbegin\n  Result := Greeting + "
        "' ' + Name;\nend;\nvar x, y: string;\nbegin\n  x := 'a'; y := 'b';\n  Swap(x, y);\n  Writeln(x + y + ' ' "
        "+ IntToStr(Fact(10)) + ' ' + BoolToStr(IsEven(10), True));\n  Writeln(Greet('you') + ', ' + Greet('me', "
        "'Hi'));\nend.",
        "ba 3628800 True\nHello you, Hi me\n"},
    {"string lists: editing, searching, sorting, texts, names and values",
        "var L, M: TStringList; i: Integer;\nbegin\n  L := TStringList.Create;\n  try\n    L.Add('pear'); "
        "L.Add('Apple'); L.Append('fig');\n    L.Insert(1, 'kiwi');\n    L.Delete(0);\n    Writeln(L.CommaText + "
        "' ' + IntToStr(L.IndexOf('APPLE')) + ' ' + IntToStr(L.IndexOf('pear')));\n    L.Sorted := True;\n    "
        "L.Add('banana');\n    Writeln(L.CommaText);\n    L.Text := 'a=1' + #13#10 + 'b=two words';\n    "
        "Writeln(L.Values['b'] + '|' + L.Names[0] + '|' + IntToStr(L.Count));\n    L.Values['c'] := '3';\n    "
        "Writeln(L.CommaText);\n    M := TStringList.Create;\n    M.CommaText := 'x,\"y z\",w';\n    "
        "L.Assign(M);\n    L.Exchange(0, 2);\n    for i := 0 to L.Count - 1 do Writeln(L.Strings[i]);\n    "
        "M.Free;\n  finally\n    L.Free;\n  end;\nend.",
        "kiwi,Apple,fig 1 -1\nApple,banana,fig,kiwi\ntwo words|a|2\na=1,\"b=two words\",c=3\nw\ny z\nx\n"},
    {"records: declared by the script and the parameter record",
        "type TPair = record Key, Value: string; Count: Integer; end;\nvar P, Q: TPair; D: "
        "TScriptParamsData;\nbegin\n  P.Key := 'k'; P.Count := 2;\n  Q := P;\n  Q.Key := 'changed';\n  "
        "D.Name := 'n'; D.Value := 'v';\n  Writeln(P.Key + Q.Key + IntToStr(Q.Count) + D.Name + D.Value);\nend.",
        "kchanged2nv\n"},
    {"parameters: Params and ParamCount, out of range gives empty texts",
        "var i: Integer;\nbegin\n  for i := 0 to Script.ParamCount - 1 do\n    Writeln(Script.Params[i].Name + "
        "'=' + Script.Params[i].Value);\n  Writeln('[' + Script.Params[5].Name + Script.Params[-1].Value + "
        "']');\nend.",
        "DownloadName=Lame\nUserID=\n[]\n"},
    {"the set operator in and Exit from the main block",
        "var c: Char;\nbegin\n  c := 'q';\n  if c in ['a'..'z', '_'] then Writeln('letter');\n  if not (5 in [1, "
        "2, 3]) then Writeln('not in');\n  Exit;\n  Writeln('never');\nend.",
        "letter\nnot in\n"},
};

} // namespace

// Each table entry is compiled and run separately, so one broken feature does not hide the results
// of the others. In the boolean case L is nil, so (L <> nil) is False and L.Count must never be
// evaluated. The string case builds "It's ok!", which is 8 characters, and s[2] is 't' because
// indexes count from 1.
TEST(ScriptCli, LanguageFeatures)
{
    // More traced values from the table. The while loop skips odd i with Continue and breaks when
    // i reaches 10, printing "2468". The first repeat prints 10 even though 10 > 5 already holds,
    // and then Inc runs i up to 13 and breaks. Fact(10) is 3628800.
    for (const Feature &feature : kFeatures) {
        // Every script gets the same two parameters, but only the parameters case reads them. Its
        // expected "UserID=" line shows that an empty value is kept, and Params[5] and Params[-1]
        // give empty texts.
        const CliRun run
            = RunScript(QString::fromUtf8(feature.script), {"--param", "DownloadName=Lame", "--param", "UserID="});
        // The output is attached when the exit code is wrong, so the message shows how far the
        // script got before it stopped.
        EXPECT_EQ(run.code, 0) << feature.name << '\n' << run.out.toStdString();
        // The comparison covers the whole stdout, banners included. The string-list case goes
        // pear,Apple,fig; inserting kiwi at 1 and deleting index 0 leaves kiwi,Apple,fig.
        // IndexOf('APPLE') then finds 1 because it ignores case, and the deleted 'pear' gives -1.
        EXPECT_EQ(run.out.toStdString(), Succeeded(QString::fromUtf8(feature.output)).toStdString()) << feature.name;
    }
}

// Assigning L to Script.ResultList replaces the list, so 'kept' disappears and the results are
// one, two and three, counted as 3 lines. Each DoNotify appears as a "notify <n> <text>" line in
// order with the other output. The code handed back by the first call prints as -1.
TEST(ScriptCli, ResultListAndNotificationsArePrinted)
{
    const CliRun run = RunScript("var L: TStringList; code: Integer;\nbegin\n  Script.ResultList.Add('kept');\n"
                                 "  Script.DoNotify(1, 'Lame 3.100', code);\n  Writeln(IntToStr(code));\n"
                                 "  L := TStringList.Create;\n  L.Add('one'); L.Add('two');\n"
                                 "  Script.ResultList := L;\n  Script.ResultList.Add('three');\n"
                                 "  Script.DoNotify(2, 'http://example.org/lame.zip', code);\nend.");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out.toStdString(),
        Succeeded("notify 1 Lame 3.100\n-1\nnotify 2 http://example.org/lame.zip\n", "one\ntwo\nthree\n", 3)
            .toStdString());
}

// All the expressions go into a single script, so one compile and one run cover every string
// function. The line-by-line comparison below then points to the expression whose value differs.
TEST(ScriptCli, StringFunctions)
{
    // Each expression is written out by one Writeln of the same script.
    const struct {
        // Each expression must give a string, because it is passed to Writeln as the only
        // argument.
        const char *expression;
        const char *value;
    } cases[] = {
        {"IntToStr(Length('Wave'))", "4"},
        {"Copy('Wavecatchery', 5, 5)", "catch"},
        {"Copy('Wavecatchery', 9)", "hery"},
        {"Copy('abc', 0, 2) + '|' + Copy('abc', 4, 1) + '|' + Copy('abc', 2, -1)", "ab||"},
        {"IntToStr(Pos('ch', 'catcher')) + IntToStr(Pos('x', 'catcher'))", "40"},
        {"IntToStr(PosEx('a', 'banana', 3)) + IntToStr(PosEx('a', 'banana', 7))", "40"},
        {"IntToStr(AnsiPos('ü', 'Grün'))", "3"},
        {"IntToStr(LastDelimiter('/\\', 'a/b\\c.txt'))", "4"},
        {"UpperCase('abc-ä') + LowerCase('ABC-Ä')", "ABC-äabc-Ä"},
        {"AnsiUpperCase('grüße') + AnsiLowerCase('ÄB')", "GRÜSSEäb"},
        {"UpCase('q') + UpCase('1')", "Q1"},
        {"'[' + Trim(#9' x y '#13) + '][' + TrimLeft('  x ') + '][' + TrimRight('  x ') + ']'", "[x y][x ][  x]"},
        {"IntToStr(-42) + ' ' + IntToStr(StrToInt(' 17 ')) + ' ' + IntToStr(StrToInt('$1F'))", "-42 17 31"},
        {"IntToStr(StrToIntDef('12a', -1)) + ' ' + IntToStr(StrToIntDef('-8', 0))", "-1 -8"},
        {"IntToHex(255, 4) + ' ' + IntToHex(4096, 1) + ' ' + IntToHex(-1, 2)", "00FF 1000 FFFFFFFFFFFFFFFF"},
        {"StringReplace('a-b-B', '-b', '+', [])", "a+-B"},
        {"StringReplace('a-b-B', '-b', '+', [rfReplaceAll, rfIgnoreCase])", "a++"},
        {"QuotedStr('it''s')", "'it''s'"},
        {"IntToStr(CompareText('abc', 'ABD')) + ' ' + IntToStr(CompareStr('b', 'a'))", "-1 1"},
        {"BoolToStr(SameText('Lame', 'LAME'), True) + BoolToStr(AnsiSameText('Ä', 'ä'), True)", "TrueTrue"},
        {"IntToStr(AnsiCompareText('Äb', 'äc'))", "-1"},
        {"Chr(65) + IntToStr(Ord('a')) + IntToStr(Ord(True))", "A971"},
        {"StringOfChar('*', 3) + StringOfChar('-', 0)", "***"},
        {"ExtractFileName('/tmp/x/lame.zip') + ' ' + ExtractFileName('C:\\dir\\file.exe')", "lame.zip file.exe"},
        {"ExtractFilePath('/tmp/x/lame.zip') + ' ' + ExtractFileExt('a.b/c.tar.gz') + ExtractFileExt('dir.d/f')",
            "/tmp/x/ .gz"},
        {"ChangeFileExt('/tmp/lame.zip', '.txt') + ' ' + ChangeFileExt('a.d/b', '.x')", "/tmp/lame.txt a.d/b.x"},
        {"BoolToStr(True) + BoolToStr(False) + BoolToStr(Odd(3), True)", "-10True"},
        {"IntToStr(Abs(-5)) + IntToStr(Abs(5)) + IntToStr(MaxInt)", "552147483647"},
        {"Script.ChangeIntoHex('Grüße aus Köln', False) + ' ' + Script.ChangeIntoHex('a ü', True)",
            "Gr%C3%BC%C3%9Fe+aus+K%C3%B6ln a+ü"},
        {"Format('%d|%5d|%-5d|%.3d|%x|%u', [42, 42, 42, 7, 255, 3])", "42|   42|42   |007|FF|3"},
        {"Format('%s|%6s|%-6s|%.2s|%%|%1:s%0:s', ['ab', 'cd', 'ef', 'ghi'])", "ab|    cd|ef    |gh|%|cdab"},
        {"Format('%*d|%-*.*d', [4, 7, 5, 3, 9])", "   7|009  "},
        {"Format('no specifiers', [])", "no specifiers"},
    };
    QString script = QStringLiteral("var s: string; n: Integer;\nbegin\n");
    QString expected;
    // Each case adds one Writeln to the script and one expected line, in the same order. Some
    // traced expectations: Copy with start 0 still returns 'ab', while a start past the end or a
    // negative count returns empty. PosEx from 7 in the 6-letter 'banana' returns 0. UpperCase
    // leaves 'ä' alone, but AnsiUpperCase maps it and turns 'ß' into 'SS'. IntToHex(-1, 2) widens
    // to 16 digits. BoolToStr without True gives -1 and 0.
    for (const auto &c : cases) {
        script += QStringLiteral("  Writeln(%1);\n").arg(QString::fromUtf8(c.expression));
        // In the Format cases, '%*d|%-*.*d' with [4, 7, 5, 3, 9] uses width 4 for 7, then width 5
        // and precision 3 for 9, giving "   7|009  ". The text '%1:s%0:s' picks arguments by
        // index, giving "cdab".
        expected += QString::fromUtf8(c.value) + QLatin1Char('\n');
    }
    // The routines that change a variable.
    script += QStringLiteral("  s := 'Wavecatchery'; Delete(s, 5, 5); Writeln(s);\n"
                             "  s := 'abc'; Delete(s, 0, 1); Delete(s, 3, 9); Writeln(s);\n"
                             "  s := 'ac'; Insert('b', s, 2); Insert('<', s, -3); Insert('>', s, 99); Writeln(s);\n"
                             "  s := 'abc'; SetLength(s, 2); Writeln(s + '|');\n"
                             "  n := 5; Inc(n); Inc(n, 10); Dec(n, 3); Dec(n); Writeln(IntToStr(n));\n"
                             "end.\n");
    // Delete('Wavecatchery', 5, 5) removes "catch" and leaves Waveery. On 'abc', Delete at index 0
    // changes nothing, and Delete(s, 3, 9) cuts off the tail, leaving 'ab'. Insert at -3 goes to
    // the front and at 99 to the end, giving <abc>. n goes 5, 6, 16, 13, 12.
    expected += QStringLiteral("Waveery\nab\n<abc>\nab|\n12\n");
    const CliRun run = RunScript(script);
    EXPECT_EQ(run.code, 0) << run.out.toStdString();
    // Splitting both texts on '\n' leaves a trailing empty element on each, so their sizes still
    // match.
    const QStringList got = run.out.split(QLatin1Char('\n'));
    const QStringList want = Succeeded(expected).split(QLatin1Char('\n'));
    // This check is an ASSERT because the loop below indexes got using want's size.
    ASSERT_EQ(got.size(), want.size()) << run.out.toStdString();
    for (qsizetype i = 0; i < want.size(); ++i)
        EXPECT_EQ(got.at(i).toStdString(), want.at(i).toStdString()) << "line " << i << " of:\n"
                                                                     << script.toStdString();
}

// Every case must exit with 1 and print its message as one complete line of output. Compile errors
// give the line and column of the offending token. Runtime errors also name the routine, or the
// main block, in which they happened.
TEST(ScriptCli, FailuresNameWhereTheyHappened)
{
    const struct {
        const char *name;
        const char *script;
        const char *message; // a line of the output
    } cases[] = {
        {"a missing semicolon", "var i: Integer;\nbegin\n  i := 1\n  i := 2;\nend.",
            "Compiler: [Error] line 4, column 3: ';' expected but 'i' found"},
        {"an unknown name", "begin\n  Writeln(Foo);\nend.", "Compiler: [Error] line 2, column 11: unknown name 'Foo'"},
        {"a wrong number of arguments", "begin\n  Writeln(Copy('a'));\nend.",
            "Compiler: [Error] line 2, column 11: 'Copy' takes 2 to 3 arguments, 1 given"},
        {"a string not closed", "begin\n  Writeln('abc);\nend.",
            "Compiler: [Error] line 2, column 11: string not closed on its line"},
        {"a comment not closed", "begin { forever\nend.", "Compiler: [Error] line 1, column 7: comment not closed"},
        {"a var argument that is no variable", "begin\n  Inc(3);\nend.",
            "Compiler: [Error] line 2, column 7: argument 1 of 'Inc' must be a variable"},
        {"an unknown member", "begin\n  Script.Fetch('x');\nend.",
            "Compiler: [Error] line 2, column 10: TQSHttpScripting has no member 'Fetch'"},
        {"a read-only property", "begin\n  Script.ParamCount := 3;\nend.",
            "Runtime error in the main block, line 2, column 3: TQSHttpScripting.ParamCount is read-only at 0.8"},
        {"a constant division by zero", "const X = 1 div 0;\nbegin\nend.",
            "Compiler: [Error] line 1, column 13: Division by zero"},
        {"a division by zero in a procedure",
            "procedure First;\nbegin\nend;\nprocedure Divide(n: Integer);\nbegin\n  Writeln(IntToStr(10 div "
            "n));\nend;\nbegin\n  Divide(0);\nend.",
            "Runtime error in Divide, line 6, column 23: Division by zero at 2.86"},
        {"a type mismatch", "var s: string; n: Integer;\nbegin\n  s := 'a' + n;\nend.",
            "Runtime error in the main block, line 3, column 12: Type mismatch: string + Integer at 0.44"},
        {"a type mismatch of constants", "begin\n  Writeln('a' + 1);\nend.",
            "Compiler: [Error] line 2, column 15: Type mismatch: string + Integer"},
        {"a list index out of bounds", "var L: TStringList;\nbegin\n  L := TStringList.Create;\n  Writeln(L[0]);\nend.",
            "Runtime error in the main block, line 4, column 12: List index out of bounds (0) at 0.64"},
        {"a call on nil", "var L: TStringList;\nbegin\n  L.Add('x');\nend.",
            "Runtime error in the main block, line 3, column 5: Access to .Add of nil at 0.30"},
        {"an exception nobody catches", "begin\n  raise Exception.Create('giving up');\nend.",
            "Runtime error in the main block, line 2, column 3: giving up at 0.8"},
        {"endless recursion", "procedure Down;\nbegin\n  Down;\nend;\nbegin\n  Down;\nend.",
            "Runtime error in Down, line 3, column 3: Stack overflow: calls nested deeper than 400 at 1.24"},
        {"the time limit", "var i: Integer;\nbegin\n  repeat Inc(i) until False;\nend.",
            "Runtime error in the main block, line 3, column 3: Script stopped: it ran longer than its time limit "
            "of 0.3 s at 0.24"},
    };
    for (const auto &c : cases) {
        // The 0.3-second limit applies to every case. It is what stops the endless repeat loop,
        // and that case's message repeats it back as "0.3 s".
        const CliRun run = RunScript(QString::fromUtf8(c.script), {"--time-limit", "0.3"});
        EXPECT_EQ(run.code, 1) << c.name;
        EXPECT_TRUE(run.out.split(QLatin1Char('\n')).contains(QString::fromUtf8(c.message))) << c.name << ":\n"
                                                                                             << run.out.toStdString();
        // Messages that do not start with "Compiler:" come from scripts that compiled. "Compiling
        // failed" must appear exactly for the compile errors, and no case may reach the success
        // banner.
        const bool compiles = !QString::fromUtf8(c.message).startsWith(QLatin1String("Compiler:"));
        EXPECT_EQ(run.out.contains("Compiling failed\n"), !compiles) << c.name;
        EXPECT_FALSE(run.out.contains("Succesfully executed")) << c.name;
    }
}

// Expected exit codes: 0 for the three help forms, which print usage on stdout. 2 for a missing
// script path, a --param without '=', a non-numeric --time-limit and an unknown option. 1 for a
// script file that does not exist. 0 for --time-limit 0 with a valid empty program.
TEST(ScriptCli, CommandLine)
{
    TempDir dir;
    // ok.pas is an empty program, so the cases that pass it can fail only because of their other
    // arguments.
    const QString script = dir.write("ok.pas", "begin\nend.\n");
    const struct {
        QStringList args;
        int code;
        bool usageOnStdout;
    } cases[] = {
        {{"script", "--help"}, 0, true},
        {{"script", "-h"}, 0, true},
        {{"help", "script"}, 0, true},
        {{"script"}, 2, false},
        {{"script", script, "--param", "NoEquals"}, 2, false},
        {{"script", script, "--time-limit", "soon"}, 2, false},
        {{"script", script, "--colour"}, 2, false},
        {{"script", dir.file("missing.pas")}, 1, false},
        {{"script", script, "--time-limit", "0"}, 0, false},
    };
    for (const auto &c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.out.startsWith("usage: wavecatchery-cli script"), c.usageOnStdout)
            << c.args.join(' ').toStdString();
        // Every case here with a non-zero exit must also write something to stderr, so no error
        // passes silently.
        if (c.code != 0)
            EXPECT_FALSE(run.err.isEmpty()) << c.args.join(' ').toStdString();
    }
}

// Runs the page operations against a local server, so that fetching, link extraction, text
// extraction and response codes are checked end to end.
TEST(ScriptCli, PageOperationsFetchFromTheServer)
{
    TestHttpServer server;
    // The page is expected to count as four lines, because the final newline ends the last line.
    // It has one absolute link to a .zip file on another host and one relative link.
    server.SetPage("/list.htm",
        "<html><body><h1>Updates</h1>\n<a href=\"http://files.example.org/lame-3.100.zip\">"
        "Lame</a>\n<a href=\"/notes.htm\">Notes</a>\n<p>Version 3.100</p><p>End</p>"
        "</body></html>\n");
    // The server address reaches the script as its only parameter, Base, so Params[0] holds it and
    // the script text itself contains no address.
    const CliRun run = RunScript(
        "var Base: string; L: TStringList;\nbegin\n  Base := Script.Params[0].Value;\n"
        "  L := TStringList.Create;\n  if Script.GetUrlAsList(Base + '/list.htm', L) then\n"
        "    Writeln(IntToStr(L.Count) + ' lines, ' + IntToStr(Script.ResponseCode));\n"
        "  Script.AddToInclude('.zip');\n"
        "  if Script.GetFullHREFinList(Base + '/list.htm', Script.ResultList, True) then\n"
        "    Writeln('links from ' + Copy(Script.LastURL, Length(Base) + 1, 99));\n"
        "  Script.ClearLists;\n  Script.GetInternHREFinList(Base + '/list.htm', L);\n  Writeln(L.CommaText);\n"
        "  Script.GetTEXTinList(Base + '/list.htm', L, 'Updates', 'End');\n  Writeln(L.CommaText);\n"
        "  if not Script.GetUrl(Base + '/missing.htm') then\n"
        "    Writeln('missing: ' + IntToStr(Script.ResponseCode));\nend.",
        {"--param", "Base=" + server.Url(QString())});
    EXPECT_EQ(run.code, 0) << run.out.toStdString();
    // AddToInclude('.zip') limits GetFullHREFinList to the zip link, which becomes the single
    // result line. GetInternHREFinList yields only the relative /notes.htm. GetTEXTinList between
    // 'Updates' and 'End' yields Lame, Notes and "Version 3.100", quoted in CommaText because of
    // its space. The missing page makes GetUrl return False with ResponseCode 404.
    EXPECT_EQ(run.out.toStdString(),
        Succeeded("4 lines, 200\nlinks from /list.htm\n/notes.htm\nLame,Notes,\"Version 3.100\"\nmissing: 404\n",
            "http://files.example.org/lame-3.100.zip\n", 1)
            .toStdString());
}
