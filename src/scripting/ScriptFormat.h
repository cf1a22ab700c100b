#pragma once

#include "scripting/ScriptValue.h"

#include <QString>

#include <vector>

namespace wc {

// Format of scripts: the text with each %-specifier replaced by an argument,
// "%[index:][-][width][.precision]type" with width and precision given or *
// (taken from the arguments): d (Integer; precision is the least number of
// digits), u (the same unsigned), x (hexadecimal in capitals), s (string;
// precision cuts it), %% a percent sign. Types of real numbers are refused,
// scripts have none. Throws ScriptError naming the text when a specifier is
// malformed, lacks its argument or does not fit it.
class ScriptFormat {
public:
    static QString Apply(const QString &format, const std::vector<ScriptValue> &args);

private:
    struct Spec {
        bool left = false;
        int width = -1;
        int precision = -1;
        QChar type;
    };
    static QString Render(const Spec &spec, const ScriptValue &arg, const QString &format);
    [[noreturn]] static void Fail(const QString &format, const QString &why);
};

} // namespace wc
