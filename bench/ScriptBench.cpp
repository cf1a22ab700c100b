// The script interpreter on a 500-line script of the kind the update server
// sends: routines picking links out of lists, loops over string lists,
// string functions, Format, case and exception handling, and no fetch. Each
// iteration compiles and runs it in the host as the download finder does;
// both together must stay under 20 ms, so a script never holds the window.

#include "scripting/QSHttpScripting.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using wc::TQSHttpScripting;

// One routine of 20 lines; the script repeats it with other numbers.
QString Routine(int n)
{
    return QStringLiteral("function Pick%1(L: TStringList; const Ext: string): string;\n"
                          "var i, p: Integer; s: string;\n"
                          "begin\n"
                          "  Result := '';\n"
                          "  for i := 0 to L.Count - 1 do begin\n"
                          "    s := L[i];\n"
                          "    p := LastDelimiter('.', s);\n"
                          "    if (p > 0) and SameText(Copy(s, p, 10), Ext) then begin\n"
                          "      case Length(s) mod 3 of\n"
                          "        0: Result := UpperCase(s);\n"
                          "        1: Result := StringReplace(s, 'http://', 'https://', [rfIgnoreCase]);\n"
                          "      else\n"
                          "        Result := Format('%s-%d', [ExtractFileName(s), %1]);\n"
                          "      end;\n"
                          "      if Pos('skip', s) > 0 then Continue;\n"
                          "    end;\n"
                          "  end;\n"
                          "  if Result = '' then Result := Trim('  none%1  ');\n"
                          "end;\n"
                          "\n")
        .arg(n);
}

QStringList Script()
{
    QString text = QStringLiteral("var L: TStringList; i, n: Integer; s: string;\n");
    const int routines = 23;
    for (int r = 0; r < routines; ++r)
        text += Routine(r);
    text += QStringLiteral("begin\n  L := TStringList.Create;\n  try\n"
                           "    for i := 1 to 40 do\n"
                           "      L.Add(Format('http://files.example.org/dir%d/lame-3.%d.%s', [i, i, 'zip']));\n"
                           "    L.Add('http://files.example.org/skip/readme.txt');\n");
    for (int r = 0; r < routines; ++r)
        text += QStringLiteral("    s := Pick%1(L, '.zip'); n := n + Length(s);\n").arg(r);
    text += QStringLiteral("    try\n      n := n div (n - n);\n    except\n      on E: Exception do "
                           "Script.ResultList.Add(E.Message);\n    end;\n"
                           "    Script.ResultList.Add(IntToStr(n));\n  finally\n    L.Free;\n  end;\nend.\n");
    QStringList lines = text.split(QLatin1Char('\n'));
    while (lines.size() < 500)
        lines.insert(1, QStringLiteral("// filler comment of the update script"));
    return lines;
}

void BM_CompileAndRun500Lines(benchmark::State &state)
{
    const QStringList lines = Script();
    TQSHttpScripting host;
    QStringList log;
    host.Log = &log;
    for (auto _ : state) {
        log.clear();
        host.ResultList.clear();
        if (!host.RunScript(lines)) {
            state.SkipWithError(log.join(QLatin1Char('\n')).toStdString().c_str());
            return;
        }
    }
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_CompileAndRun500Lines)->Unit(benchmark::kMillisecond);

void BM_Compile500Lines(benchmark::State &state)
{
    wc::ScriptEngine engine(TQSHttpScripting::Library());
    engine.SetScript(Script());
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.Compile());
}
BENCHMARK(BM_Compile500Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
