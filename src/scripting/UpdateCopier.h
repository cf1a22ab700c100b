#pragma once

#include "scripting/UpdateCopyList.h"

#include <QList>
#include <QString>

#include <functional>

namespace wc {

// Copies an update's files to where they belong, all or nothing: every
// source is first copied beside its destination under a temporary name;
// only when all copies are complete are the installed files moved aside and
// the new ones renamed into place. A failure at any step removes the new
// copies and puts every moved file back, so the installation stays as it
// was. Destination folders must exist. Blocks; any thread.
class UpdateCopier {
public:
    // Called after each file copied aside: done and total.
    std::function<void(int done, int total)> OnProgress;

    bool Copy(const QList<UpdateCopyList::Pair> &pairs);
    const QString &Error() const { return m_error; }

    // The name a new file waits under, and an installed one while it is
    // replaced.
    static QString NewName(const QString &destination);
    static QString OldName(const QString &destination);

    // For tests: called before each file is renamed into place; false
    // makes that rename fail.
    std::function<bool(const QString &destination)> BeforeRename;

private:
    bool CopyAside(const QList<UpdateCopyList::Pair> &pairs);
    bool SwapIn(const QList<UpdateCopyList::Pair> &pairs);
    void RollBack(const QList<UpdateCopyList::Pair> &pairs, qsizetype swapped);
    bool fail(const QString &message);

    QString m_error;
};

} // namespace wc
