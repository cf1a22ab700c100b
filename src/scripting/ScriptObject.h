#pragma once

namespace wc {

class ScriptClass;

// An object a script holds a reference to (a string list, the host, an
// exception). Scripts reach its members through its class only. References
// are shared: Free releases what the object holds, the object itself goes
// with its last reference, so a freed object never dangles.
class ScriptObject {
public:
    virtual ~ScriptObject() = default;
    virtual const ScriptClass *Class() const = 0;
    // Called by the script's Free; the object may be used no more after it
    // (member calls then fail with a run error).
    virtual void Free() { m_freed = true; }
    bool Freed() const { return m_freed; }

private:
    bool m_freed = false;
};

} // namespace wc
