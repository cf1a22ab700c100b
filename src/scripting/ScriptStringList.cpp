/*
 * Implements the string list that scripts use, always working through m_lines, which points either
 * at the list's own lines or at a host list it stands for. When Sorted is on, Add finds each
 * line's place with a case-insensitive binary search, so SetValue, SetText and SetCommaText, which
 * all add through Add, keep the order. Name=value lookups, the newline-joined Text and the quoted
 * CommaText are built on the same lines and read them back in the same forms.
 */
#include "scripting/ScriptStringList.h"

#include <algorithm>

namespace wc {

namespace {

// The single ordering used by both stable_sort and upper_bound; the binary search in Add is valid
// only because the list was sorted with this same comparison.
bool LessIgnoringCase(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

// The text before the first '=', or the whole line when there is none.
QString NameOf(const QString &line) { return line.section(QLatin1Char('='), 0, 0); }

// A comma text item needs quotes when it holds a blank, comma or quote.
QString Quoted(const QString &item)
{
    // An empty item is also quoted, so it survives a round trip as "" instead of vanishing. For
    // example, a b becomes "a b", and say "hi" becomes "say ""hi""".
    const bool plain = !item.isEmpty() && !item.contains(QLatin1Char(' ')) && !item.contains(QLatin1Char(','))
        && !item.contains(QLatin1Char('"'));
    if (plain)
        return item;
    QString doubled = item;
    doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

} // namespace

void ScriptStringList::Free()
{
    // Borrowed lines belong to the host and are left intact.
    if (!m_borrowed)
        m_own.clear();
    ScriptObject::Free();
}

void ScriptStringList::SetSorted(bool sorted)
{
    m_sorted = sorted;
    if (sorted)
        std::stable_sort(m_lines->begin(), m_lines->end(), LessIgnoringCase);
}

int ScriptStringList::Add(const QString &line)
{
    if (!m_sorted) {
        m_lines->append(line);
        return int(m_lines->size()) - 1;
    }
    // upper_bound places the new line after any equal ones, and duplicates are kept. Adding 'b' to
    // [a, B, c] returns index 2.
    const auto at = std::upper_bound(m_lines->begin(), m_lines->end(), line, LessIgnoringCase);
    const int index = int(at - m_lines->begin());
    m_lines->insert(index, line);
    return index;
}

int ScriptStringList::IndexOf(const QString &line) const
{
    for (int i = 0; i < m_lines->size(); ++i) {
        // A linear, case-insensitive scan that returns the first match, or -1.
        if (m_lines->at(i).compare(line, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ScriptStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < m_lines->size(); ++i) {
        // Lines without '=' are skipped, so a plain line equal to the name does not match.
        if (m_lines->at(i).contains(QLatin1Char('=')) && NameOf(m_lines->at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ScriptStringList::Value(const QString &name) const
{
    const int index = IndexOfName(name);
    // Everything after the first '=' is returned: for 'k=a=b' the value is 'a=b'.
    return index < 0 ? QString() : m_lines->at(index).section(QLatin1Char('='), 1);
}

void ScriptStringList::SetValue(const QString &name, const QString &value)
{
    const int index = IndexOfName(name);
    // An empty value deletes the entry. An existing entry is rewritten with the name as given
    // here. A new entry goes through Add, so it lands in sorted position.
    if (value.isEmpty()) {
        if (index >= 0)
            m_lines->removeAt(index);
    } else if (index >= 0) {
        (*m_lines)[index] = name + QLatin1Char('=') + value;
    } else {
        Add(name + QLatin1Char('=') + value);
    }
}

QString ScriptStringList::Text() const
{
    QString text;
    for (const QString &line : std::as_const(*m_lines))
        text += line + QLatin1Char('\n');
    return text;
}

void ScriptStringList::SetText(const QString &text)
{
    m_lines->clear();
    QString normal = text;
    // CRLF and lone CR both become LF before splitting.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // One trailing newline is dropped, so the output of Text reads back without an extra empty
    // line: 'a\r\nb\n' gives [a, b].
    if (normal.endsWith(QLatin1Char('\n')))
        normal.chop(1);
    if (!text.isEmpty()) {
        for (const QString &line : normal.split(QLatin1Char('\n')))
            Add(line);
    }
}

QString ScriptStringList::CommaText() const
{
    QStringList items;
    for (const QString &line : std::as_const(*m_lines))
        items << Quoted(line);
    return items.join(QLatin1Char(','));
}

void ScriptStringList::SetCommaText(const QString &text)
{
    m_lines->clear();
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // Runs of blanks and commas between items are skipped together, so they never produce
        // empty items.
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                // Inside quotes, a doubled quote stands for one quote character; a single quote
                // ends the item.
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // An unquoted item ends at the first comma or blank.
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char(' '))
                item += text[i++];
        }
        Add(item);
    }
}

} // namespace wc
