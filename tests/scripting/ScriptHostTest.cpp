// The script host as the download finder uses it: its log, its parameters,
// the notifications and the stop they may ask for.

#include "scripting/QSHttpScripting.h"
#include "scripting/ScriptLibrary.h"

#include <gtest/gtest.h>

using namespace wc;

namespace {

// Splits a UTF-8 literal at each newline into the line list that RunScript takes. A text without a
// newline gives one line.
QStringList Lines(const char *text) { return QString::fromUtf8(text).split(QLatin1Char('\n')); }

// Each test gets a fresh host whose Log points at this fixture's list, so the test can read back
// everything the host and the script wrote.
class ScriptHostTest : public ::testing::Test {
protected:
    ScriptHostTest() { host.Log = &log; }
    TQSHttpScripting host;
    QStringList log;
};

} // namespace

TEST(ScriptHostDeclarations, EveryDeclarationReads)
{
    // Problems() collects the declarations the library could not read. Joining them into the
    // failure message shows each one whenever the list is not empty.
    EXPECT_TRUE(TQSHttpScripting::Library().Problems().isEmpty())
        << TQSHttpScripting::Library().Problems().join('\n').toStdString();
}

TEST_F(ScriptHostTest, ARunLogsItsStepsAndTheScriptsLines)
{
    // A good run logs the compile step, then each Writeln line in order, then the finish. The
    // expected strings are compared exactly as the host writes them.
    EXPECT_TRUE(host.RunScript(Lines("begin\n  Writeln('hello');\nend.")));
    EXPECT_EQ(log, QStringList({"Compiled succesfully", "hello", "Succesfully executed"}));

    log.clear();
    EXPECT_FALSE(host.RunScript(Lines("begin\n  Writeln('x')\n  Writeln('y');\nend.")));
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log.at(0).startsWith("Compiler: [Error] line 3, column 3: ")) << log.at(0).toStdString();
    EXPECT_EQ(log.at(1), "Compiling failed");

    // The compiled script stays until the next text, and runs again.
    log.clear();
    // RunScript compiles and runs the new text. Run then executes the same compiled script again
    // without a new text, so 'again' is logged twice.
    host.RunScript(Lines("begin Writeln('again') end."));
    EXPECT_TRUE(host.Run());
    EXPECT_EQ(log.count("again"), 2);
}

TEST_F(ScriptHostTest, ARunErrorNamesTheRoutineNumberAndPosition)
{
    EXPECT_FALSE(host.RunScript(Lines("procedure A;\nbegin\nend;\nprocedure B;\nbegin\n  raise "
                                      "Exception.Create('bad');\nend;\nbegin\n  A;\n  B;\nend.")));
    EXPECT_EQ(host.Engine().ErrorProcNo(), 2);
    EXPECT_EQ(host.Engine().ErrorPos().line, 6);
    // The trailing 'at 2.N' joins the routine number with the engine's ErrorPosition. The test
    // reads that value from the engine instead of fixing a number.
    EXPECT_EQ(log.last(),
        QStringLiteral("Runtime error in B, line 6, column 3: bad at 2.%1").arg(host.Engine().ErrorPosition()));
}

TEST_F(ScriptHostTest, WithoutALogTheLinesAreDropped)
{
    // With no log, both a good run and a failed compile must go through without writing anywhere.
    // Only the return values show how each ended.
    host.Log = nullptr;
    EXPECT_TRUE(host.RunScript(Lines("begin Writeln('x') end.")));
    EXPECT_FALSE(host.RunScript(Lines("begin")));
}

TEST_F(ScriptHostTest, WritelnGoesToTheHostCreatedLast)
{
    QStringList otherLog;
    {
        // Writeln goes to the host created most recently, not to the one running the script. While
        // later exists, host's own run writes into otherLog.
        TQSHttpScripting later;
        later.Log = &otherLog;
        host.RunScript(Lines("begin Writeln('to the later host') end."));
        EXPECT_TRUE(otherLog.contains("to the later host"));
        EXPECT_FALSE(log.contains("to the later host"));
    }
    // Once it is gone nobody receives them; the run still succeeds.
    EXPECT_TRUE(host.RunScript(Lines("begin Writeln('lost') end.")));
    EXPECT_FALSE(log.contains("lost"));
}

TEST_F(ScriptHostTest, ParametersKeepTheirOrderAndAnIndexOutOfRangeIsEmpty)
{
    // Parameters are kept in the order they were added. An empty value is still a parameter, so
    // the count is 3.
    host.AddParam("DownloadName", "UPDATECHECK");
    host.AddParam("UpdateList", "/tmp/Update.Log");
    host.AddParam("UserID", "");
    EXPECT_EQ(host.ParamCount(), 3);
    EXPECT_EQ(host.GetParam(1).Value, "/tmp/Update.Log");
    EXPECT_EQ(host.Params().CurrentIndex(), 1);
    // GetParam moves the current index to the index it read. An index outside 0..ParamCount-1
    // gives an empty parameter and sets the current index to -1.
    EXPECT_TRUE(host.GetParam(3).Name.isEmpty());
    EXPECT_TRUE(host.GetParam(-1).Value.isEmpty());
    EXPECT_EQ(host.Params().CurrentIndex(), -1);
    // Deleting index 0 moves the others down, so UpdateList becomes index 0.
    host.Params().Delete(0);
    EXPECT_EQ(host.GetParam(0).Name, "UpdateList");
    host.ClearParams();
    EXPECT_EQ(host.ParamCount(), 0);

    host.AddParam("A", "1");
    // With one parameter, Params[1] is out of range, so its Name and Value read empty. The line is
    // '1' + '1' + '|' + '' + '' + '|', which gives '11||'.
    EXPECT_TRUE(host.RunScript(Lines("begin\n  Writeln(IntToStr(Script.ParamCount) + Script.Params[0].Value + '|' + "
                                     "Script.Params[1].Name + Script.Params[1].Value + '|');\nend.")));
    EXPECT_TRUE(log.contains("11||"));
}

TEST_F(ScriptHostTest, DoNotifyAnswersMinusOneWithoutAHandlerAndTheScriptGoesOn)
{
    // Without an OnNotify handler, DoNotify sets r to -1, replacing the 5, and the script goes on
    // to the Writeln.
    EXPECT_TRUE(host.RunScript(Lines("var r: Integer;\nbegin\n  r := 5;\n  Script.DoNotify(1, 'x', r);\n"
                                     "  Writeln(IntToStr(r));\nend.")));
    EXPECT_TRUE(log.contains("-1"));
}

TEST_F(ScriptHostTest, TheHandlerSeesEachCallAndMayChangeTheResultOrStopTheScript)
{
    QStringList calls;
    // The handler is entered with handled true and resultCode -1. A new resultCode goes back into
    // the script's variable, and clearing handled stops the script.
    host.OnNotify = [&](TQSHttpScripting &sender, int id, const QString &text, bool &handled, int &resultCode) {
        EXPECT_EQ(&sender, &host);
        EXPECT_TRUE(handled);
        EXPECT_EQ(resultCode, -1);
        calls << QStringLiteral("%1 %2").arg(id).arg(text);
        if (id == 12)
            resultCode = 0;
        if (id == 13)
            handled = false;
    };
    // Call 12 returns 0 into r. Call 13 clears handled, which ends the run at once: the finally
    // block, the later Writeln and call 14 never run, and the run reports failure.
    const bool ok = host.RunScript(Lines("var r: Integer;\nbegin\n  Script.DoNotify(12, 'auto', r);\n"
                                         "  Writeln('result ' + IntToStr(r));\n  try\n"
                                         "    Script.DoNotify(13, 'stop', r);\n  finally\n"
                                         "    Writeln('finally after the stop');\n  end;\n"
                                         "  Writeln('after the stop');\n  Script.DoNotify(14, 'never', r);\nend."));
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, QStringList({"12 auto", "13 stop"}));
    EXPECT_TRUE(log.contains("result 0"));
    EXPECT_FALSE(log.contains("after the stop"));
    EXPECT_FALSE(log.contains("finally after the stop"));
    EXPECT_TRUE(log.last().contains("Script stopped by its host")) << log.last().toStdString();
}

TEST_F(ScriptHostTest, AScriptThatLoopsForEverIsStoppedAtTheTimeLimit)
{
    // The limit is given in milliseconds and shows as 0.2 s in the message. Once i is 1 the loop
    // condition stays true, and the stop must not be caught by the script's except block.
    host.SetTimeLimit(200);
    const bool ok = host.RunScript(Lines("var i: Integer;\nbegin\n  while i >= 0 do\n    try\n      i := 1;\n"
                                         "    except\n      Writeln('caught');\n    end;\nend."));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(log.contains("caught"));
    EXPECT_TRUE(log.last().contains("Script stopped: it ran longer than its time limit of 0.2 s"))
        << log.last().toStdString();
}

TEST_F(ScriptHostTest, TheResultListBelongsToTheHost)
{
    // A line put into the host's list before the run stays first, and the script's Add appends
    // after it.
    host.ResultList << "old";
    // Besides adding a line and freeing the list, the script writes a page line and a user agent.
    // Both must show up on the host after the run.
    EXPECT_TRUE(host.RunScript(Lines("var L: TStringList;\nbegin\n  Script.ResultList.Add('added');\n"
                                     "  L := Script.ResultList;\n  L.Free;\n  Script.HttpList.Add('page line');\n"
                                     "  Script.UserAgent := 'Scripted/1.0';\nend.")));
    // Freeing the list a script was handed leaves the host's lines alone.
    EXPECT_EQ(host.ResultList, QStringList({"old", "added"}));
    EXPECT_EQ(host.HttpList, QStringList({"page line"}));
    EXPECT_EQ(host.UserAgent(), "Scripted/1.0");
}
