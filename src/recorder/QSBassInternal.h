#pragma once

#include "recorder/QSBass.h"

#include <QMetaObject>
#include <QString>

#include <utility>

// Helpers the files of TQSBASSPlayer's implementation share; nothing outside
// the player includes this.
namespace wc::qsbass {

const QString kNotAvailable = QStringLiteral("n.A.");

// Runs fn on the player's thread after what is already queued there; the
// engine's threads bring their events to the user interface this way, in
// the order they happened. Nothing runs once the player is gone.
template<typename Fn> void post(TQSBASSPlayer *player, Fn fn)
{
    QMetaObject::invokeMethod(player, std::move(fn), Qt::QueuedConnection);
}

} // namespace wc::qsbass
