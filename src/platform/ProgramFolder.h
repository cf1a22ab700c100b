#pragma once

#include <QString>

namespace wc {

// The folder of the program's data files (language tables, skin, help, the
// service address files) and whether it belongs to an installation.
struct ProgramFolder {
    QString path;           // with a trailing '/'
    bool installed = false; // below share/ of an installation: read only, never written
};

// Where the data lies for a program in `programFileDir`: beside it when that
// folder holds the data (the build tree, a folder the user unpacked),
// otherwise in `<programFileDir>/../share/wavecatchery` when that exists (an
// installation: bin/ and share/ side by side, whatever the prefix). A
// non-empty `named` (WAVECATCHERY_PROGRAM_DIR) is taken as it stands. With
// none of them there, the program's own folder, as before installations.
ProgramFolder LocateProgramFolder(const QString &programFileDir, const QString &named = QString());

// LocateProgramFolder for the running program (QCoreApplication must exist).
ProgramFolder FindProgramFolder();

} // namespace wc
