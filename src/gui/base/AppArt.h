#pragma once

#include <QIcon>
#include <QPixmap>

namespace wc {

// Pictures the program draws itself, so they look sharp at any size.
QIcon AppIcon();
// The 16 x 16 picture beside the user name while the service is reachable.
QPixmap OnlinePixmap();

} // namespace wc
