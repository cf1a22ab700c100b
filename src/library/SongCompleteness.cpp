/*
 * Turns completeness reasons into words, and recognises and builds the marks that flag a partial
 * recording in a comment tag or a file name. In a comment the mark stands either at the start or
 * after a seven-character rating code. PartialMarkOf strips that code before matching, and
 * PartialReasonOf and CodeAndPartialMark take the reason from after the first colon. In a file
 * name the mark is " (word)" before the extension: PartialFileName builds it with the current
 * word, and IsPartialFile accepts the current word or any of the fixed ones.
 */
#include "library/SongCompleteness.h"

#include "config/ZephraSettings.h"

#include <QFileInfo>

namespace wc {

QString CompletenessText(Completeness completeness)
{
    switch (completeness) {
    case Completeness::Whole: return QStringLiteral("whole");
    case Completeness::TunedInLate: return QStringLiteral("tuned in late");
    case Completeness::Dropped: return QStringLiteral("dropped");
    case Completeness::TooLong: return QStringLiteral("too long");
    case Completeness::NoTitles: return QStringLiteral("no titles");
    case Completeness::Stopped: return QStringLiteral("stopped");
    }
    // Reached only for a value outside the listed cases; the caller gets a null string.
    return QString();
}

QString PartialWord()
{
    const QString word = HasSettings() ? Settings().Text(QStringLiteral("TXT_Partial")) : QString();
    // A text equal to its own key means the table lacks the entry, so the English word is used, as
    // it is when no settings are loaded.
    return word.isEmpty() || word == QLatin1String("TXT_Partial") ? QStringLiteral("partial") : word;
}

namespace {

// Recordings keep the word they were filed with; the member may have changed
// the language since, so the words of every language the program comes with
// are read.
QStringList PartialWords() { return {PartialWord(), QStringLiteral("partial"), QStringLiteral("unvollständig")}; }

// Digit, two digits, sign, three digits: the code a rating writes.
bool StartsWithCommentCode(const QString &comment)
{
    if (comment.size() < 7)
        return false;
    // Position 3 is left out here and must be a sign instead: "305+012" passes, "3050012" does
    // not.
    for (int i : {0, 1, 2, 4, 5, 6}) {
        if (comment.at(i) < QLatin1Char('0') || comment.at(i) > QLatin1Char('9'))
            return false;
    }
    return comment.at(3) == QLatin1Char('+') || comment.at(3) == QLatin1Char('-');
}

} // namespace

QString PartialMarkOf(const QString &comment)
{
    // For "305+012partial: dropped" the code is stripped and "partial: dropped" is matched; a
    // comment without a code is matched from its first character.
    const QString text = StartsWithCommentCode(comment) ? comment.mid(7) : comment;
    for (const QString &word : PartialWords()) {
        // The colon must follow the word at once and case is ignored, so "Partial: x" matches and
        // "partially" does not; the whole remaining text, reason included, is returned.
        if (text.startsWith(word + QLatin1Char(':'), Qt::CaseInsensitive))
            return text;
    }
    return QString();
}

QString PartialReasonOf(const QString &comment)
{
    const QString mark = PartialMarkOf(comment);
    if (mark.isNull())
        return QString();
    // For "partial: tuned in late" the colon is at 7, so mid(8) gives " tuned in late", trimmed to
    // "tuned in late".
    return mark.mid(mark.indexOf(QLatin1Char(':')) + 1).trimmed();
}

QString CodeAndPartialMark(const QString &code, const QString &mark, int maxLength)
{
    QString comment = code + mark;
    // Only when code plus mark overflows is the mark rebuilt with the English word; if even that
    // is too long, left() cuts the end of the reason.
    if (comment.size() > maxLength) {
        comment = code + QStringLiteral("partial: ") + mark.mid(mark.indexOf(QLatin1Char(':')) + 1).trimmed();
    }
    return comment.left(maxLength);
}

bool IsPartialFile(const QString &fileName)
{
    // completeBaseName drops only the last suffix, so "A - B (partial).MP3" is checked as "A - B
    // (partial)".
    const QString base = QFileInfo(fileName).completeBaseName();
    for (const QString &word : PartialWords()) {
        if (base.endsWith(QStringLiteral(" (") + word + QLatin1Char(')'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString PartialFileName(const QString &wholeFile)
{
    const QFileInfo info(wholeFile);
    const QString word = PartialWord();
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // The folder is the text before the file name, so the path keeps the form it was given in.
    const QString folder = wholeFile.left(wholeFile.size() - info.fileName().size());
    // "/m/A - B.MP3" becomes "/m/A - B (partial).MP3"; a name without a suffix gets no dot.
    return folder + info.completeBaseName() + QStringLiteral(" (") + word + QLatin1Char(')') + extension;
}

} // namespace wc
