/*
 * Parses the head of a single HTTP request and serialises complete responses. A caller buffers
 * bytes until FindHeadEnd finds the blank line, then passes the head to ParseRequestHead. That
 * function splits the request line, percent-decodes path and query (only the query turns '+' into
 * a blank) and collects the header lines. HttpRequest's lookups search those lists in order.
 * Serialize always writes HTTP/1.0 with "Connection: close", so each connection carries one
 * request and one answer.
 */
#include "HttpMessage.h"

#include "platform/Windows1252.h"

#include <QByteArrayView>

namespace wc::demo {

namespace {

// Gives the value of one hex digit in either letter case and -1 for anything else, which lets
// PercentDecode leave broken escapes alone.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray PercentDecode(const QByteArray &encoded, bool plusIsBlank)
{
    QByteArray out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        // Needs two hex digits after the '%': "%41" becomes 'A', while a "%4" at the end or "%zz"
        // is copied as it stands.
        if (c == '%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 && HexValue(encoded[i + 2]) >= 0) {
            out.append(char(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2])));
            i += 2;
        } else if (c == '+' && plusIsBlank) {
            out.append(' ');
        } else {
            out.append(c); // a stray '%' stays as it is
        }
    }
    return out;
}

QString DecodeText(const QByteArray &bytes)
{
    // Checked whole, as every byte decoder here does: a decoder keeping state
    // takes a sequence cut off at the end ("Caf%E9") for the start of more input.
    return QByteArrayView(bytes).isValidUtf8() ? QString::fromUtf8(bytes) : Windows1252::decode(bytes);
}

} // namespace

QString HttpRequest::Query(const QString &name) const
{
    // A name sent without a value comes back empty but not null, so only an absent name gives
    // null. For "?a&b=1", Query("a") is "" and Query("c") is null.
    for (const auto &[key, value] : query) {
        if (key == name)
            return value.isNull() ? QStringLiteral("") : value;
    }
    return {};
}

QByteArray HttpRequest::Header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray HttpRequest::Cookie(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        // Every Cookie header is searched and the first match wins. Names compare
        // case-sensitively, and the value is everything after the first '=': "a=1; sid=ab=12"
        // gives sid "ab=12".
        for (const QByteArray &pair : value.split(';')) {
            const QByteArray item = pair.trimmed();
            const auto eq = item.indexOf('=');
            if (eq > 0 && item.left(eq).trimmed() == name)
                return item.mid(eq + 1).trimmed();
        }
    }
    return {};
}

qsizetype FindHeadEnd(const QByteArray &buffer)
{
    const auto crlf = buffer.indexOf("\r\n\r\n");
    const auto lf = buffer.indexOf("\n\n");
    // Whichever terminator comes first wins. Example: "GET / HTTP/1.0\n\n" has LF LF at 14 and no
    // CRLF CRLF, so the result is 16.
    if (crlf >= 0 && (lf < 0 || crlf < lf))
        return crlf + 4;
    return lf >= 0 ? lf + 2 : -1;
}

std::optional<HttpRequest> ParseRequestHead(const QByteArray &head)
{
    // Splitting on LF alone and then trimming each line also removes the CR of CRLF lines.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
    // split(' ') turns a doubled space into an empty part, so such a line fails the count of
    // three; a target not starting with '/' is rejected.
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/") || parts[0].isEmpty() || !parts[1].startsWith('/'))
        return std::nullopt;

    HttpRequest request;
    request.method = parts[0];
    QByteArray target = parts[1];
    if (const auto hash = target.indexOf('#'); hash >= 0)
        target.truncate(hash);
    const auto q = target.indexOf('?');
    request.path = DecodeText(PercentDecode(q < 0 ? target : target.left(q), false));
    if (q >= 0) {
        for (const QByteArray &pair : target.mid(q + 1).split('&')) {
            // Empty pairs from "&&" or a trailing '&' are skipped.
            if (pair.isEmpty())
                continue;
            const auto eq = pair.indexOf('=');
            request.query.append({DecodeQueryComponent(eq < 0 ? pair : pair.left(eq)),
                eq < 0 ? QStringLiteral("") : DecodeQueryComponent(pair.mid(eq + 1))});
        }
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const auto colon = line.indexOf(':');
        // Lines with no colon, or with one at the start, are skipped, and so is the empty line
        // that ends the head.
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return request;
}

QString DecodeQueryComponent(const QByteArray &encoded) { return DecodeText(PercentDecode(encoded, true)); }

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return "Error";
    }
}

QByteArray HttpResponse::Serialize() const
{
    // Content-Length is taken from the body's size, and the extra headers follow the fixed ones in
    // their order.
    QByteArray out = "HTTP/1.0 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-cache\r\n";
    out += "Connection: close\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    return out + body;
}

HttpResponse HttpResponse::Text(int status, const QByteArray &body)
{
    return {status, "text/plain; charset=utf-8", {}, body};
}

HttpResponse HttpResponse::Redirect(const QString &location)
{
    return {302, "text/plain; charset=utf-8", {{"Location", location.toUtf8()}}, "moved\r\n"};
}

} // namespace wc::demo
