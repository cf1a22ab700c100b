#pragma once

// A service link that answers as the test says and logs what it was asked:
// "check" (probe), "radiolist" or "login" (requests), "refresh" (the wish
// list page, answered at once with or without wishes).

#include "catcher/IServiceLink.h"

#include <QStringList>

#include <memory>

namespace wc::test {

class FakeServiceLink final : public IServiceLink {
public:
    struct State {
        QStringList calls;
        bool online = false;
        bool wishListEmpty = false;
        Done pending; // the request waiting for its answer
    };

    explicit FakeServiceLink(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    bool Probe(const QString &, int) override
    {
        m_state->calls << "check";
        return m_state->online;
    }
    void Request(const QString &url, Done done) override
    {
        m_state->calls << (url.endsWith("radiolist.asx") ? "radiolist" : "login");
        if (m_state->pending)
            std::exchange(m_state->pending, nullptr)(false, {});
        m_state->pending = std::move(done);
    }
    void FetchPage(const QString &, Done done) override
    {
        m_state->calls << "refresh";
        done(true,
            m_state->wishListEmpty ? QByteArray("<table></table>")
                                   : QByteArray("<table id=\"GridViewWishlist_1\"></table>"));
    }
    bool FetchingPage() const override { return false; }
    void CancelAll() override
    {
        if (m_state->pending)
            std::exchange(m_state->pending, nullptr)(false, {});
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace wc::test
