#pragma once

#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace wc {

// Shared libraries opened when first needed, by soname, and the functions
// looked up in them: a program that never asks for a sound card, a codec or
// the keyring never maps their libraries. The libraries stay loaded for
// good (they keep global state); this object only holds their handles while
// the functions are looked up. Not thread-safe: callers look up once, under
// their own std::call_once.
class RuntimeLibrary {
public:
    // `name` names the library in failures ("FFmpeg", "PortAudio").
    explicit RuntimeLibrary(QString name)
        : m_name(std::move(name))
    {
    }
    // Opens each soname in order; false (with Failure() saying which and
    // why) when one cannot be loaded.
    bool Open(std::initializer_list<const char *> sonames);
    // The function of that name in any of the opened libraries, or null; the
    // first one missing is remembered as the failure.
    void *Find(const char *name);
    // Every Find so far found its function.
    bool Complete() const { return m_complete; }
    // Why loading failed ("cannot load …: …", "PortAudio lacks Pa_…"); empty
    // while nothing failed.
    const QString &Failure() const { return m_failure; }

private:
    QString m_name;
    std::vector<void *> m_handles;
    bool m_complete = true;
    QString m_failure;
};

} // namespace wc
