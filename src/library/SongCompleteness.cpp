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
    return QString();
}

QString PartialWord()
{
    const QString word = Settings().Text(QStringLiteral("TXT_Partial"));
    return word.isEmpty() || word == QLatin1String("TXT_Partial") ? QStringLiteral("partial") : word;
}

QString PartialReasonOf(const QString &comment)
{
    // Recordings keep the word they were filed with; the member may have
    // changed the language since.
    for (const QString &word : {PartialWord(), QStringLiteral("partial")}) {
        const QString mark = word + QLatin1Char(':');
        if (comment.startsWith(mark, Qt::CaseInsensitive))
            return comment.mid(mark.size()).trimmed();
    }
    return QString();
}

QString PartialFileName(const QString &wholeFile)
{
    const QFileInfo info(wholeFile);
    const QString word = PartialWord();
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString folder = wholeFile.left(wholeFile.size() - info.fileName().size());
    return folder + info.completeBaseName() + QStringLiteral(" (") + word + QLatin1Char(')') + extension;
}

} // namespace wc
