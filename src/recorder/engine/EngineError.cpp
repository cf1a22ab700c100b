/*
 * Keeps a per-thread error code and detail text, so each thread reads only the failure its own
 * last failing call recorded, and names the codes for logs.
 */
#include "recorder/engine/EngineError.h"

namespace wc::engine {

namespace {
thread_local EngineError t_error = EngineError::Ok;
thread_local QString t_detail;
} // namespace

void SetLastError(EngineError error, const QString &detail)
{
    t_error = error;
    t_detail = detail;
}

EngineError LastError() { return t_error; }

QString LastErrorDetail() { return t_detail; }

// The default argument also empties the detail text.
void ClearLastError() { SetLastError(EngineError::Ok); }

const char *ErrorName(EngineError error)
{
    switch (error) {
    case EngineError::Ok: return "Ok";
    case EngineError::Init: return "Init";
    case EngineError::Device: return "Device";
    case EngineError::FileOpen: return "FileOpen";
    case EngineError::Format: return "Format";
    case EngineError::Codec: return "Codec";
    case EngineError::Network: return "Network";
    case EngineError::Timeout: return "Timeout";
    case EngineError::NotFound: return "NotFound";
    case EngineError::Handle: return "Handle";
    case EngineError::Busy: return "Busy";
    case EngineError::Create: return "Create";
    case EngineError::Unknown: return "Unknown";
    }
    // Reached by values outside the listed enumerators, such as an integer cast to EngineError.
    return "Unknown";
}

} // namespace wc::engine
