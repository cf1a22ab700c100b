#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace wc {

// The macros an update script's paths and commands may hold: {Temp}, {App},
// {Work}, {Down}, {Zip} and {SECTION#Key} (a path from the settings file).
// Each is looked for once, in that order, spelled exactly so, and its first
// occurrence (in any letter case) is replaced. Macros are found in the
// script's text only: a replacement value is never looked at again, so a
// folder whose name holds "{App}" or "#" stays as it is. Any thread; no file
// is touched.
class UpdateMacros {
public:
    // Folders with their trailing separator, as the finder keeps them.
    QString TempDir;
    QString AppDir;
    QString WorkDir;
    QString DownloadDir;
    QString UnzipDir;
    // The stored path of a settings key, already expanded and ending with a
    // separator; empty when the key is absent. Unset: always empty.
    std::function<QString(const QString &section, const QString &key)> IniPath;

    QString Expand(const QString &text) const;

private:
    struct Replacement {
        qsizetype at = 0;
        qsizetype length = 0;
        QString value;
    };
    // Where the settings macro stands in text whose folder macros are masked.
    bool FindIniMacro(const QString &masked, Replacement &found) const;
};

} // namespace wc
