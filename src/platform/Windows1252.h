#pragma once

#include <QByteArray>
#include <QString>

namespace wc::Windows1252 {

// The Windows-1252 code page: the single-byte text the service and older
// installation files use. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no
// character there; they decode to the control characters of the same value.
QString decode(const QByteArray &bytes);

// Characters the code page cannot hold become '?'; canEncode tells beforehand.
QByteArray encode(const QString &text);
bool canEncode(const QString &text);

} // namespace wc::Windows1252
