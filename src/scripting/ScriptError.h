#pragma once

#include "scripting/ScriptPos.h"

#include <QString>

#include <memory>

namespace wc {

class ScriptObject;

// A run error, thrown by the interpreter and by the routines it calls and
// caught by the script's own try–except unless it is fatal (the time limit,
// a stop the host asked for, too deep a recursion): those end the run.
struct ScriptError {
    QString message;
    ScriptPos pos; // line 0: the interpreter puts in the position of the call that raised it
    bool fatal = false;
    int routine = -1;                        // number of the routine it happened in, once known
    std::shared_ptr<ScriptObject> exception; // the object a raise statement raised, if any
};

} // namespace wc
