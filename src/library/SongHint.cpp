/*
 * Builds the tooltip text for a playlist entry from language-table texts, each with an English
 * fallback. SongHint moves the list's cursor to the entry to read its fields and rating, fills the
 * format in the order SongHintFormat lists its pieces, then puts the cursor back. PartialHint adds
 * a line with the comment's partial reason, translated when it is one of the filer's known
 * reasons, or a general reason when only the file name marks the song.
 */
#include "library/SongHint.h"

#include "config/MessageTable.h"
#include "config/ZephraSettings.h"
#include "library/PlayList.h"
#include "library/SongCompleteness.h"

#include <QStringList>

namespace wc {

namespace {

QString Text(const QString &key, const QString &fallback)
{
    const QString text = HasSettings() ? Settings().Text(key) : QString();
    // A text equal to its key means the table has no entry for it, so the fallback is used.
    return text.isEmpty() || text == key ? fallback : text;
}

// Whole minutes, not minutes of the hour: a long recording keeps its length.
QString MinutesSeconds(int seconds)
{
    // 3725 seconds gives "62:05": the width pads with zeros but never cuts a longer number.
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The reasons the filer writes, and the keys of their words.
QString ReasonText(const QString &reason)
{
    static const struct {
        Completeness completeness;
        const char *key;
    } reasons[] = {
        {Completeness::TunedInLate, "TXT_PartialTunedInLate"},
        {Completeness::Dropped, "TXT_PartialDropped"},
        {Completeness::TooLong, "TXT_PartialTooLong"},
        {Completeness::NoTitles, "TXT_PartialNoTitles"},
        {Completeness::Stopped, "TXT_PartialStopped"},
    };
    for (const auto &known : reasons) {
        // Reasons are matched against the English words; a reason in any other wording is shown as
        // it stands.
        if (reason.compare(CompletenessText(known.completeness), Qt::CaseInsensitive) == 0)
            return Text(QString::fromLatin1(known.key), reason);
    }
    return reason;
}

} // namespace

QString RatingText(int rating)
{
    if (rating < 1)
        return QStringLiteral("?");
    // Rating 2 gives "**** (2)"; above 6, qMax keeps the count of asterisks at zero.
    return QString(qMax(0, 6 - rating), QLatin1Char('*')) + QStringLiteral(" (") + QString::number(rating)
        + QLatin1Char(')');
}

QString SongHintFormat()
{
    // A tooltip here breaks lines at a line feed alone.
    return QStringList {Text(QStringLiteral("TXT_Title"), QStringLiteral("Title: %s")),
        Text(QStringLiteral("TXT_Artist"), QStringLiteral("Artist: %s")),
        Text(QStringLiteral("TXT_Album"), QStringLiteral("Album: %s")),
        Text(QStringLiteral("TXT_Genre"), QStringLiteral("Genre: %s")),
        Text(QStringLiteral("TXT_Year"), QStringLiteral("Year: %s")),
        Text(QStringLiteral("TXT_Duration"), QStringLiteral("Duration: %s")),
        Text(QStringLiteral("TXT_KBits"), QStringLiteral("Bit rate: %d kbit/s")),
        Text(QStringLiteral("TXT_SizeMB"), QStringLiteral("Size: %.2f MB")),
        Text(QStringLiteral("TXT_Assess"), QStringLiteral("Rating: %s"))}
        .join(QLatin1Char('\n'));
}

QString SongHint(TPlayList &list, int index, const QString &format)
{
    const int saved = list.CurrentIndex();
    const TPlayListType *entry = list.SelectEntry(index);
    QString hint;
    if (entry) {
        // The values follow the format's order; the size is bytes divided by 1048576, for the
        // "%.2f MB" piece.
        hint = FormatMessage(format,
            {entry->Title, entry->Artist, entry->Album, entry->Genre, entry->Year,
                MinutesSeconds(entry->DurationSeconds()), entry->BitRate, entry->FileLength / 1024.0 / 1024.0,
                RatingText(list.Rating())});
        const QString partial = PartialHint(entry->Comment(), entry->FileName);
        if (!partial.isNull())
            hint += QLatin1Char('\n') + partial;
    }
    // The saved cursor is put back whether or not index named an entry.
    list.SelectEntry(saved);
    return hint;
}

QString PartialHint(const QString &comment, const QString &fileName)
{
    QString reason = PartialReasonOf(comment);
    // A mark with nothing after its colon gives an empty but non-null reason, so the file name is
    // not consulted and the hint shows an empty reason.
    if (reason.isNull() && IsPartialFile(fileName))
        reason = Text(QStringLiteral("TXT_PartialUnknown"), QStringLiteral("reason unknown"));
    if (reason.isNull())
        return QString();
    return FormatMessage(Text(QStringLiteral("TXT_PartialHint"), QStringLiteral("Partial: %s")), {ReasonText(reason)});
}

} // namespace wc
