// The demo service reads requests from any program on this machine: the
// request line, the query (percent-encoded, '+' for a blank, UTF-8 or
// Windows-1252), header lines and cookies. Each input is a series of
// requests, one per connection, cut and trimmed as the service does it; the
// text {session} in a request stands for the session the last sign-in gave,
// so that a series can sign in and then use the member's pages.
//
// Every answer must read back through the client's own response parser, and
// the client must take the sign-in answers and the radio list for what they
// are, with the stations exactly the open wishes.
#include "demo-service/DemoConnection.h"
#include "demo-service/DemoState.h"
#include "demo-service/HttpMessage.h"
#include "library/QSRadioList.h"
#include "recorder/engine/IcyProtocol.h"
#include "service/ServiceExchange.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace wc;
using namespace wc::demo;

constexpr qsizetype kMaxHead = 16 * 1024;
const QByteArray kSessionCookie = "WCSESSION";

// Station addresses of open wishes are streamed, not answered.
bool IsStream(const HttpRequest &request, const DemoState &state)
{
    static const QRegularExpression pattern(QStringLiteral("^/station/(\\d{1,9})/stream\\.mp3$"));
    const auto match = pattern.match(request.path);
    return request.method == "GET" && match.hasMatch() && state.Wish(match.captured(1).toInt());
}

// Characters XML 1.0 has no place for, not even as references: a radio list
// cannot carry a wish holding one.
bool FitsXml(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF)
            return false;
    }
    return true;
}

void CheckRequest(const HttpRequest &request)
{
    if (request.method.isEmpty() || !request.path.startsWith(QLatin1Char('/')))
        std::abort();
    for (const auto &[name, value] : request.query) {
        if (request.Query(name).isNull()) // null means absent
            std::abort();
    }
    for (const auto &[name, value] : request.headers) {
        if (name.isEmpty() || name != name.trimmed() || value != value.trimmed())
            std::abort();
    }
    (void)request.Cookie(kSessionCookie);
}

// The answer as the client's stream reader would take it apart.
void CheckAnswer(const HttpResponse &response)
{
    const QByteArray bytes = response.Serialize();
    const int end = engine::ResponseHead::FindEnd(bytes);
    engine::ResponseHead head;
    if (end < 0 || !engine::ResponseHead::Parse(bytes.left(end), head) || head.status != response.status)
        std::abort();
    if (head.field("Content-Length").toLongLong() != response.body.size() || bytes.mid(end) != response.body)
        std::abort();
}

QByteArray SessionOf(const HttpResponse &response)
{
    for (const auto &[name, value] : response.headers) {
        if (name == "Set-Cookie" && value.startsWith(kSessionCookie + '='))
            return value.mid(kSessionCookie.size() + 1).split(';').first();
    }
    return {};
}

void CheckRadioList(const HttpResponse &response, const DemoState &state)
{
    const QStringList lines = ServiceExchange::AnswerLines(response.body);
    if (response.contentType != "video/x-ms-asf") {
        if (ServiceExchange::Classify(lines) != ServiceExchange::Answer::NotAuthenticated)
            std::abort();
        return;
    }
    if (ServiceExchange::Classify(lines) != ServiceExchange::Answer::RadioList)
        std::abort();
    const QList<DemoWish> open = state.OpenWishes();
    for (const DemoWish &wish : open) {
        if (!FitsXml(wish.song.artist) || !FitsXml(wish.song.title))
            return;
    }
    TQSRadioList stations;
    if (ServiceExchange::LoadStationList(lines, stations) != open.size())
        std::abort();
    for (int i = 0; i < stations.Count(); ++i) {
        stations.Select(i);
        const DemoWish &wish = open[i];
        const QString url = state.BaseUrl() + QStringLiteral("/station/%1/stream.mp3").arg(wish.id);
        if (stations.StationTitle() != wish.song.title || stations.StationAuthor() != wish.song.artist
            || stations.StationURL() != url)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    DemoState state {DemoServiceConfig()};
    state.SetPort(8123);
    QByteArray session;

    for (qsizetype at = 0; at < input.size();) {
        const QByteArray rest = input.mid(at);
        const qsizetype end = FindHeadEnd(rest);
        if (end < 0) {
            // The service waits for the rest of a head, up to its limit.
            if (rest.size() > kMaxHead)
                CheckAnswer(HttpResponse::Text(400, "request head too long\r\n"));
            break;
        }
        if (end <= 0 || end > rest.size())
            std::abort();
        at += end;
        QByteArray head = rest.left(end).trimmed();
        head.replace("{session}", session);

        const std::optional<HttpRequest> request = ParseRequestHead(head);
        if (!request) {
            CheckAnswer(HttpResponse::Text(400, "bad request\r\n"));
            continue;
        }
        CheckRequest(*request);
        state.RecordRequest(request->path, head);
        if (IsStream(*request, state))
            continue;
        const HttpResponse response = request->method == "GET" ? DemoConnection::Answer(*request, state)
                                                               : HttpResponse::Text(405, "only GET here\r\n");
        CheckAnswer(response);

        if (request->method != "GET")
            continue;
        if (request->path == u"/client/CatcheryStart.aspx") {
            const QByteArray signedIn = SessionOf(response);
            const ServiceExchange::Answer answer
                = ServiceExchange::Classify(ServiceExchange::AnswerLines(response.body));
            if (answer
                != (signedIn.isEmpty() ? ServiceExchange::Answer::NotAuthenticated : ServiceExchange::Answer::SignedIn))
                std::abort();
            if (!signedIn.isEmpty()) {
                if (!state.HasSession(signedIn))
                    std::abort();
                session = signedIn;
            }
        } else if (request->path == u"/client/radiolist.asx") {
            CheckRadioList(response, state);
        }
    }
    return 0;
}
