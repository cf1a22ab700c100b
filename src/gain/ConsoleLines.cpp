/*
 * Splits piped console output into trimmed lines. The unfinished tail stays in m_pending across
 * Feed calls until a line break arrives or Finish hands it out.
 */
#include "gain/ConsoleLines.h"

#include <QString>

namespace wc {

namespace {

void AddLine(QStringList &lines, const QByteArray &bytes)
{
    const QString line = QString::fromUtf8(bytes).trimmed();
    if (!line.isEmpty())
        lines.append(line);
}

} // namespace

QStringList ConsoleLines::Feed(const QByteArray &chunk)
{
    QByteArray bytes = chunk;
    // Zero bytes are removed from a copy, leaving the caller's chunk unchanged.
    m_pending.append(bytes.replace('\0', QByteArray()));
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        const char c = m_pending.at(i);
        // CR LF yields an empty line between the two, which AddLine drops: "a\r\nb" gives "a" and
        // keeps "b" pending.
        if (c == '\r' || c == '\n') {
            AddLine(lines, m_pending.mid(start, i - start));
            start = i + 1;
        }
    }
    // Only the bytes after the last line break stay pending.
    m_pending.remove(0, start);
    return lines;
}

QStringList ConsoleLines::Finish()
{
    QStringList lines;
    AddLine(lines, m_pending);
    m_pending.clear();
    return lines;
}

} // namespace wc
