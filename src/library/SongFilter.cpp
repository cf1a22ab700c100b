/*
 * Passes a song when its artist and then its title each match their field: empty passes, otherwise
 * an exact or case-sensitive contained match.
 */
#include "library/SongFilter.h"

namespace wc {

namespace {

bool FieldPasses(const QString &field, bool exact, const QString &text)
{
    if (field.isEmpty())
        return true;
    return exact ? text == field : text.contains(field, Qt::CaseSensitive);
}

} // namespace

bool SongFilter::Passes(const QString &artist, const QString &title) const
{
    return FieldPasses(Artist, ExactArtist, artist) && FieldPasses(Title, ExactTitle, title);
}

} // namespace wc
