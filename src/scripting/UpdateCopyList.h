#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace wc {

// The files an update script asks to be copied after the download: entries
// "source -> destination", in the order the script sent them. An entry marked
// with a leading "*" is not copied by us but handed to the update's own
// program, through the hand-over file, without its mark. The entries come
// from the update server: any text is taken, and one without " -> " (or with
// an empty side) copies nothing. Any thread.
class UpdateCopyList {
public:
    static inline const QString Separator = QStringLiteral(" -> ");

    struct Pair {
        QString source;
        QString destination;
        friend bool operator==(const Pair &, const Pair &) = default;
    };

    void Append(const QString &entry) { m_entries.append(entry); }
    void Clear() { m_entries.clear(); }
    bool IsEmpty() const { return m_entries.isEmpty(); }
    QStringList &Entries() { return m_entries; }
    const QStringList &Entries() const { return m_entries; }

    static bool IsMarked(const QString &entry) { return entry.startsWith(QLatin1Char('*')); }
    // Source and destination of an unmarked entry; false when it names no
    // pair.
    static bool Split(const QString &entry, Pair &pair);

    // The pairs of the unmarked entries that name one.
    QList<Pair> CopyPairs() const;
    // The marked entries without their mark: the hand-over file's lines.
    QStringList HandOverLines() const;
    // Keeps only the marked entries, without their mark.
    void KeepHandOver() { m_entries = HandOverLines(); }

private:
    QStringList m_entries;
};

} // namespace wc
