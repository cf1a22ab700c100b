#pragma once

#include <QtGlobal>

namespace wc {

class ScriptLibrary;

// Declares the routines every script has: the string functions (positions
// count from 1, out-of-range positions are clamped as the class library
// does), Format, the conversions, Inc and Dec, file tests, and the classes
// TObject, Exception, TPersistent, TStrings and TStringList.
class ScriptStandardRoutines {
public:
    static void Declare(ScriptLibrary &library);

    // No string a script builds grows beyond this many characters: a run
    // error instead of exhausting the memory.
    static constexpr qsizetype MaxStringLength = 64 * 1024 * 1024;

private:
    static void DeclareStrings(ScriptLibrary &library);
    static void DeclareEditing(ScriptLibrary &library);
    static void DeclareConversions(ScriptLibrary &library);
    static void DeclareFiles(ScriptLibrary &library);
};

} // namespace wc
