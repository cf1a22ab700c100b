/*
 * Expands a format string in one left-to-right pass. Apply copies plain text and parses each
 * specifier into a Spec, taking arguments in order, first for any * and then for the value. Render
 * turns the value into padded text. Every error goes through Fail, which throws a ScriptError
 * quoting the whole format.
 */
#include "scripting/ScriptFormat.h"

#include "scripting/ScriptError.h"

namespace wc {

namespace {

// Widths beyond this are refused: a script asking for more is mistaken.
constexpr int MaxWidth = 100000;

} // namespace

void ScriptFormat::Fail(const QString &format, const QString &why)
{
    throw ScriptError {QStringLiteral("Format \"%1\": %2").arg(format, why)};
}

QString ScriptFormat::Render(const Spec &spec, const ScriptValue &arg, const QString &format)
{
    const QChar type = spec.type.toLower();
    QString text;
    if (type == QLatin1Char('s')) {
        if (!arg.Is(ScriptValue::Kind::String))
            Fail(format, QStringLiteral("%s needs a string, %1 given").arg(arg.KindName()));
        // A precision cuts the string to that many characters, so "%.0s" gives an empty string.
        text = spec.precision >= 0 ? arg.AsString().left(spec.precision) : arg.AsString();
    } else {
        if (!arg.Is(ScriptValue::Kind::Integer))
            Fail(format, QStringLiteral("%%1 needs an Integer, %2 given").arg(spec.type).arg(arg.KindName()));
        const qint64 value = arg.AsInt();
        const bool negative = type == QLatin1Char('d') && value < 0;
        // Only d gets a sign; u and x format the 64-bit pattern, so -1 prints as
        // 18446744073709551615 with u and FFFFFFFFFFFFFFFF with x. The negation is done in
        // unsigned arithmetic, so the most negative value does not overflow.
        const quint64 magnitude = negative ? 0 - quint64(value) : quint64(value);
        text = QString::number(magnitude, type == QLatin1Char('x') ? 16 : 10).toUpper();
        if (spec.precision > text.size())
            text = QString(spec.precision - text.size(), QLatin1Char('0')) + text;
        if (negative)
            text.prepend(QLatin1Char('-'));
    }
    // Example: %8.5d with -42 turns "42" into "00042", then "-00042", then pads it to "  -00042";
    // with the - flag the spaces go after.
    if (spec.width > text.size()) {
        const QString pad(spec.width - text.size(), QLatin1Char(' '));
        text = spec.left ? text + pad : pad + text;
    }
    return text;
}

QString ScriptFormat::Apply(const QString &format, const std::vector<ScriptValue> &args)
{
    QString out;
    size_t next = 0;
    const qsizetype n = format.size();
    // Hands out arguments in order from next, which an index specifier can move.
    const auto argument = [&](const QString &what) -> const ScriptValue & {
        if (next >= args.size())
            Fail(format, QStringLiteral("no argument left for %1").arg(what));
        return args[next++];
    };
    // Reads a width or precision at i. A * takes the next argument, and digits are read in
    // decimal. Anything else leaves value unchanged, so -1 still means absent.
    const auto number = [&](qsizetype &i, int &value) {
        if (i < n && format[i] == QLatin1Char('*')) {
            const ScriptValue &arg = argument(QStringLiteral("*"));
            if (!arg.Is(ScriptValue::Kind::Integer) || arg.AsInt() < 0 || arg.AsInt() > MaxWidth)
                Fail(format, QStringLiteral("* needs an Integer from 0 to %1").arg(MaxWidth));
            value = int(arg.AsInt());
            ++i;
            return;
        }
        if (i >= n || !format[i].isDigit())
            return;
        value = 0;
        while (i < n && format[i].isDigit()) {
            value = value * 10 + format[i].digitValue();
            // The check runs after each digit, so the value stays below ten times the limit plus
            // ten and cannot overflow an int.
            if (value > MaxWidth)
                Fail(format, QStringLiteral("a width above %1").arg(MaxWidth));
            ++i;
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (format[i] != QLatin1Char('%')) {
            out += format[i];
            continue;
        }
        ++i;
        if (i < n && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        Spec spec;
        int first = -1;
        number(i, first);
        // A number followed by a colon is an argument index, not a width: "%1:s" uses args[1], and
        // later specifiers continue from args[2].
        if (i < n && format[i] == QLatin1Char(':')) {
            if (first < 0 || size_t(first) >= args.size())
                Fail(format, QStringLiteral("argument index out of range"));
            next = size_t(first);
            first = -1;
            ++i;
        }
        // The minus flag is only read when no number came first, so "%5-d" fails with unknown type
        // %-.
        if (first < 0 && i < n && format[i] == QLatin1Char('-')) {
            spec.left = true;
            ++i;
        }
        spec.width = first;
        if (first < 0)
            number(i, spec.width);
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            spec.precision = 0;
            number(i, spec.precision);
        }
        if (i >= n)
            Fail(format, QStringLiteral("a % without its type at the end"));
        spec.type = format[i];
        const QChar type = spec.type.toLower();
        if (QStringLiteral("efgnm").contains(type))
            Fail(format, QStringLiteral("%%1 is for real numbers, which scripts do not have").arg(spec.type));
        if (!QStringLiteral("dusx").contains(type))
            Fail(format, QStringLiteral("unknown type %%1").arg(spec.type));
        out += Render(spec, argument(QLatin1Char('%') + spec.type), format);
    }
    return out;
}

} // namespace wc
