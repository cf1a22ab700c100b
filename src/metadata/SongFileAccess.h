#pragma once

#include <QString>

namespace wc {

// Song files that are about to be rewritten: the read-only attribute of other
// systems is the missing owner write bit here; it is added back for files the
// user owns and left alone otherwise (the write then fails as it should).
// False when the file does not exist or the bit cannot be set.
bool MakeOwnerWritable(const QString &fileName);

} // namespace wc
