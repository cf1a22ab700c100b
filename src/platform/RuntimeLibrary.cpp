/*
 * Opens shared libraries by soname and searches them in opening order for functions, keeping only
 * the first failure as its message; handles are never closed.
 */
#include "platform/RuntimeLibrary.h"

#include <dlfcn.h>

namespace wc {

bool RuntimeLibrary::Open(std::initializer_list<const char *> sonames)
{
    for (const char *soname : sonames) {
        void *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            m_failure = QStringLiteral("cannot load %1: %2")
                            .arg(QLatin1String(soname), QString::fromLocal8Bit(dlerror()));
            m_complete = false;
            return false;
        }
        m_handles.push_back(handle);
    }
    return true;
}

void *RuntimeLibrary::Find(const char *name)
{
    for (void *handle : m_handles) {
        if (void *symbol = dlsym(handle, name))
            return symbol;
    }
    // An earlier failure, from Open or a previous Find, is not overwritten here.
    if (m_complete && !m_handles.empty())
        m_failure = QStringLiteral("%1 lacks %2").arg(m_name, QLatin1String(name));
    m_complete = false;
    return nullptr;
}

} // namespace wc
