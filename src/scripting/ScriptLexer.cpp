/*
 * Turns script text into tokens one at a time, tracking line, column and offset. m_index moves
 * only through advance. Next skips blanks and comments, then chooses a reader by the first
 * character: a letter or '_' starts a word, a digit or '$' a number, a quote or '#' a string, and
 * anything else a symbol. Errors come back as Bad tokens positioned at their start. Lookahead
 * through at() yields a null QChar past the end, so readers can peek without bounds checks.
 */
#include "scripting/ScriptLexer.h"

#include <limits>

namespace wc {

namespace {

// isLetter also accepts non-ASCII letters, so names may contain them.
bool IsWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsWordPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Returns -1 for anything else, which ends the digit loops.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

ScriptToken Bad(const QString &message, ScriptPos pos)
{
    ScriptToken token;
    token.kind = ScriptToken::Kind::Bad;
    token.text = message;
    token.pos = pos;
    return token;
}

} // namespace

ScriptLexer::ScriptLexer(QStringView text)
    : m_text(text)
{
}

// Stops at the end of the text, so advance(2) there is harmless. Only '\n' starts a new line.
void ScriptLexer::advance(int n)
{
    for (int i = 0; i < n && m_index < m_text.size(); ++i) {
        if (m_text[m_index] == QLatin1Char('\n')) {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        ++m_index;
    }
}

// Loops because blanks and comments can alternate. Brace comments end at the first '}' and (*
// comments at the first *), with no nesting. Returns false only for an unclosed comment,
// positioned at its opening.
bool ScriptLexer::skipBlanksAndComments(ScriptToken &bad)
{
    for (;;) {
        while (m_index < m_text.size() && m_text[m_index].isSpace())
            advance();
        const ScriptPos start = here();
        if (at(0) == QLatin1Char('/') && at(1) == QLatin1Char('/')) {
            // Stops before the newline, which the next pass skips as a blank.
            while (m_index < m_text.size() && m_text[m_index] != QLatin1Char('\n'))
                advance();
        } else if (at(0) == QLatin1Char('{') || (at(0) == QLatin1Char('(') && at(1) == QLatin1Char('*'))) {
            const bool brace = at(0) == QLatin1Char('{');
            advance(brace ? 1 : 2);
            for (;;) {
                if (m_index >= m_text.size()) {
                    bad = Bad(QStringLiteral("comment not closed"), start);
                    return false;
                }
                if (brace && at(0) == QLatin1Char('}')) {
                    advance();
                    break;
                }
                if (!brace && at(0) == QLatin1Char('*') && at(1) == QLatin1Char(')')) {
                    advance(2);
                    break;
                }
                advance();
            }
        } else {
            return true;
        }
    }
}

ScriptToken ScriptLexer::Next()
{
    ScriptToken bad;
    if (!skipBlanksAndComments(bad))
        return bad;
    // Once at the end, every further call returns another End token.
    if (m_index >= m_text.size()) {
        ScriptToken end;
        end.pos = here();
        return end;
    }
    const QChar c = at(0);
    if (IsWordStart(c))
        return word();
    if (c.isDigit() || c == QLatin1Char('$'))
        return number();
    if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
        return string();
    return symbol();
}

ScriptToken ScriptLexer::word()
{
    ScriptToken token;
    token.kind = ScriptToken::Kind::Word;
    token.pos = here();
    const qsizetype start = m_index;
    while (m_index < m_text.size() && IsWordPart(m_text[m_index]))
        advance();
    token.text = m_text.mid(start, m_index - start).toString();
    token.lower = token.text.toLower();
    return token;
}

ScriptToken ScriptLexer::number()
{
    ScriptToken token;
    token.kind = ScriptToken::Kind::Integer;
    token.pos = here();
    const bool hex = at(0) == QLatin1Char('$');
    if (hex)
        advance();
    const int base = hex ? 16 : 10;
    bool any = false;
    quint64 value = 0;
    for (;;) {
        const int digit = hex ? HexDigit(at(0)) : (at(0).isDigit() ? at(0).digitValue() : -1);
        if (digit < 0)
            break;
        any = true;
        // Rejects the digit before value*base+digit could exceed qint64's maximum. In decimal,
        // 9223372036854775807 is accepted: at the last digit, value 922337203685477580 is not
        // above (max-7)/10 = 922337203685477580. A final 8 fails, because (max-8)/10 is
        // 922337203685477579.
        if (value > (quint64(std::numeric_limits<qint64>::max()) - quint64(digit)) / quint64(base))
            return Bad(QStringLiteral("number too large"), token.pos);
        value = value * quint64(base) + quint64(digit);
        advance();
    }
    // Only possible after '$', since a decimal number always starts with a digit.
    if (!any)
        return Bad(QStringLiteral("hexadecimal digits expected after '$'"), token.pos);
    // Rejects a letter glued to the digits, as in 12abc, and a decimal point followed by a digit,
    // as in 3.14. 1..5 still reads as 1 followed by '..'.
    if (IsWordStart(at(0)) || (at(0) == QLatin1Char('.') && at(1).isDigit()))
        return Bad(QStringLiteral("only whole numbers are understood"), token.pos);
    token.number = qint64(value);
    return token;
}

// Reads #nn or #$hh. #65 and #$41 give the same character. The check runs after each digit, so
// reading stops as soon as the code passes 65535.
bool ScriptLexer::characterCode(QString &text, ScriptToken &bad)
{
    const ScriptPos start = here();
    advance(); // '#'
    const bool hex = at(0) == QLatin1Char('$');
    if (hex)
        advance();
    uint code = 0;
    bool any = false;
    for (;;) {
        const int digit = hex ? HexDigit(at(0)) : (at(0).isDigit() ? at(0).digitValue() : -1);
        if (digit < 0)
            break;
        any = true;
        code = code * (hex ? 16 : 10) + uint(digit);
        if (code > 0xFFFF) {
            bad = Bad(QStringLiteral("character code above 65535"), start);
            return false;
        }
        advance();
    }
    if (!any) {
        bad = Bad(QStringLiteral("character code expected after '#'"), start);
        return false;
    }
    text += QChar(char16_t(code));
    return true;
}

// A string token is a run of quoted parts and # codes with no blanks between them, for example
// 'it''s'#13'x'. It ends at the first character that starts neither.
ScriptToken ScriptLexer::string()
{
    ScriptToken token;
    token.kind = ScriptToken::Kind::String;
    token.pos = here();
    for (;;) {
        if (at(0) == QLatin1Char('#')) {
            ScriptToken bad;
            if (!characterCode(token.text, bad))
                return bad;
        } else if (at(0) == QLatin1Char('\'')) {
            const ScriptPos start = here();
            advance();
            for (;;) {
                if (m_index >= m_text.size() || at(0) == QLatin1Char('\n') || at(0) == QLatin1Char('\r'))
                    return Bad(QStringLiteral("string not closed on its line"), start);
                // A doubled quote skips the first quote and appends the second, so '' inside a
                // string adds a single quote.
                if (at(0) == QLatin1Char('\'')) {
                    if (at(1) != QLatin1Char('\''))
                        break;
                    advance();
                }
                token.text += at(0);
                advance();
            }
            advance(); // closing quote
        } else {
            return token;
        }
    }
}

ScriptToken ScriptLexer::symbol()
{
    ScriptToken token;
    token.kind = ScriptToken::Kind::Symbol;
    token.pos = here();
    // Two-character symbols are matched first, so ":=" is not read as ':' followed by '='.
    static const char *const pairs[] = {":=", "<=", ">=", "<>", ".."};
    for (const char *pair : pairs) {
        if (at(0) == QLatin1Char(pair[0]) && at(1) == QLatin1Char(pair[1])) {
            token.text = QString::fromLatin1(pair);
            advance(2);
            return token;
        }
    }
    const QChar c = at(0);
    if (QStringLiteral("+-*/=<>()[],;:.^@").contains(c)) {
        token.text = c;
        advance();
        return token;
    }
    // The message shows the whole character, never half of a surrogate
    // pair, and a code for what would not show.
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && at(1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(c, at(1));
        advance();
    }
    // The bad character is consumed, so later calls continue after it.
    advance();
    // A printable character is shown in quotes; anything else becomes U+ with at least four
    // upper-case hex digits, so a tab shows as U+0009.
    const QString shown = QChar::isPrint(code) && !QChar::isSurrogate(code)
        ? QStringLiteral("'%1'").arg(QString::fromUcs4(&code, 1))
        : QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    return Bad(QStringLiteral("unexpected character %1").arg(shown), token.pos);
}

} // namespace wc
