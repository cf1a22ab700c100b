/*
 * Expand records where each folder macro and the settings macro stand, then replaces them all in
 * the original text from the rightmost one back.
 */
#include "scripting/UpdateMacros.h"

#include <algorithm>

namespace wc {

QString UpdateMacros::Expand(const QString &text) const
{
    const std::pair<QString, const QString *> folders[] = {{QStringLiteral("{Temp}"), &TempDir},
        {QStringLiteral("{App}"), &AppDir}, {QStringLiteral("{Work}"), &WorkDir},
        {QStringLiteral("{Down}"), &DownloadDir}, {QStringLiteral("{Zip}"), &UnzipDir}};
    // Every macro is located in the script's own text; a span already taken
    // is masked with a character no macro holds, so later searches neither
    // find it again nor see braces inside it.
    QString masked = text;
    QList<Replacement> replacements;
    for (const auto &[macro, value] : folders) {
        if (!masked.contains(macro, Qt::CaseSensitive))
            continue;
        // Presence is tested in exact spelling but the position in any letter case, so the first
        // occurrence in any case is the one replaced.
        const qsizetype at = masked.indexOf(macro, 0, Qt::CaseInsensitive);
        replacements.append({at, macro.size(), *value});
        // The mask has the macro's length, so positions found in the masked text stay valid for
        // the original.
        masked.replace(at, macro.size(), QString(macro.size(), QLatin1Char('\x01')));
    }
    Replacement ini;
    if (FindIniMacro(masked, ini))
        replacements.append(ini);
    std::sort(replacements.begin(), replacements.end(),
        [](const Replacement &a, const Replacement &b) { return a.at > b.at; });
    QString result = text;
    for (const Replacement &r : replacements)
        result.replace(r.at, r.length, r.value);
    return result;
}

bool UpdateMacros::FindIniMacro(const QString &masked, Replacement &found) const
{
    const qsizetype hash = masked.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return false;
    // Only the first opening brace is used, and it must come before the first hash: "{Tools#Path}"
    // gives section Tools and key Path.
    const qsizetype open = masked.indexOf(QLatin1Char('{'));
    const qsizetype close = masked.indexOf(QLatin1Char('}'), hash);
    if (open < 0 || open > hash || close < 0)
        return false;
    const QString section = masked.mid(open + 1, hash - open - 1);
    const QString key = masked.mid(hash + 1, close - hash - 1);
    if (section.contains(QLatin1Char('\x01')) || key.contains(QLatin1Char('\x01')))
        return false;
    found = {open, close - open + 1, IniPath ? IniPath(section, key) : QString()};
    return true;
}

} // namespace wc
