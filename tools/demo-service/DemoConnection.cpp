/*
 * Serves one accepted TCP connection: it buffers incoming bytes until the request head is
 * complete, parses it once, and then either writes a single HTTP response or hands the socket to a
 * StationStream. Handle sends GET requests through Answer, which picks a free helper by path, and
 * each helper reads config, sessions and wishes from the shared DemoState. m_handled is set before
 * Handle runs, so a connection handles at most one request and later bytes are drained. Each
 * response ends with a graceful disconnect, and the disconnected signal then deletes the object.
 * An idle timer closes clients that never finish their head.
 */
#include "DemoConnection.h"

#include "DemoPages.h"
#include "DemoState.h"
#include "DemoUpdates.h"
#include "Mp3Encoder.h"
#include "StationStream.h"

#include <QRegularExpression>
#include <QTcpSocket>

namespace wc::demo {

namespace {

// Upper bound on bytes buffered without a complete head; once it is exceeded, the connection
// answers 400 instead of waiting.
constexpr qsizetype kMaxHead = 16 * 1024;
// Stopped only when a full head arrives, so a finished request or a handed-over stream is never
// cut by it.
constexpr int kIdleMs = 20000; // a client that never finishes its request
const QByteArray kSessionCookie = "WCSESSION";
// Prefix of the web pages; WebPage strips it, so "/com/wcf/_public/client/login.cfm" gives the
// page name "login.cfm".
const QString kWebPages = QStringLiteral("/com/wcf/_public/client/");

HttpResponse Html(const QByteArray &body) { return {200, "text/html; charset=utf-8", {}, body}; }

bool SignedIn(const HttpRequest &request, const DemoState &state)
{
    // Signed in means the value of the session cookie names a session that DemoState knows.
    return state.HasSession(request.Cookie(kSessionCookie));
}

HttpResponse SignIn(const HttpRequest &request, DemoState &state)
{
    const QByteArray session = state.SignIn(request.Query(QStringLiteral("P1")), request.Query(QStringLiteral("P2")));
    // An empty session means the sign-in was rejected; that is still answered with status 200,
    // using a not-authenticated text instead of an error status.
    if (session.isEmpty()) {
        return HttpResponse::Text(200, pages::NotAuthenticated(QStringLiteral("member name or password is wrong")));
    }
    HttpResponse response = Html(pages::SignedIn(state.Config().memberName));
    // The cookie is set on the whole site, so every later request to this service can present the
    // session.
    response.headers.append({"Set-Cookie", kSessionCookie + '=' + session + "; Path=/; HttpOnly"});
    return response;
}

HttpResponse Binary(const QByteArray &body)
{
    // An empty body becomes a 404, so a failed or empty archive is reported as not found.
    return body.isEmpty() ? HttpResponse::Text(404, "not here\r\n") : HttpResponse {200, "application/zip", {}, body};
}

HttpResponse UpdateFile(const QString &name, const DemoState &state)
{
    if (name == u"Download-Scripts2.TXT")
        return HttpResponse::Text(200, updates::ScriptList(state.BaseUrl()));
    if (name == u"Finder.pas")
        return HttpResponse::Text(200, updates::FinderScript(state.BaseUrl(), state.Config().systemLame));
    if (name == u"latest.txt")
        return HttpResponse::Text(200, updates::Latest(state.Config().offerUpdate));
    if (name == u"cutter.html")
        return Html(updates::CutterPage());
    if (name == u"lame.zip")
        return Binary(updates::ProgramArchive(FindEncoder(state.Config().encoderProgram), QStringLiteral("lame")));
    // Without offerUpdate this name falls through to the 404 below.
    if (name == u"demo-update.zip" && state.Config().offerUpdate)
        return Binary(updates::UpdateArchive());
    // The name has had updates::Folder stripped off, so the prefix is added back to report the
    // full path.
    return HttpResponse::Text(404, pages::NotFound(updates::Folder + name));
}

HttpResponse RadioList(const HttpRequest &request, DemoState &state)
{
    if (!SignedIn(request, state))
        return HttpResponse::Text(200, pages::NotAuthenticated(QStringLiteral("please sign in")));
    const RadioListMode mode = state.Config().radioListMode;
    // Garbage mode keeps the same status and content type but replaces the list body.
    if (mode == RadioListMode::Garbage)
        return {200, "video/x-ms-asf", {}, pages::Garbage()};
    return {200, "video/x-ms-asf", {}, pages::RadioList(state.BaseUrl(), state.OpenWishes(), mode)};
}

// Add and remove go back to the list in the language they came from.
HttpResponse ChangeWishes(const HttpRequest &request, DemoState &state, bool add)
{
    // The list changes only for signed-in requests, but the redirect below is sent either way.
    if (SignedIn(request, state)) {
        if (add) {
            state.AddWish({request.Query(QStringLiteral("artist")), request.Query(QStringLiteral("title"))});
        } else {
            bool ok = false;
            // A missing or non-numeric id leaves the list unchanged.
            const int id = request.Query(QStringLiteral("id")).toInt(&ok);
            if (ok)
                state.RemoveWish(id);
        }
    }
    const auto language = pages::ParseLanguage(request.Query(QStringLiteral("l")));
    // The language goes back as its integer value in P1, which Answer parses again when it renders
    // the wish list.
    return HttpResponse::Redirect(
        state.BaseUrl() + QStringLiteral("/client/CatcheryWishlistClient.aspx?P1=") + QString::number(int(language)));
}

HttpResponse WebPage(const HttpRequest &request, const DemoState &state)
{
    const QString page = request.path.mid(kWebPages.size());
    const auto language = pages::ParseLanguage(request.Query(QStringLiteral("l")));
    const QString user = request.Query(QStringLiteral("u"));
    if (page == u"topbanner.cfm")
        return Html(pages::TopBanner(user, language));
    if (page == u"signin.cfm") {
        const DemoServiceConfig config = state.Config();
        return Html(pages::SignInInfo(config.memberName, config.password, language));
    }
    if (page == u"signinTop.cfm")
        return Html(pages::SignInTop(language));
    if (page == u"signinfailure.cfm")
        return Html(pages::SignInFailure(language));
    if (page == u"login.cfm")
        return Html(pages::MemberPage(request.Query(QStringLiteral("t")), user, language));
    return HttpResponse::Text(404, pages::NotFound(request.path));
}

std::optional<int> StationId(const QString &path)
{
    // At most nine digits, so toInt cannot overflow: the largest value, 999999999, is below 2^31.
    static const QRegularExpression pattern(QStringLiteral("^/station/(\\d{1,9})/stream\\.mp3$"));
    const auto match = pattern.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

} // namespace

DemoConnection::DemoConnection(QTcpSocket *socket, DemoState *state, std::shared_ptr<SongCache> songs, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_state(state)
    , m_songs(std::move(songs))
{
    // Reparenting makes the socket die with this connection unless it is handed over first.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] { Close(); });
    m_idle.start(kIdleMs);
    // readyRead is emitted only for data that arrives later, so bytes already buffered are read
    // through a queued call that runs after construction finishes.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            this, [this] { OnReadyRead(); }, Qt::QueuedConnection);
}

DemoConnection::~DemoConnection()
{
    if (m_socket) {
        // Disconnecting first stops the abort from firing disconnected and calling deleteLater on
        // an object that is already being destroyed.
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
}

void DemoConnection::OnReadyRead()
{
    // After the one request, further input is read and dropped so it does not pile up in the
    // socket.
    if (m_handled || !m_socket) {
        if (m_socket)
            m_socket->readAll();
        return;
    }
    m_buffer += m_socket->readAll();
    const qsizetype end = FindHeadEnd(m_buffer);
    if (end < 0) {
        if (m_buffer.size() > kMaxHead) {
            // Marking the connection handled first makes any further bytes from this client be
            // discarded.
            m_handled = true;
            Send(HttpResponse::Text(400, "request head too long\r\n"), 0);
        }
        return;
    }
    m_handled = true;
    m_idle.stop();
    Handle(m_buffer.left(end).trimmed());
}

void DemoConnection::Handle(const QByteArray &head)
{
    const DemoServiceConfig config = m_state->Config();
    // refuseAll drops the connection without any response.
    if (config.refuseAll) {
        Close();
        return;
    }
    const std::optional<HttpRequest> request = ParseRequestHead(head);
    if (!request) {
        Send(HttpResponse::Text(400, "bad request\r\n"), config.responseDelayMs);
        return;
    }
    // Only heads that parse are recorded; malformed ones get their 400 above.
    m_state->RecordRequest(request->path, head);
    const std::optional<int> station = StationId(request->path);
    // A station path takes this route only for GET and an existing wish. Any other GET reaches
    // Answer, which has no station route and returns 404.
    if (request->method == "GET" && station && m_state->Wish(*station)) {
        if (config.logRequests)
            qInfo("GET %s -> station", qUtf8Printable(request->path));
        StartStation(*request, *station);
        return;
    }
    const HttpResponse response
        = request->method == "GET" ? Answer(*request, *m_state) : HttpResponse::Text(405, "only GET here\r\n");
    if (config.logRequests) {
        qInfo("%s %s -> %d", request->method.constData(), qUtf8Printable(request->path), response.status);
    }
    Send(response, config.responseDelayMs);
}

HttpResponse DemoConnection::Answer(const HttpRequest &request, DemoState &state)
{
    const QString &path = request.path;
    if (path == u"/client/CatcheryStart.aspx")
        return SignIn(request, state);
    if (path == u"/client/radiolist.asx")
        return RadioList(request, state);
    if (path == u"/client/CatcheryWishlistClient.aspx") {
        return Html(pages::WishList(
            state.Wishes(), pages::ParseLanguage(request.Query(QStringLiteral("P1"))), SignedIn(request, state)));
    }
    if (path == u"/client/wish/add" || path == u"/client/wish/remove")
        return ChangeWishes(request, state, path.endsWith(u"/add"));
    if (path == u"/com/wcf/_public/misc/miscFAQ.cfm")
        return Html(pages::Faq(pages::ParseLanguage(request.Query(QStringLiteral("l")))));
    if (path.startsWith(kWebPages))
        return WebPage(request, state);
    if (path.startsWith(updates::Folder))
        return UpdateFile(path.mid(updates::Folder.size()), state);
    return HttpResponse::Text(404, pages::NotFound(path));
}

void DemoConnection::StartStation(const HttpRequest &request, int wishId)
{
    const DemoServiceConfig config = m_state->Config();
    StationPlan plan;
    plan.wishId = wishId;
    // If the wish is gone by now, an empty song is used.
    plan.wish = m_state->Wish(wishId).value_or(DemoWish {}).song;
    plan.leadSeconds = config.leadSeconds;
    plan.songSeconds = config.songSeconds;
    plan.fillerSeconds = config.fillerSeconds;
    plan.dropAfterSeconds = config.stationDropAfterSeconds;
    // Stream metadata is requested only when the header is exactly "1" after trimming.
    plan.metadata = request.Header("Icy-MetaData").trimmed() == "1";
    plan.baseUrl = m_state->BaseUrl();

    // The stream takes the socket over; this connection is done.
    QTcpSocket *socket = m_socket;
    // Clearing m_socket makes the destructor skip abort and makes pending Send writes do nothing.
    // The disconnect keeps socket signals from reaching this object.
    m_socket = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    DemoState *state = m_state;
    // Parented to this connection's parent so it outlives deleteLater. The callback captures the
    // state pointer instead of this, because this object is deleted.
    new StationStream(
        socket, m_songs, plan, [state, wishId] { state->MarkDelivered(wishId); }, parent());
    deleteLater();
}

void DemoConnection::Send(const HttpResponse &response, int delayMs)
{
    const QByteArray bytes = response.Serialize();
    // Writes, then disconnects gracefully; the disconnected signal then deletes the connection.
    auto write = [this, bytes] {
        if (!m_socket)
            return;
        m_socket->write(bytes);
        m_socket->disconnectFromHost();
    };
    // A delayed write uses this object as its context, so it is dropped if the connection is
    // deleted first.
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, write);
    else
        write();
}

void DemoConnection::Close()
{
    // Marking the connection handled also makes OnReadyRead drain any data that arrives after
    // closing.
    m_handled = true;
    if (m_socket)
        m_socket->disconnectFromHost();
}

} // namespace wc::demo
