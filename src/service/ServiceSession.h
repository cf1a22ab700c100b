#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantList>

namespace wc {

// The texts the service expects in its requests. The service works on the
// Windows-1252 bytes of names and passwords; a character that code page
// cannot hold is sent as its UTF-8 bytes, so nothing typed is dropped.
namespace ServiceSession {

// The bytes of a text as the service reads it.
QByteArray ServiceBytes(const QString &text);
// MD5 of the trimmed password's bytes, 32 lowercase hex digits; empty for
// an empty password.
QString PasswordDigest(const QString &password);
// The login name for addresses: A-Z, a-z, 0-9, "-", "." and "_" stay, a blank
// becomes "%20", every other byte "%" and two uppercase hex digits.
QString EncodeLoginName(const QString &name);
// The login name of the login request: Ä Ö Ü ä ö ü removed, nothing else
// changed.
QString FilterLoginName(const QString &name);

// A service address from a template and its arguments (printf-like). Text
// already percent-encoded stays as it is; anything else that cannot stand
// in an address (a blank, a byte above 127) is encoded, the latter as its
// service bytes.
QUrl ServiceAddress(const QString &format, const QVariantList &arguments);
// ServiceUrl + "CatcheryStart.aspx?P1=%s&P2=%s" with the filtered name.
QUrl LoginRequest(const QString &serviceUrl, const QString &name, const QString &digest);

} // namespace ServiceSession

} // namespace wc
