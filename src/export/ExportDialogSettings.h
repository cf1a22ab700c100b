#pragma once

namespace wc {

class IniFile;

// What the folder export remembers between runs: section EXPORTDLG of the
// settings file. Read when the export window opens, written when it closes.
// User-interface thread (the settings file's).
struct ExportDialogSettings {
    int maxSize = 700;    // part size, MB
    int maxMinutes = 80;  // part length, minutes
    bool numbered = true; // "Format": 1 numbered names, anything else plain

    static ExportDialogSettings Load(const IniFile &ini);
    // False when the settings file could not be written.
    bool Save(IniFile &ini) const;
};

} // namespace wc
