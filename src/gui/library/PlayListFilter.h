#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

namespace wc {

class TPlayList;

// The lines of a playlist view narrowed to the songs whose artist or title
// hold every word of a filter text, ignoring case and accents ("bjork"
// finds "Björk"). The lines keep the list's order; the list itself is not
// copied. An empty text lets every line through.
// User-interface thread only; the list must outlive the filter.
class TPlayListFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    TPlayListFilter(TPlayList &list, QObject *parent = nullptr);

    QString Text() const { return m_text; }
    void SetText(const QString &text);
    bool Active() const { return !m_words.isEmpty(); }

    // Lower case without accents, per character, as the filter compares.
    static QString Folded(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    TPlayList &m_list;
    QString m_text;
    QStringList m_words;
};

} // namespace wc
