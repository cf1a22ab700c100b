/*
 * Sorts each line mp3gain prints into one of four kinds: a header line sets how many columns the
 * table has, status lines record applied or unneeded changes per file, result lines become rows,
 * and progress counters are skipped. A line matching none of these is kept as a problem when it
 * reads like one. Lookups by file name compare exactly and take the latest entry.
 */
#include "gain/MP3GainOutput.h"

#include <QRegularExpression>

namespace wc {

namespace {

std::optional<double> Number(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<int> WholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

const QRegularExpression &AppliedPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^Applying (?:mp3 )?gain change of (-?\\d+) to (.*)\\.\\.\\.$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &UnchangedPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^No changes to (.*) are necessary$"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &ProgressPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,3})% of \\d+ bytes (analyzed|written)$"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

void MP3GainOutput::FeedLines(const QStringList &lines)
{
    for (const QString &line : lines)
        FeedLine(line);
}

void MP3GainOutput::FeedLine(const QString &line)
{
    // The header's tab-separated fields give the column count used by ReadRow.
    if (line.contains(QLatin1String("Max Amplitude"), Qt::CaseInsensitive) && line.contains(QLatin1Char('\t'))) {
        m_columns = int(line.split(QLatin1Char('\t')).size());
        return;
    }
    // Only a line no reader takes can count as a problem.
    if (ReadStatus(line) || ReadRow(line) || ProgressOf(line))
        return;
    if (line.startsWith(QLatin1String("Can't"), Qt::CaseInsensitive)
        || line.contains(QLatin1String("error"), Qt::CaseInsensitive)
        || line.contains(QLatin1String(" not "), Qt::CaseInsensitive))
        m_problems.append(line);
}

bool MP3GainOutput::ReadStatus(const QString &line)
{
    QRegularExpressionMatch match = AppliedPattern().match(line);
    if (match.hasMatch()) {
        if (const auto change = WholeNumber(match.captured(1)))
            m_applied.emplace_back(match.captured(2), *change);
        return true;
    }
    match = UnchangedPattern().match(line);
    if (match.hasMatch()) {
        m_unchanged.append(match.captured(1));
        return true;
    }
    return false;
}

bool MP3GainOutput::ReadRow(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char('\t'));
    // All columns but the file are numbers. Example: 6 columns leave 5 numbers, so a file name
    // with one tab splits into 7 fields, first is 2, and the file is fields 0 and 1 joined again.
    const int numbers = m_columns - 1;
    if (numbers < 3 || fields.size() < m_columns)
        return false;
    const qsizetype first = fields.size() - numbers;
    for (qsizetype i = first; i < fields.size(); ++i) {
        // Every trailing field must parse, so a text line that happens to hold tabs is not taken
        // for a row.
        if (!Number(fields.at(i)))
            return false;
    }
    // The first number column is the step change and must be a whole number.
    const auto change = WholeNumber(fields.at(first));
    if (!change)
        return false;
    MP3GainRow row;
    row.file = fields.mid(0, first).join(QLatin1Char('\t'));
    row.change = *change;
    row.decibels = *Number(fields.at(first + 1));
    row.maxAmplitude = *Number(fields.at(first + 2));
    m_rows.push_back(row);
    return true;
}

std::optional<MP3GainRow> MP3GainOutput::RowFor(const QString &file) const
{
    // Searched from the end, so the last line for a file wins.
    for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row) {
        if (row->file == file)
            return *row;
    }
    return std::nullopt;
}

std::optional<int> MP3GainOutput::AppliedTo(const QString &file) const
{
    for (auto applied = m_applied.rbegin(); applied != m_applied.rend(); ++applied) {
        if (applied->first == file)
            return applied->second;
    }
    return std::nullopt;
}

std::optional<MP3GainOutput::Progress> MP3GainOutput::ProgressOf(const QString &line)
{
    const QRegularExpressionMatch match = ProgressPattern().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return Progress {
        match.captured(1).toInt(), match.captured(2).compare(QLatin1String("written"), Qt::CaseInsensitive) == 0};
}

} // namespace wc
