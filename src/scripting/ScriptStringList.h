#pragma once

#include "scripting/ScriptObject.h"

#include <QStringList>

namespace wc {

class ScriptLibrary;

// The string list of scripts (TStrings / TStringList): its lines are its
// own, or a list of the program's it stands for (the host's HttpList and
// ResultList), which must outlive it. Sorted and the searches ignore letter
// case, as the class library's lists do by default.
class ScriptStringList : public ScriptObject {
public:
    // A list of its own.
    explicit ScriptStringList(const ScriptClass *cls)
        : m_class(cls)
        , m_lines(&m_own)
    {
    }
    // Stands for lines (not owned); Free then leaves them alone.
    ScriptStringList(const ScriptClass *cls, QStringList *lines)
        : m_class(cls)
        , m_lines(lines)
        , m_borrowed(true)
    {
    }

    const ScriptClass *Class() const override { return m_class; }
    void Free() override;

    QStringList &Lines() { return *m_lines; }
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    // Adds in order when sorted; returns the line's index.
    int Add(const QString &line);
    int IndexOf(const QString &line) const;
    int IndexOfName(const QString &name) const;
    QString Value(const QString &name) const;
    void SetValue(const QString &name, const QString &value);
    QString Text() const;
    void SetText(const QString &text);
    QString CommaText() const;
    void SetCommaText(const QString &text);

    // Declares TPersistent, TStrings and TStringList to scripts.
    static void Declare(ScriptLibrary &library);

private:
    const ScriptClass *m_class;
    QStringList m_own;
    QStringList *m_lines;
    bool m_borrowed = false;
    bool m_sorted = false;
};

} // namespace wc
