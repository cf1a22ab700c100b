/*
 * Reads and writes the folder export's remembered settings in one section of the settings file; a
 * missing key falls back to the struct's own default.
 */
#include "export/ExportDialogSettings.h"

#include "platform/IniFile.h"

namespace wc {

namespace {
const QString Section = QStringLiteral("EXPORTDLG");
}

ExportDialogSettings ExportDialogSettings::Load(const IniFile &ini)
{
    ExportDialogSettings settings;
    settings.maxSize = ini.readInteger(Section, QStringLiteral("MaxSize"), settings.maxSize);
    settings.maxMinutes = ini.readInteger(Section, QStringLiteral("MaxMinutes"), settings.maxMinutes);
    // Only a stored 1 means numbered, and a missing key reads as 1, so numbered names are the
    // default.
    settings.numbered = ini.readInteger(Section, QStringLiteral("Format"), 1) == 1;
    return settings;
}

bool ExportDialogSettings::Save(IniFile &ini) const
{
    return ini.writeInteger(Section, QStringLiteral("MaxSize"), maxSize)
        && ini.writeInteger(Section, QStringLiteral("MaxMinutes"), maxMinutes)
        && ini.writeInteger(Section, QStringLiteral("Format"), numbered ? 1 : 2);
}

} // namespace wc
