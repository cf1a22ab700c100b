#pragma once

#include <QString>

namespace wc::engine {

// One code per kind of failure. The numbers are the ones the player's error
// texts (data/bass.err, "code=text -> explanation") are keyed by, so they must
// not change.
enum class EngineError {
    Ok = 0,
    Init = 8,      // the engine or a device was not initialised
    Device = 23,   // no such device, or it cannot be opened
    FileOpen = 2,  // the file cannot be opened
    Format = 41,   // not audio, or a format nothing here reads
    Codec = 44,    // the audio format is known but cannot be decoded
    Network = 32,  // cannot connect, or the connection broke
    Timeout = 40,  // the server did not answer, or stopped sending
    NotFound = 33, // the server refused the address (404 and the like)
    Handle = 5,    // the channel or stream cannot do this (any more)
    Busy = 46,     // already in use
    Create = 37,   // something (encoder process, file) could not be created
    Unknown = -1,
};

// Like a C audio library, every failing call leaves its reason in a
// per-thread "last error": a call that fails sets it, a call that succeeds
// leaves it alone. The detail is an English text for logs, never parsed.
void SetLastError(EngineError error, const QString &detail = {});
EngineError LastError();
QString LastErrorDetail();
void ClearLastError();

// "Format", "Timeout", ...: for logs and test output.
const char *ErrorName(EngineError error);

} // namespace wc::engine
