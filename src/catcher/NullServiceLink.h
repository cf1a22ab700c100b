#pragma once

#include "catcher/IServiceLink.h"

namespace wc {

// A service out of reach: the probe fails and every request ends at once
// without an answer.
class NullServiceLink final : public IServiceLink {
public:
    bool Probe(const QString &, int) override { return false; }
    void Request(const QString &, Done done) override { done(false, {}); }
    void FetchPage(const QString &, Done done) override { done(false, {}); }
    bool FetchingPage() const override { return false; }
    void CancelAll() override { }
};

} // namespace wc
