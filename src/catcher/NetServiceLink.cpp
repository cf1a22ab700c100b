#include "catcher/NetServiceLink.h"

#include "service/QSHttp.h"
#include "service/ServiceDownload.h"

namespace wc {

// One channel with the answer it collects and whom to tell.
struct NetServiceLink::Transfer : TServiceDownload {
    Transfer()
    {
        // A service that accepts a request and never answers must not stop
        // the login or the search cycle for good.
        TimeLimitMs = RequestLimitMs;
        OnBegin = [this] { answer.clear(); };
        OnData = [this](const QByteArray &block) { answer += block; };
        OnComplete = [this](bool ok) {
            const Done tell = std::exchange(done, nullptr);
            const QByteArray bytes = std::exchange(answer, QByteArray());
            if (tell)
                tell(ok, bytes);
        };
    }
    ~Transfer() override
    {
        OnComplete = nullptr;
        Cancel();
    }

    void Start(const QString &url, Done next)
    {
        // A running transfer ends first (with false), and tells its own caller.
        if (Busy())
            Cancel();
        done = std::move(next);
        Download(url);
    }

    QByteArray answer;
    Done done;
};

NetServiceLink::NetServiceLink()
    : m_request(std::make_unique<Transfer>())
    , m_page(std::make_unique<Transfer>())
{
}

NetServiceLink::~NetServiceLink() = default;

bool NetServiceLink::Probe(const QString &url, int timeoutMs)
{
    TQSHttp http;
    http.SetReadTimeout(timeoutMs);
    return http.GetUrl(url);
}

void NetServiceLink::Request(const QString &url, Done done) { m_request->Start(url, std::move(done)); }

void NetServiceLink::FetchPage(const QString &url, Done done) { m_page->Start(url, std::move(done)); }

TServiceDownload &NetServiceLink::Channel() { return *m_request; }

bool NetServiceLink::FetchingPage() const { return m_page->Busy(); }

void NetServiceLink::CancelAll()
{
    m_request->Cancel();
    m_page->Cancel();
}

} // namespace wc
