// Scripts come from the update server. Whatever text arrives, the compiler
// ends with a program or with one message whose line and column lie in the
// text, and compiling the same text again gives the same answer. Nothing
// runs: the fuzzer looks at the lexer and parser only.
#include "scripting/QSHttpScripting.h"
#include "scripting/ScriptEngine.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace wc;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckMessage(const QStringList &lines, const QString &message)
{
    static const QRegularExpression where(QStringLiteral("^\\[Error\\] line (\\d+), column (\\d+): .+"));
    const QRegularExpressionMatch match = where.match(message);
    Check(match.hasMatch());
    const qsizetype line = match.captured(1).toLongLong();
    const qsizetype column = match.captured(2).toLongLong();
    Check(line >= 1 && line <= lines.size());
    Check(column >= 1 && column <= lines.at(line - 1).size() + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    ScriptEngine engine(TQSHttpScripting::Library());
    engine.SetScript(lines);
    const bool compiled = engine.Compile();
    const QStringList messages = engine.CompilerMessages();
    if (compiled) {
        Check(messages.isEmpty());
    } else {
        Check(messages.size() == 1);
        CheckMessage(lines, messages.first());
    }
    Check(engine.Compile() == compiled && engine.CompilerMessages() == messages);
    return 0;
}
