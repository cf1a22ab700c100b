#pragma once

#include "catcher/IServiceLink.h"

#include <memory>

namespace wc {

class TServiceDownload;

// The service over the network: the probe with the blocking HTTP client,
// requests and the wish list page each on a service download channel of
// their own (the shared network access, so both carry the sign-in's
// cookies). A request that takes longer than RequestLimitMs is given up.
class NetServiceLink final : public IServiceLink {
public:
    static constexpr int RequestLimitMs = 90000;

    NetServiceLink();
    ~NetServiceLink() override;

    bool Probe(const QString &url, int timeoutMs) override;
    void Request(const QString &url, Done done) override;
    void FetchPage(const QString &url, Done done) override;
    bool FetchingPage() const override;
    void CancelAll() override;

    // The service download channel (tests look at its settings).
    TServiceDownload &Channel();

private:
    struct Transfer;
    std::unique_ptr<Transfer> m_request;
    std::unique_ptr<Transfer> m_page;
};

} // namespace wc
