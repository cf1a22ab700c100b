#pragma once

#include "catcher/IServiceLink.h"
#include "library/RecordingFiler.h"
#include "recorder/RecordingSession.h"

#include <QDateTime>
#include <QLockFile>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

namespace wc {

// The search-and-record cycle without a window: the state flags, the
// decisions of every 30-second tick, the connection probe, the sign-in
// requests, wish list emptiness from the wish list page's source, the radio
// list request and its answer, tuning through the recording session, and
// the filing of every finished song into the day's record playlist. The
// main window and `wavecatchery-cli catch` both run it and only show what
// it reports through its signals; they drive its clock (Tick) and run the
// sign-in dialog or the stored member's sign-in when it asks (loginRequested).
//
// User-interface thread only. Waiting operations (CheckConnection,
// WaitForRequest, tuning) run the event loop, so handlers may run
// re-entrantly; RequestPending and RadioPlaying keep a tick from starting
// overlapping work.
class Catcher : public QObject {
    Q_OBJECT
public:
    static constexpr int ProbeLimitMs = 15000;

    // Any part left null gets the real one (network, engine, playlist model).
    explicit Catcher(std::unique_ptr<IServiceLink> link = nullptr, std::unique_ptr<RecordingSession> session = nullptr,
        std::unique_ptr<RecordingFiler> filer = nullptr, QObject *parent = nullptr);
    ~Catcher() override;

    // State flags.
    bool Online = false;
    bool LoggedIn = false;
    bool RequestPending = false; // from a request's start until its answer is handled (and tuned in)
    bool RadioPlaying = false;   // from the recording's start until the station is done
    QString PasswordDigest;      // of the last sign-in attempt
    QString RecordedFile;        // reported as recorded, not yet filed
    // Why the last song filed is partial, in words; empty when whole.
    const QString &LastFiledReason() const { return m_lastFiledReason; }
    Completeness RecordedCompleteness = Completeness::Whole;
    QStringList DownloadBuffer; // lines of the last answer
    QStringList WishListText;   // lines of the last wish list page

    RecordingSession &Session() { return *m_session; }
    RecordingFiler &Filer() { return *m_filer; }
    IServiceLink &Link() { return *m_link; }

    // The service addresses of the installation: ServiceUrl from the first
    // line of "Wavecatchery.srv" in the program folder (when there is
    // one), ProbeUrl from the top banner address.
    static void LoadServiceAddresses();

    // Probes the service (blocking, at most ProbeLimitMs) and sets Online.
    bool CheckConnection();
    void SetOnline(bool online);

    // Sends the sign-in request (nothing without name or digest); the
    // answer sets LoggedIn.
    void SendLogin(const QString &name, const QString &digest);
    // Runs the event loop until the running request is answered.
    void WaitForRequest();
    // The stored member's sign-in, waited for: true when signed in.
    bool SignIn(const QString &name, const QString &password);

    // One tick of the cycle.
    void Tick();
    void RefreshWishList();
    // True while the last wish list page holds no wish (or none was read).
    bool WishListEmpty();
    void RequestRadioList();
    // Handles a complete answer of the service download channel.
    void AnswerArrived(const QByteArray &answer);
    // The station is done: back to searching.
    void RadioIdle();
    // Files RecordedFile (posted after each finished song).
    void FileRecording();
    // Ends what records now as a finished song and files it at once (the
    // member stops the program); nothing when no station plays.
    void FinishNow();
    // At the start, after Filer().Prepare: files what an earlier run left
    // half-written in the music folder (killed, or the machine went down)
    // as stopped, partial recordings, each told by leftoverFiled. Only the
    // one catcher that holds the music folder does so (for as long as it
    // lives): another one running on the same folder may be writing there
    // now. False when another holds it.
    bool FileLeftovers();
    // The address of the wish list page.
    static QString WishListUrl();

signals:
    void onlineChanged(bool online);
    void signedIn();
    void signedOut();
    // Not signed in at a tick: the front end signs in (dialog or stored member).
    void loginRequested();
    void searchStarted();
    void searchStopped();
    void wishListRefreshed();
    void wishListLoaded();
    void radioListArrived(int stations);
    void stationTuned(const QString &artist, const QString &title, const QString &url);
    void songExists(const QString &file);
    void recordingStarted(const QString &file);
    void recordingDiscarded(const QString &file);
    // outcome: RecordingFiler::Outcome.
    void songFiled(int outcome, const QString &file, int seconds);
    // A recording left half-written by an earlier run (`recording`, its
    // temporary name) was filed; outcome: RecordingFiler::Outcome.
    void leftoverFiled(const QString &recording, int outcome, const QString &file, int seconds);
    // A partial recording (and its entry) gave way to `file`.
    void partialReplaced(const QString &partial, const QString &file);
    // The station was left without a recording.
    void stationLeft(const QString &artist, const QString &title, const QString &reason);
    // How a recording's ends were found, for the log.
    void cutNote(const QString &text);
    // The station announced no title in time and was left; it is tried last
    // from now on, and recorded between quiet stretches when nothing else
    // offers its song.
    void titleLessStationLeft(const QString &artist, const QString &title, const QString &url);
    void radioIdle();
    // Something went wrong that the member should hear of (a station that
    // cannot be opened or drops, a recording that cannot be written).
    void failure(const QString &text);

private:
    void TitleLessLast(TQSRadioList &stations) const;

    QString m_lastFiledReason;
    QSet<QString> m_titleLess; // stations that announced no title in time
    void Download(const QString &url);
    void ConnectSession();

    std::unique_ptr<IServiceLink> m_link;
    std::unique_ptr<RecordingSession> m_session;
    std::unique_ptr<RecordingFiler> m_filer;
    std::unique_ptr<QLockFile> m_musicFolderClaim;
    QString m_wishListSource;
    quint64 m_requestGeneration = 0;
};

} // namespace wc
