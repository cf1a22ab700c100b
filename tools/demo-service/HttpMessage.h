#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace wc::demo {

// A request as the demo service reads it: one per connection, no body.
struct HttpRequest {
    QByteArray method;
    QString path;                                 // percent-decoded, without the query
    QList<QPair<QString, QString>> query;         // decoded, in order
    QList<QPair<QByteArray, QByteArray>> headers; // names as sent, values trimmed

    // The first query value of that name (case-sensitive); null when absent.
    QString Query(const QString &name) const;
    // The first header of that name (any letter case); empty when absent.
    QByteArray Header(const QByteArray &name) const;
    // A cookie from the Cookie headers; empty when absent.
    QByteArray Cookie(const QByteArray &name) const;
};

// Where the request head ends in `buffer` (just past the empty line, CRLF or
// bare LF), or -1 while incomplete.
qsizetype FindHeadEnd(const QByteArray &buffer);
// Nothing when the first line is no "METHOD target HTTP/x" request line.
std::optional<HttpRequest> ParseRequestHead(const QByteArray &head);

// Percent-decodes a query name or value ('+' is a blank, as HTML forms send
// it). The bytes are read as UTF-8, or as Windows-1252 when they are no valid
// UTF-8.
QString DecodeQueryComponent(const QByteArray &encoded);

// A complete answer: status line, Content-Type, Content-Length,
// "Connection: close", the extra header lines, the body.
struct HttpResponse {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray Serialize() const;
    static HttpResponse Text(int status, const QByteArray &body);
    static HttpResponse Redirect(const QString &location);
};

QByteArray ReasonPhrase(int status);

} // namespace wc::demo
