#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace wc {

// What the catcher needs of the service's network: the connection probe,
// the service download channel (one request at a time) and the wish list
// page. NetServiceLink is the real one; NullServiceLink stands for a
// service out of reach; tests give their own.
//
// User-interface thread only. Answers arrive through `done` on that thread,
// exactly once per call, in the order the calls were made.
class IServiceLink {
public:
    using Done = std::function<void(bool ok, const QByteArray &answer)>;

    virtual ~IServiceLink() = default;
    // Blocks (the event loop runs) until the address answers, fails or
    // timeoutMs pass; true when it answered.
    virtual bool Probe(const QString &url, int timeoutMs) = 0;
    // The service download channel. A request while one runs cancels the
    // running one, which then ends with ok false.
    virtual void Request(const QString &url, Done done) = 0;
    // The wish list page, on a channel of its own so that it never holds up
    // a service request.
    virtual void FetchPage(const QString &url, Done done) = 0;
    virtual bool FetchingPage() const = 0;
    // Ends both channels; their answers end with ok false.
    virtual void CancelAll() = 0;
};

} // namespace wc
