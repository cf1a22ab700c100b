/*
 * Narrows a playlist's lines to the songs whose folded artist and title contain every word of the
 * filter text. The same folding (lower case, accents dropped) also serves the typing search of the
 * list box.
 */
#include "gui/library/PlayListFilter.h"

#include "library/PlayList.h"

namespace wc {

namespace {

// Appends the folded form of one character: the letter without its accent
// marks, in lower case. Most titles are plain ASCII and take the quick way.
void AppendFolded(QString &out, QChar c)
{
    const char16_t code = c.unicode();
    // For ASCII, only A–Z change, shifted by the distance from 'A' to 'a', so 'Q' (0x51) becomes
    // 'q' (0x71).
    if (code < 0x80) {
        out += (code >= u'A' && code <= u'Z') ? QChar(code + (u'a' - u'A')) : c;
        return;
    }
    if (c.category() == QChar::Mark_NonSpacing)
        return;
    // A canonical decomposition, such as é into e plus a combining acute, keeps its case-folded
    // base letters and drops the marks.
    if (c.decompositionTag() == QChar::Canonical) {
        for (QChar part : c.decomposition()) {
            if (part.category() != QChar::Mark_NonSpacing)
                out += part.toCaseFolded();
        }
        return;
    }
    // This is reached only without a canonical decomposition, and it lets "strasse" find "Straße".
    if (code == 0x00DF) { // ß
        out += QStringLiteral("ss");
        return;
    }
    out += c.toCaseFolded();
}

bool Contains(const QString &haystack, const QString &needle) { return haystack.contains(needle, Qt::CaseSensitive); }

} // namespace

TPlayListFilter::TPlayListFilter(TPlayList &list, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_list(list)
{
    setDynamicSortFilter(false);
}

QString TPlayListFilter::Folded(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        AppendFolded(out, c);
    return out;
}

void TPlayListFilter::SetText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Skipping empty parts means a text of only spaces yields no words and lets every line
    // through.
    m_words = Folded(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    invalidateFilter();
}

bool TPlayListFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_words.isEmpty())
        return true;
    const TPlayListType *entry = m_list.EntryAt(sourceRow);
    if (!entry)
        return false;
    // Words hold no spaces, so none can match across the join of artist and title.
    const QString text = Folded(entry->Artist) + QLatin1Char(' ') + Folded(entry->Title);
    for (const QString &word : m_words) {
        if (!Contains(text, word))
            return false;
    }
    return true;
}

} // namespace wc
