/*
 * Registers the scripts' standard routines with a ScriptLibrary: string search, case, trim,
 * compare and replace functions, in-place editing procedures, number and character conversions,
 * and file name and existence tests. Each routine is a lambda that reads its arguments from
 * ScriptCallArgs and wraps its result with the small Str, Int and Bool helpers. Positions that
 * scripts see count from 1 and are turned into Qt's 0-based indexes inside each lambda. Any
 * routine that can build a long string passes it through CheckedLength, so a string over
 * MaxStringLength becomes a ScriptError.
 */
#include "scripting/ScriptStandardRoutines.h"

#include "scripting/ScriptError.h"
#include "scripting/ScriptException.h"
#include "scripting/ScriptFormat.h"
#include "scripting/ScriptLibrary.h"
#include "scripting/ScriptStringList.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace wc {

namespace {

// The two flags are separate bits, so FlagsOf can OR them: [rfReplaceAll, rfIgnoreCase] gives 3.
constexpr qint64 ReplaceAll = 1;
constexpr qint64 IgnoreCase = 2;

ScriptValue Str(const QString &text) { return ScriptValue::Str(text); }
ScriptValue Int(qint64 value) { return ScriptValue::Int(value); }
ScriptValue Bool(bool value) { return ScriptValue::Bool(value); }

// Returns the text unchanged when it is short enough; otherwise it throws, so no caller ever
// stores an oversized result.
QString CheckedLength(QString text)
{
    if (text.size() > ScriptStandardRoutines::MaxStringLength)
        throw ScriptError {QStringLiteral("String too long")};
    return text;
}

// The part of s from the 1-based index on, at most count characters.
QString Copy(const QString &s, qint64 index, qint64 count)
{
    // An index below 1 is treated as 1: Copy('hello', 0, 2) gives 'he'.
    if (index < 1)
        index = 1;
    if (index > s.size() || count <= 0)
        return QString();
    // The count is capped at the characters left from index: Copy('hello', 4, MaxInt) takes
    // min(MaxInt, 2) = 2 characters and gives 'lo'.
    return s.mid(index - 1, qsizetype(std::min<qint64>(count, s.size() - index + 1)));
}

// Only the ASCII letters a-z and A-Z change case, by shifting 32 code points; every other
// character is left as it is. The Ansi variants below use Qt's full Unicode toUpper and toLower
// instead.
QString AsciiCase(QString s, bool upper)
{
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        if (upper && u >= 'a' && u <= 'z')
            c = QChar(char16_t(u - 32));
        else if (!upper && u >= 'A' && u <= 'Z')
            c = QChar(char16_t(u + 32));
    }
    return s;
}

QString Trimmed(const QString &s, bool left, bool right)
{
    // Any character with a code at or below the blank counts as space here, which includes tabs,
    // line breaks and other control characters.
    qsizetype start = 0;
    qsizetype end = s.size();
    // The right loop stops at start, so an all-blank string gives an empty result and never a
    // negative length.
    while (left && start < end && s[start].unicode() <= ' ')
        ++start;
    while (right && end > start && s[end - 1].unicode() <= ' ')
        --end;
    return s.mid(start, end - start);
}

// Accepts surrounding whitespace, a '$' prefix for hexadecimal and '-$' for a negative hexadecimal
// value. For example '$FF' gives 255, '-$10' gives -16 and ' 42 ' gives 42. A lone '$' fails,
// because the empty remainder does not parse.
bool ParseInteger(const QString &text, qint64 &value)
{
    const QString s = text.trimmed();
    bool ok = false;
    if (s.startsWith(QLatin1Char('$')))
        value = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1Char('-')) && s.mid(1).startsWith(QLatin1Char('$')))
        value = -s.mid(2).toLongLong(&ok, 16);
    else
        value = s.toLongLong(&ok, 10);
    return ok;
}

qint64 FlagsOf(const ScriptValue &flags)
{
    qint64 all = 0;
    // The flags argument is an array of const; each element must be an Integer, or a type error is
    // raised.
    for (const ScriptValue &flag : flags.AsItems()) {
        if (!flag.Is(ScriptValue::Kind::Integer))
            throw ScriptError {QStringLiteral("Type mismatch: flags are rfReplaceAll and rfIgnoreCase")};
        all |= flag.AsInt();
    }
    return all;
}

QString StringReplace(const QString &s, const QString &from, const QString &to, qint64 flags)
{
    // An empty pattern matches nothing, so the string comes back unchanged.
    if (from.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = (flags & IgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (flags & ReplaceAll) {
        QString result = s;
        return CheckedLength(result.replace(from, to, cs));
    }
    // Without rfReplaceAll, only the first match is replaced. For example, 'aXbx' with 'x' to '-'
    // and rfIgnoreCase matches at 1 and gives 'a-bx'.
    const qsizetype at = s.indexOf(from, 0, cs);
    return at < 0 ? s : CheckedLength(s.left(at) + to + s.mid(at + from.size()));
}

qsizetype LastSeparator(const QString &path)
{
    // Treats both '/' and '\' as separators and returns -1 when there is neither, so callers
    // adding 1 get 0.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

qsizetype ExtensionStart(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only when it lies after the last separator. 'dir.d/file' has its dot at 3
    // before the separator at 5, so there is no extension and the size is returned. 'a.txt' gives
    // 1.
    return dot > LastSeparator(path) ? dot : path.size();
}

QString SingleCharacter(const ScriptValue &value, const char *routine)
{
    // Accepts only a string of exactly one UTF-16 unit; the routine name goes into the error text.
    if (!value.Is(ScriptValue::Kind::String) || value.AsString().size() != 1)
        throw ScriptError {QStringLiteral("Type mismatch: %1 needs a character").arg(QLatin1String(routine))};
    return value.AsString();
}

} // namespace

void ScriptStandardRoutines::Declare(ScriptLibrary &library)
{
    ScriptException::Declare(library);
    ScriptStringList::Declare(library);
    // MaxInt is 2^31-1, the default Count of Copy, so a call that leaves Count out copies to the
    // end.
    library.AddConstant(QStringLiteral("MaxInt"), Int(2147483647));
    library.AddConstant(QStringLiteral("rfReplaceAll"), Int(ReplaceAll));
    library.AddConstant(QStringLiteral("rfIgnoreCase"), Int(IgnoreCase));
    DeclareStrings(library);
    DeclareEditing(library);
    DeclareConversions(library);
    DeclareFiles(library);
}

void ScriptStandardRoutines::DeclareStrings(ScriptLibrary &library)
{
    library.AddFunction(QStringLiteral("function Length(const S: string): Integer"),
        [](const ScriptCallArgs &call) { return Int(call.Str(0).size()); });
    library.AddFunction(
        QStringLiteral("function Copy(const S: string; Index: Integer; Count: Integer = MaxInt): string"),
        [](const ScriptCallArgs &call) { return Str(Copy(call.Str(0), call.Int(1), call.Int(2))); });
    library.AddFunction(QStringLiteral("function Pos(const SubStr, S: string): Integer"),
        [](const ScriptCallArgs &call) { return Int(call.Str(1).indexOf(call.Str(0)) + 1); });
    library.AddFunction(QStringLiteral("function AnsiPos(const SubStr, S: string): Integer"),
        [](const ScriptCallArgs &call) { return Int(call.Str(1).indexOf(call.Str(0)) + 1); });
    library.AddFunction(QStringLiteral("function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer"),
        [](const ScriptCallArgs &call) {
            const qint64 offset = call.Int(2);
            // An offset outside 1..Length(S) returns 0 without searching.
            if (offset < 1 || offset > call.Str(1).size())
                return Int(0);
            return Int(call.Str(1).indexOf(call.Str(0), qsizetype(offset - 1)) + 1);
        });
    library.AddFunction(
        QStringLiteral("function LastDelimiter(const Delimiters, S: string): Integer"), [](const ScriptCallArgs &call) {
            // Scans from the end and returns the 1-based position of the last character of S that
            // appears in Delimiters. For example, LastDelimiter('/.', 'a/b.c') gives 4.
            for (qsizetype i = call.Str(1).size() - 1; i >= 0; --i) {
                if (call.Str(0).contains(call.Str(1)[i]))
                    return Int(i + 1);
            }
            return Int(0);
        });
    library.AddFunction(QStringLiteral("function UpperCase(const S: string): string"),
        [](const ScriptCallArgs &call) { return Str(AsciiCase(call.Str(0), true)); });
    library.AddFunction(QStringLiteral("function LowerCase(const S: string): string"),
        [](const ScriptCallArgs &call) { return Str(AsciiCase(call.Str(0), false)); });
    library.AddFunction(QStringLiteral("function AnsiUpperCase(const S: string): string"),
        [](const ScriptCallArgs &call) { return Str(call.Str(0).toUpper()); });
    library.AddFunction(QStringLiteral("function AnsiLowerCase(const S: string): string"),
        [](const ScriptCallArgs &call) { return Str(call.Str(0).toLower()); });
    library.AddFunction(QStringLiteral("function UpCase(Ch: Char): Char"),
        [](const ScriptCallArgs &call) { return Str(AsciiCase(call.Str(0), true)); });
    library.AddFunction(QStringLiteral("function Trim(const S: string): string"),
        [](const ScriptCallArgs &call) { return Str(Trimmed(call.Str(0), true, true)); });
    library.AddFunction(QStringLiteral("function TrimLeft(const S: string): string"),
        [](const ScriptCallArgs &call) { return Str(Trimmed(call.Str(0), true, false)); });
    library.AddFunction(QStringLiteral("function TrimRight(const S: string): string"),
        [](const ScriptCallArgs &call) { return Str(Trimmed(call.Str(0), false, true)); });
    library.AddFunction(QStringLiteral("function CompareStr(const S1, S2: string): Integer"),
        [](const ScriptCallArgs &call) { return Int(call.Str(0).compare(call.Str(1), Qt::CaseSensitive)); });
    library.AddFunction(
        QStringLiteral("function CompareText(const S1, S2: string): Integer"), [](const ScriptCallArgs &call) {
            // Both sides are raised to ASCII uppercase and compared ordinally, so non-ASCII
            // letters still differ by case. AnsiCompareText instead uses Qt's case-insensitive
            // compare.
            return Int(AsciiCase(call.Str(0), true).compare(AsciiCase(call.Str(1), true), Qt::CaseSensitive));
        });
    library.AddFunction(QStringLiteral("function AnsiCompareText(const S1, S2: string): Integer"),
        [](const ScriptCallArgs &call) { return Int(call.Str(0).compare(call.Str(1), Qt::CaseInsensitive)); });
    library.AddFunction(QStringLiteral("function SameText(const S1, S2: string): Boolean"),
        [](const ScriptCallArgs &call) { return Bool(call.Str(0).compare(call.Str(1), Qt::CaseInsensitive) == 0); });
    library.AddFunction(QStringLiteral("function AnsiSameText(const S1, S2: string): Boolean"),
        [](const ScriptCallArgs &call) { return Bool(call.Str(0).compare(call.Str(1), Qt::CaseInsensitive) == 0); });
    library.AddFunction(QStringLiteral("function QuotedStr(const S: string): string"), [](const ScriptCallArgs &call) {
        QString doubled = call.Str(0);
        // Embedded quotes are doubled: it's becomes 'it''s', quotes included.
        doubled.replace(QLatin1String("'"), QLatin1String("''"));
        return Str(CheckedLength(QLatin1Char('\'') + doubled + QLatin1Char('\'')));
    });
    library.AddFunction(
        QStringLiteral(
            "function StringReplace(const S, OldPattern, NewPattern: string; Flags: array of const): string"),
        [](const ScriptCallArgs &call) {
            return Str(StringReplace(call.Str(0), call.Str(1), call.Str(2), FlagsOf(call.at(3))));
        });
    library.AddFunction(
        QStringLiteral("function StringOfChar(Ch: Char; Count: Integer): string"), [](const ScriptCallArgs &call) {
            // The limit is checked before building the string. A negative count gives an empty
            // string.
            if (call.Int(1) > MaxStringLength)
                throw ScriptError {QStringLiteral("String too long")};
            return Str(QString(qsizetype(std::max<qint64>(call.Int(1), 0)), call.Str(0).at(0)));
        });
    library.AddFunction(QStringLiteral("Function Format(const Format: string; const Args: array of const): string;"),
        [](const ScriptCallArgs &call) {
            // The arguments reach ScriptFormat::Apply as the items of the array of const; the
            // result is length-checked like other built strings.
            return Str(CheckedLength(ScriptFormat::Apply(call.Str(0), call.at(1).AsItems())));
        });
}

void ScriptStandardRoutines::DeclareEditing(ScriptLibrary &library)
{
    library.AddFunction(
        QStringLiteral("procedure Delete(var S: string; Index, Count: Integer)"), [](const ScriptCallArgs &call) {
            const QString s = call.Str(0);
            const qint64 index = call.Int(1);
            const qint64 count = call.Int(2);
            // An index outside 1..Length(S) or a count of 0 or less leaves S unchanged.
            // Delete('hello', 2, 2) keeps left(1) = 'h' and mid(3) = 'lo', giving 'hlo'.
            if (index >= 1 && index <= s.size() && count > 0)
                call.at(0) = Str(s.left(index - 1) + s.mid(qsizetype(std::min<qint64>(s.size(), index - 1 + count))));
            // The result goes back through call.at(0), the var parameter; the procedure itself
            // returns an empty value.
            return ScriptValue();
        });
    library.AddFunction(QStringLiteral("procedure Insert(const Source: string; var S: string; Index: Integer)"),
        [](const ScriptCallArgs &call) {
            const QString s = call.Str(1);
            // The index is clamped to 1..Length(S)+1. Insert('X', 'abc', 10) inserts at 3 and
            // gives 'abcX', and an index of 0 or less prepends.
            const qsizetype at = qsizetype(std::clamp<qint64>(call.Int(2), 1, s.size() + 1) - 1);
            call.at(1) = Str(CheckedLength(s.left(at) + call.Str(0) + s.mid(at)));
            return ScriptValue();
        });
    library.AddFunction(
        QStringLiteral("procedure SetLength(var S: string; NewLength: Integer)"), [](const ScriptCallArgs &call) {
            // A negative length is treated as 0, which empties the string.
            const qint64 length = std::max<qint64>(call.Int(1), 0);
            if (length > MaxStringLength)
                throw ScriptError {QStringLiteral("String too long")};
            QString s = call.Str(0);
            // Growing pads with blanks, and shrinking cuts off the tail.
            s.resize(qsizetype(length), QChar(u' '));
            call.at(0) = Str(s);
            return ScriptValue();
        });
    library.AddFunction(
        QStringLiteral("procedure Inc(var X: Integer; N: Integer = 1)"), [](const ScriptCallArgs &call) {
            // The sum is formed in quint64, so overflow wraps around in two's complement instead
            // of being undefined signed overflow. The same holds for Dec.
            call.at(0) = Int(qint64(quint64(call.Int(0)) + quint64(call.Int(1))));
            return ScriptValue();
        });
    library.AddFunction(
        QStringLiteral("procedure Dec(var X: Integer; N: Integer = 1)"), [](const ScriptCallArgs &call) {
            call.at(0) = Int(qint64(quint64(call.Int(0)) - quint64(call.Int(1))));
            return ScriptValue();
        });
}

void ScriptStandardRoutines::DeclareConversions(ScriptLibrary &library)
{
    library.AddFunction(QStringLiteral("function IntToStr(Value: Integer): string"),
        [](const ScriptCallArgs &call) { return Str(QString::number(call.Int(0))); });
    library.AddFunction(
        QStringLiteral("function IntToHex(Value: Integer; Digits: Integer): string"), [](const ScriptCallArgs &call) {
            // A negative value is printed as its 64-bit two's complement: IntToHex(-1, 0) gives 16
            // F's.
            QString hex = QString::number(quint64(call.Int(0)), 16).toUpper();
            // Digits is capped at 64 and only pads; it never truncates. IntToHex(255, 4) gives
            // '00FF', and IntToHex(4096, 1) gives '1000'.
            const qint64 digits = std::min<qint64>(call.Int(1), 64);
            if (digits > hex.size())
                hex.prepend(QString(qsizetype(digits - hex.size()), QLatin1Char('0')));
            return Str(hex);
        });
    library.AddFunction(QStringLiteral("function StrToInt(const S: string): Integer"), [](const ScriptCallArgs &call) {
        qint64 value = 0;
        // Uses the same parser as StrToIntDef, so both accept '$' hexadecimal. Here a failure
        // raises an error naming the text.
        if (!ParseInteger(call.Str(0), value))
            throw ScriptError {QStringLiteral("'%1' is not a valid integer value").arg(call.Str(0))};
        return Int(value);
    });
    library.AddFunction(QStringLiteral("function StrToIntDef(const S: string; Default: Integer): Integer"),
        [](const ScriptCallArgs &call) {
            qint64 value = 0;
            return Int(ParseInteger(call.Str(0), value) ? value : call.Int(1));
        });
    library.AddFunction(QStringLiteral("function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string"),
        [](const ScriptCallArgs &call) {
            // With UseBoolStrs, the words True and False are used; by default True is '-1' and
            // False is '0'.
            if (call.Bool(1))
                return Str(call.Bool(0) ? QStringLiteral("True") : QStringLiteral("False"));
            return Str(call.Bool(0) ? QStringLiteral("-1") : QStringLiteral("0"));
        });
    library.AddFunction(QStringLiteral("function Chr(X: Integer): Char"), [](const ScriptCallArgs &call) {
        // Only one UTF-16 unit can be made, so values are limited to 0..0xFFFF.
        if (call.Int(0) < 0 || call.Int(0) > 0xFFFF)
            throw ScriptError {QStringLiteral("Chr(%1): no such character").arg(call.Int(0))};
        return Str(QString(QChar(char16_t(call.Int(0)))));
    });
    library.AddFunction(QStringLiteral("function Ord(X: Variant): Integer"), [](const ScriptCallArgs &call) {
        const ScriptValue &x = call.at(0);
        // Integers come back as they are, and Booleans as AsInt gives them. Any other kind must be
        // a one-character string, whose UTF-16 code is returned.
        if (x.Is(ScriptValue::Kind::Integer) || x.Is(ScriptValue::Kind::Boolean))
            return Int(x.AsInt());
        return Int(SingleCharacter(x, "Ord").at(0).unicode());
    });
    library.AddFunction(QStringLiteral("function Odd(X: Integer): Boolean"),
        [](const ScriptCallArgs &call) { return Bool((call.Int(0) & 1) != 0); });
    library.AddFunction(QStringLiteral("function Abs(X: Integer): Integer"), [](const ScriptCallArgs &call) {
        // Negation is done in quint64 to avoid signed overflow; the most negative value comes back
        // unchanged.
        return Int(call.Int(0) < 0 ? qint64(0 - quint64(call.Int(0))) : call.Int(0));
    });
}

void ScriptStandardRoutines::DeclareFiles(ScriptLibrary &library)
{
    library.AddFunction(QStringLiteral("function ExtractFileName(const FileName: string): string"),
        [](const ScriptCallArgs &call) { return Str(call.Str(0).mid(LastSeparator(call.Str(0)) + 1)); });
    library.AddFunction(QStringLiteral("function ExtractFilePath(const FileName: string): string"),
        [](const ScriptCallArgs &call) { return Str(call.Str(0).left(LastSeparator(call.Str(0)) + 1)); });
    library.AddFunction(QStringLiteral("function ExtractFileExt(const FileName: string): string"),
        [](const ScriptCallArgs &call) { return Str(call.Str(0).mid(ExtensionStart(call.Str(0)))); });
    library.AddFunction(QStringLiteral("function ChangeFileExt(const FileName, Extension: string): string"),
        [](const ScriptCallArgs &call) {
            // The old extension is replaced, or the new one is appended when there was none:
            // ('a.txt', '.bak') gives 'a.bak'.
            return Str(CheckedLength(call.Str(0).left(ExtensionStart(call.Str(0))) + call.Str(1)));
        });
    library.AddFunction(QStringLiteral("function FileExists(const FileName: string): Boolean"),
        [](const ScriptCallArgs &call) { return Bool(QFileInfo(call.Str(0)).isFile()); });
    library.AddFunction(QStringLiteral("function DirectoryExists(const Directory: string): Boolean"),
        [](const ScriptCallArgs &call) { return Bool(QFileInfo(call.Str(0)).isDir()); });
}

} // namespace wc
