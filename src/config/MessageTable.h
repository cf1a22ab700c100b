#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace wc {

// An ordered name-to-value table of message texts with lookup ignoring letter
// case. Loading a file adds to the table: a known name gets the new value, a
// new name is appended, nothing is removed, so names a later language lacks
// keep their former texts.
//
// File format: an XML document whose root holds one element per entry with
// the attributes Name and Value. Values are XML-decoded once; the two
// characters backslash and n become a line break (CR LF). Names and values
// are trimmed.
class MessageTable {
public:
    bool loadFile(const QString &path);
    bool contains(const QString &name) const;
    // The value, or fallback when the name is unknown.
    QString value(const QString &name, const QString &fallback = QString()) const;
    void setValue(const QString &name, const QString &value);
    int count() const { return int(m_names.size()); }
    const QStringList &names() const { return m_names; }

private:
    QStringList m_names;              // in order of first appearance
    QHash<QString, QString> m_values; // by lower-case name
};

// printf-like formatting of a message text: %s, %d, %u, %x, %f, %e, %g with
// optional '-', width and precision, and %% for a percent sign. Missing
// arguments leave the placeholder as it stands; extra arguments are ignored.
QString FormatMessage(const QString &format, const QVariantList &arguments);

} // namespace wc
