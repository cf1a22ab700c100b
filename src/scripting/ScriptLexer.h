#pragma once

#include "scripting/ScriptPos.h"

#include <QString>
#include <QStringView>

namespace wc {

// One token of a script. Words (names and reserved words alike) carry their
// text and its lower-case form; strings their value (quotes and #-codes
// resolved).
struct ScriptToken {
    enum class Kind {
        End,
        Word,
        Integer,
        String,
        Symbol, // text holds it: + - * / = <> < > <= >= ( ) [ ] , ; : := . .. ^ @
        Bad     // text holds what is wrong
    };
    Kind kind = Kind::End;
    QString text;
    QString lower;
    qint64 number = 0;
    ScriptPos pos;

    bool IsWord(QStringView word) const { return kind == Kind::Word && lower == word; }
    bool IsSymbol(QStringView symbol) const { return kind == Kind::Symbol && text == symbol; }
};

// Cuts a script into tokens: names in any letter case, decimal and $hex
// integers, 'quoted' strings ('' for a quote) joined with #nn and #$hh
// character codes, comments in { }, (* *) and after //. Never fails: what it
// cannot read becomes a Bad token, which the parser reports.
class ScriptLexer {
public:
    explicit ScriptLexer(QStringView text);

    // The next token; End at the end, and again after it.
    ScriptToken Next();

private:
    bool skipBlanksAndComments(ScriptToken &bad);
    ScriptToken word();
    ScriptToken number();
    ScriptToken string();
    ScriptToken symbol();
    bool characterCode(QString &text, ScriptToken &bad);
    QChar at(int i) const { return m_index + i < m_text.size() ? m_text[m_index + i] : QChar(); }
    void advance(int n = 1);
    ScriptPos here() const { return {m_line, m_column, int(m_index)}; }

    QStringView m_text;
    qsizetype m_index = 0;
    int m_line = 1;
    int m_column = 1;
};

} // namespace wc
