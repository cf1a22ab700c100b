#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace wc {

// A file being written under a temporary name is touched all the while; one
// left alone this long is what a killed program (or an unplugged player)
// left behind.
constexpr qint64 LeftoverSeconds = 10 * 60;

// The files in `folder` (hidden ones included, links not) whose names `ours`
// accepts and that nothing has written to for LeftoverSeconds: the
// temporary files of ours that a killed run left there. Blocks on the file
// system; any thread.
QStringList LeftoverFiles(const QString &folder, const std::function<bool(const QString &fileName)> &ours);

} // namespace wc
