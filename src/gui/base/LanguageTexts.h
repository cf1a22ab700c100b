#pragma once

#include "config/ZephraSettings.h"

#include <QString>

namespace wc {

// The text of a message key in the chosen language, for the windows; without
// settings (a window built on its own in a test) the key itself, so nothing
// fails. User-interface thread only.
inline QString LanguageText(const char *key)
{
    const QString name = QString::fromLatin1(key);
    return HasSettings() ? Settings().Text(name) : name;
}

// The same with the key's placeholders filled in.
template<typename... Args> QString LanguageFormat(const char *key, const Args &...arguments)
{
    const QString name = QString::fromLatin1(key);
    return HasSettings() ? Settings().FormatText(name, arguments...) : name;
}

} // namespace wc
