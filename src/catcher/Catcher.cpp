/*
 * Runs the search-and-record cycle for a front end that only shows its signals. The constructor
 * fills in any missing link, session or filer with the real one and turns the session's signals
 * into catcher signals and flag changes. Tick decides each step from the Online, LoggedIn,
 * RequestPending and RadioPlaying flags. Every download carries a generation number, so the answer
 * of a replaced request is dropped. AnswerArrived sorts answers into radio list, sign-in and
 * signed-out. Finished songs are filed through a queued FileRecording call, and FileLeftovers
 * first takes a lock file for the music folder.
 */
#include "catcher/Catcher.h"

#include "catcher/NetServiceLink.h"
#include "config/ZephraSettings.h"
#include "platform/EventWait.h"
#include "platform/SingleInstance.h"
#include "service/ServiceExchange.h"
#include "service/ServiceSession.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>

namespace wc {

// Each null part is replaced by a default instance. The session exists before ConnectSession runs,
// because members are initialised first.
Catcher::Catcher(std::unique_ptr<IServiceLink> link, std::unique_ptr<RecordingSession> session,
    std::unique_ptr<RecordingFiler> filer, QObject *parent)
    : QObject(parent)
    , m_link(link ? std::move(link) : std::make_unique<NetServiceLink>())
    , m_session(session ? std::move(session) : std::make_unique<RecordingSession>())
    , m_filer(filer ? std::move(filer) : std::make_unique<RecordingFiler>())
{
    ConnectSession();
}

Catcher::~Catcher()
{
    // The generation is raised before cancelling, so answers that CancelAll ends with ok false are
    // seen as stale and touch neither the flags nor the catcher.
    ++m_requestGeneration;
    m_link->CancelAll();
    // The session is disconnected before Done, so no signal sent while the session finishes
    // reaches the lambdas of a catcher being destroyed.
    m_session->disconnect(this);
    m_session->Done();
}

void Catcher::ConnectSession()
{
    RecordingSession *session = m_session.get();
    connect(session, &RecordingSession::stationTuned, this, &Catcher::stationTuned);
    connect(session, &RecordingSession::songExists, this, &Catcher::songExists);
    // The text reads "author - title (url): reason" for the station selected at the time.
    connect(session, &RecordingSession::stationFailed, this, [this](const QString &reason) {
        const TQSRadioList &stations = m_session->Stations();
        emit failure(QStringLiteral("%1 - %2 (%3): %4")
                         .arg(stations.StationAuthor(), stations.StationTitle(), stations.StationURL(), reason));
    });
    connect(session, &RecordingSession::recordingStarted, this, [this](const QString &file) {
        // While this is set, Tick returns early and starts no new search.
        RadioPlaying = true;
        emit recordingStarted(file);
    });
    connect(session, &RecordingSession::stationLeft, this, [this](const QString &reason) {
        const TQSRadioList &stations = m_session->Stations();
        emit stationLeft(stations.StationAuthor(), stations.StationTitle(), reason);
        RadioIdle();
    });
    // Left for the next station of the list, which is tuned in at once: the
    // catcher stays busy.
    connect(session, &RecordingSession::stationPassedOver, this, &Catcher::stationLeft);
    connect(session, &RecordingSession::songCutNote, this, &Catcher::cutNote);
    connect(session, &RecordingSession::stationTitleLess, this, [this](const QString &url) {
        // The whole set is handed to the session again each time, so it always holds every station
        // seen without a title so far.
        m_titleLess.insert(url);
        m_session->SetTitleLessStations(m_titleLess);
        const TQSRadioList &stations = m_session->Stations();
        emit titleLessStationLeft(stations.StationAuthor(), stations.StationTitle(), url);
        RadioIdle();
    });
    connect(session, &RecordingSession::songRecorded, this, [this](const QString &file, int completeness) {
        // Filing is posted as a queued call, so it runs on a later pass of the event loop, after
        // RadioIdle below has already been emitted.
        RecordedFile = file;
        RecordedCompleteness = Completeness(completeness);
        QMetaObject::invokeMethod(this, &Catcher::FileRecording, Qt::QueuedConnection);
        RadioIdle();
    });
    connect(session, &RecordingSession::recordingDiscarded, this, [this](const QString &file) {
        emit recordingDiscarded(file);
        RadioIdle();
    });
}

// ---------------------------------------------------------------------------
// Connection and sign-in

void Catcher::LoadServiceAddresses()
{
    // The probe address is always reset to the banner address. The service address changes only
    // when the address file gives a non-empty line.
    Settings().SetProbeUrl(Settings().TopBannerUrl());
    if (const QString url = Settings().ReadAddressFile(QStringLiteral("Wavecatchery.srv")); !url.isEmpty())
        Settings().SetServiceUrl(url);
}

bool Catcher::CheckConnection()
{
    // Probe runs the event loop while it waits, so other handlers may run before this returns.
    SetOnline(m_link->Probe(Settings().ProbeUrl(), ProbeLimitMs));
    return Online;
}

void Catcher::SetOnline(bool online)
{
    Online = online;
    emit onlineChanged(online);
}

void Catcher::SendLogin(const QString &name, const QString &digest)
{
    if (name.isEmpty() || digest.isEmpty())
        return;
    // The digest is kept even if the request fails.
    PasswordDigest = digest;
    Download(ServiceSession::LoginRequest(Settings().ServiceUrl(), name, digest).toString(QUrl::FullyEncoded));
}

void Catcher::WaitForRequest()
{
    // The channel's time limit ends the request at the latest.
    ProcessEventsWhile([this] { return RequestPending; }, NetServiceLink::RequestLimitMs + 1000);
    // The flag is cleared even when the wait timed out, so a request that never ends cannot block
    // every later tick.
    RequestPending = false;
}

bool Catcher::SignIn(const QString &name, const QString &password)
{
    // Only the name is trimmed; a password of spaces counts as given.
    if (name.trimmed().isEmpty() || password.isEmpty())
        return false;
    SendLogin(name.trimmed(), ServiceSession::PasswordDigest(password));
    WaitForRequest();
    return LoggedIn;
}

// ---------------------------------------------------------------------------
// The cycle

void Catcher::Tick()
{
    try {
        // The wish list reloads on every signed-in tick, even while busy, so its emptiness stays
        // current.
        if (LoggedIn)
            RefreshWishList();
        // Nothing new starts while offline, while a request is waiting for its answer, or while a
        // station records.
        if (!Online || RequestPending || RadioPlaying)
            return;
        if (!LoggedIn) {
            emit loginRequested();
        } else if (!Settings().AutoSearch() || WishListEmpty()) {
            emit searchStopped();
        } else {
            emit searchStarted();
            RequestRadioList();
        }
    } catch (...) {
        // A failing tick leaves the next one to try again.
    }
}

QString Catcher::WishListUrl()
{
    // The language setting is passed as the address's only argument.
    return ServiceSession::ServiceAddress(
        Settings().ServiceUrl() + QStringLiteral("CatcheryWishlistClient.aspx?P1=%d"), {Settings().Language()})
        .toString(QUrl::FullyEncoded);
}

void Catcher::RefreshWishList()
{
    // The emptiness test reads the last page that finished loading, so a
    // reload at every tick never makes the list look empty while it loads.
    if (!m_link->FetchingPage()) {
        // A fetch starts only when none runs. A failed load leaves an empty source.
        m_link->FetchPage(WishListUrl(), [this](bool ok, const QByteArray &page) {
            m_wishListSource = ok ? QString::fromUtf8(page) : QString();
            emit wishListLoaded();
        });
    }
    // This is emitted on every call, even when no fetch was started; wishListLoaded comes only
    // when a page ends.
    emit wishListRefreshed();
}

bool Catcher::WishListEmpty()
{
    // WishListText is refreshed as a side effect of each test.
    WishListText = m_wishListSource.split(QLatin1Char('\n'));
    return ServiceExchange::WishListEmpty(m_wishListSource);
}

void Catcher::RequestRadioList() { Download(Settings().ServiceUrl() + QStringLiteral("radiolist.asx")); }

void Catcher::Download(const QString &url)
{
    // Each call raises the generation, so only the newest callback may act.
    const quint64 generation = ++m_requestGeneration;
    RequestPending = true;
    // The buffer is cleared up front, so a failed request leaves it empty.
    DownloadBuffer.clear();
    m_link->Request(url, [this, generation](bool ok, const QByteArray &answer) {
        // A request replaced by a newer one ends without a say.
        if (generation != m_requestGeneration)
            return;
        try {
            // A failed download changes nothing.
            if (ok)
                AnswerArrived(answer);
        } catch (...) {
            // An answer that cannot be handled changes nothing either.
        }
        // The check is repeated because AnswerArrived can run the event loop while tuning. A
        // request started meanwhile keeps RequestPending set for itself.
        if (generation == m_requestGeneration)
            RequestPending = false;
    });
}

void Catcher::AnswerArrived(const QByteArray &answer)
{
    const QStringList lines = ServiceExchange::AnswerLines(answer);
    DownloadBuffer = lines;
    switch (ServiceExchange::Classify(lines)) {
    case ServiceExchange::Answer::RadioList: {
        // The list lives in the session and is filled in place, so the session tunes from it
        // directly.
        TQSRadioList &stations = m_session->Stations();
        // When no station loads, nothing is tuned, and the callback then clears RequestPending.
        if (ServiceExchange::LoadStationList(lines, stations) > 0) {
            // The reordering comes before Select(0), so the first station tuned is one that
            // announces titles whenever there is one.
            TitleLessLast(stations);
            stations.Select(0);
            emit radioListArrived(stations.Count());
            // RequestPending stays set while tuning in, so that no tick
            // starts a second radio list request meanwhile.
            if (m_session->TuneCurrent() == RecordingSession::TuneResult::AllExist)
                RadioIdle();
        }
        // The wish list is reloaded after each radio list.
        RefreshWishList();
        break;
    }
    case ServiceExchange::Answer::SignedIn:
        LoggedIn = true;
        RefreshWishList();
        emit signedIn();
        break;
    // A signed-out answer clears LoggedIn, so the next tick asks the front end to sign in.
    case ServiceExchange::Answer::NotAuthenticated:
        LoggedIn = false;
        emit signedOut();
        RefreshWishList();
        break;
    case ServiceExchange::Answer::Empty:
    // These answers change no state; only the callback clears RequestPending.
    case ServiceExchange::Answer::Other: break;
    }
}

// Stations known to announce no titles come last: any other station that
// plays a wish is tried first.
void Catcher::TitleLessLast(TQSRadioList &stations) const
{
    // Example: A(titleless) B C(titleless) D. A goes last, giving B C D A with end 3. At i=0 B
    // stays. At i=1 C goes last, giving B D A C with end 2. At i=1 D stays, and the loop ends. i
    // does not advance after a move, and end shrinks so moved stations are not looked at again.
    int end = stations.Count();
    for (int i = 0; i < end;) {
        // StationURL reads the selected record, so each station is selected before it is tested.
        stations.Select(i);
        if (m_titleLess.contains(stations.StationURL())) {
            stations.MoveRecord(i, stations.Count() - 1);
            --end;
        } else {
            ++i;
        }
    }
}

void Catcher::RadioIdle()
{
    // Clearing the flag lets the next tick start a new search.
    RadioPlaying = false;
    emit radioIdle();
}

// ---------------------------------------------------------------------------
// Filing

void Catcher::FileRecording()
{
    // An empty name means there is nothing left to file, for example when FinishNow already filed
    // it before the queued call ran.
    if (RecordedFile.isEmpty())
        return;
    // Both fields are reset before filing, so a second queued call finds nothing, and the next
    // song starts out as Whole.
    const QString file = std::exchange(RecordedFile, QString());
    const RecordingFiler::Result result = m_filer->File(file, std::exchange(RecordedCompleteness, Completeness::Whole));
    // The reason is empty for a whole song, otherwise the text for its completeness.
    m_lastFiledReason = result.completeness == Completeness::Whole ? QString() : CompletenessText(result.completeness);
    if (!result.replacedPartial.isEmpty())
        emit partialReplaced(result.replacedPartial, result.file);
    // The outcome is sent as an int, as the signal declares.
    emit songFiled(int(result.outcome), result.file, result.seconds);
}

void Catcher::FinishNow()
{
    // If finishing reports songRecorded, RecordedFile is set at once. The call below then files
    // it, and the queued call finds it empty.
    if (m_session->Tuned() || !m_session->RecordFile().isEmpty())
        m_session->FinishSong(Completeness::Stopped);
    FileRecording();
}

// One lock file per user and music folder, in the temp folder: the music
// folder itself stays free of the program's files.
static QString musicFolderClaimPath()
{
    // The absolute path gives the same key however the folder was written. The key keeps the first
    // 16 hex digits of its SHA-1.
    const QByteArray folder = QDir(Settings().MusicDir()).absolutePath().toUtf8();
    const QString key = QStringLiteral("Wavecatchery.FM-music-")
        + QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
    // userKey makes the lock name depend on the user as well.
    return QDir::temp().filePath(SingleInstance::userKey(key) + QStringLiteral(".lock"));
}

bool Catcher::FileLeftovers()
{
    // Once taken, the claim is kept for the catcher's lifetime, so later calls skip locking.
    if (!m_musicFolderClaim) {
        auto claim = std::make_unique<QLockFile>(musicFolderClaimPath());
        claim->setStaleLockTime(0); // stale only when its process is gone
        // tryLock(0) does not wait: when another process holds the folder, nothing is filed.
        if (!claim->tryLock(0))
            return false;
        m_musicFolderClaim = std::move(claim);
    }
    // Each leftover filed is reported on its own.
    for (const RecordingFiler::Leftover &leftover : m_filer->FileLeftovers())
        emit leftoverFiled(
            leftover.recording, int(leftover.result.outcome), leftover.result.file, leftover.result.seconds);
    return true;
}

} // namespace wc
