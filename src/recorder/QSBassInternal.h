#pragma once

#include "recorder/QSBass.h"

#include <QString>

// Helpers the files of TQSBASSPlayer's implementation share; nothing outside
// the player includes this.
namespace wc::qsbass {

const QString kNotAvailable = QStringLiteral("n.A.");

} // namespace wc::qsbass
