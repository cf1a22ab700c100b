#include "platform/SaveFileCommit.h"

#include <QSaveFile>

namespace wc {

bool CommitWhole(QSaveFile &file)
{
    if (!file.isOpen())
        return false;
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        file.commit(); // only removes the temporary file
        return false;
    }
    return file.commit();
}

} // namespace wc
