/*
 * Converts texts to the bytes the service reads and builds the request texts from those bytes.
 * ServiceBytes encodes one character at a time, so a single name can mix Windows-1252 bytes and
 * UTF-8 bytes. The password digest hashes these bytes, and the login name and service addresses
 * percent-encode them byte by byte.
 */
#include "service/ServiceSession.h"

#include "config/MessageTable.h"
#include "platform/Windows1252.h"

#include <QCryptographicHash>

namespace wc::ServiceSession {

QByteArray ServiceBytes(const QString &text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate with a unit after it makes a width of 2, so a character beyond the
        // Basic Multilingual Plane is tested and encoded whole, giving its four UTF-8 bytes rather
        // than two broken halves. A high surrogate at the very end keeps width 1.
        const qsizetype width = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString character = text.mid(i, width);
        bytes += Windows1252::canEncode(character) ? Windows1252::encode(character) : character.toUtf8();
        // Together with the loop's ++i, this steps past the low surrogate that was just encoded.
        i += width - 1;
    }
    return bytes;
}

QString PasswordDigest(const QString &password)
{
    // Trimming makes " pw " and "pw" give the same digest. A password of blanks only yields an
    // empty digest, and SendLogin then sends nothing.
    const QString trimmed = password.trimmed();
    if (trimmed.isEmpty())
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(ServiceBytes(trimmed), QCryptographicHash::Md5).toHex());
}

QString EncodeLoginName(const QString &name)
{
    QString encoded;
    const QByteArray bytes = ServiceBytes(name);
    for (const char byte : bytes) {
        const uchar c = uchar(byte);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_';
        if (keep)
            encoded += QLatin1Char(char(c));
        else if (c == ' ')
            encoded += QLatin1String("%20");
        else
            encoded += QString::asprintf("%%%02X", c);
    }
    return encoded;
}

QString FilterLoginName(const QString &name)
{
    QString filtered = name;
    for (const char16_t umlaut : {u'Ä', u'Ö', u'Ü', u'ä', u'ö', u'ü'})
        filtered.remove(QChar(umlaut));
    return filtered;
}

QUrl ServiceAddress(const QString &format, const QVariantList &arguments)
{
    const QString text = FormatMessage(format, arguments);
    QByteArray encoded;
    const QByteArray bytes = ServiceBytes(text);
    for (const char byte : bytes) {
        const uchar c = uchar(byte);
        // A '%' byte is kept, so text that is already percent-encoded passes unchanged. Example:
        // byte 0x0A gives "a", then "A", then "0A", so it becomes "%0A".
        if (c <= ' ' || c >= 0x7F || c == '"' || c == '<' || c == '>')
            encoded += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            encoded += char(c);
    }
    return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

QUrl LoginRequest(const QString &serviceUrl, const QString &name, const QString &digest)
{
    // Only the umlaut filter is applied to the name here. Any remaining unusual bytes are
    // percent-encoded by ServiceAddress, not by EncodeLoginName.
    return ServiceAddress(
        serviceUrl + QStringLiteral("CatcheryStart.aspx?P1=%s&P2=%s"), {FilterLoginName(name), digest});
}

} // namespace wc::ServiceSession
