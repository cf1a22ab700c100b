#pragma once

#include <QByteArray>
#include <QStringList>

namespace wc {

// Turns the chunks a console program's pipe delivers into whole lines. A
// pipe cuts its bytes wherever the reader happens to look, so a line split
// between two chunks is held until its end arrives and then handed out once,
// whole. CR, LF and CR LF end a line (progress counters rewrite their line
// with CR alone); lines are trimmed, empty ones dropped, case kept, since
// file names on this system differ by case. Bytes are read as UTF-8.
// Pure state, no I/O; one thread at a time.
class ConsoleLines {
public:
    // The lines the chunk completes, in order. Zero bytes are dropped:
    // ending the chunk at one, as a C string would, would lose the lines
    // after it or not depending on where the pipe cut.
    QStringList Feed(const QByteArray &chunk);
    // The unfinished last line, once the program has ended (empty when the
    // output ended with a line break).
    QStringList Finish();
    void Reset() { m_pending.clear(); }

private:
    QByteArray m_pending;
};

} // namespace wc
