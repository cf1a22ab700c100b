// What an update script sends the download finder is text of the update
// server: copy list entries, commands, paths with macros, archive entry
// names. Whatever arrives: a copy entry splits into its two sides and
// nothing else, a command split into arguments splits the same again once
// each argument is quoted, macros never touch text without a brace, and
// an archive name that is let through names a place inside the folder.
#include "scripting/DownloadFinder.h"
#include "scripting/UpdateArchive.h"
#include "scripting/UpdateCommand.h"
#include "scripting/UpdateCopyList.h"
#include "scripting/UpdateMacros.h"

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

QString Quoted(QString argument)
{
    return QLatin1Char('"') + argument.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

void CheckCopyEntry(const QString &entry)
{
    UpdateCopyList::Pair pair;
    if (UpdateCopyList::Split(entry, pair))
        Check(pair.source + UpdateCopyList::Separator + pair.destination == entry);
    UpdateCopyList list;
    list.Append(entry);
    list.Append(QLatin1Char('*') + entry);
    QStringList handedOver {entry};
    if (UpdateCopyList::IsMarked(entry))
        handedOver.prepend(entry.mid(1));
    Check(list.HandOverLines() == handedOver);
    Check(list.CopyPairs().size() <= 1);
}

void CheckCommand(const QString &text)
{
    const QStringList arguments = UpdateCommand::Split(text);
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted.append(Quoted(argument));
    Check(UpdateCommand::Split(quoted.join(QLatin1Char(' '))) == arguments);
}

void CheckMacros(const QString &text)
{
    UpdateMacros macros;
    macros.TempDir = QStringLiteral("/t{App}/");
    macros.AppDir = QStringLiteral("/a#b}/");
    macros.IniPath = [](const QString &, const QString &) { return QStringLiteral("{Zip}"); };
    const QString expanded = macros.Expand(text);
    if (!text.contains(QLatin1Char('{')))
        Check(expanded == text);
}

void CheckArchiveName(const QString &name)
{
    const std::optional<QString> path = UpdateArchive::SafeRelativePath(name);
    if (!path)
        return;
    Check(!path->startsWith(QLatin1Char('/')));
    for (const QString &part : path->split(QLatin1Char('/')))
        Check(part != u".." && !part.contains(QLatin1Char('\\')) && !part.contains(QLatin1Char(':')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    Check(DownloadFinder::ScriptLocation(lines) == lines.first().trimmed());
    for (const QString &line : lines) {
        CheckCopyEntry(line);
        CheckCommand(line);
        CheckMacros(line);
        CheckArchiveName(line);
    }
    return 0;
}
