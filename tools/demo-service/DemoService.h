#pragma once

#include "DemoServiceConfig.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace wc::demo {

// A stand-in for the Wavecatchery.FM service on 127.0.0.1, for the demo and
// the tests: sign-in, radio list, wish list panel, the web pages the program
// shows, and internet radio stations that play the wished songs (MP3 made
// with the `lame` program from melodies of its own).
//
// Addresses, with B = BaseUrl():
//   B/client/CatcheryStart.aspx?P1=<name>&P2=<digest>   sign-in, sets WCSESSION
//   B/client/radiolist.asx                               stations of the open wishes (ASX)
//   B/client/CatcheryWishlistClient.aspx?P1=<0|1>        the wish list panel
//   B/client/wish/add?artist=&title=, B/client/wish/remove?id=
//   B/com/wcf/_public/client/{topbanner,signin,signinTop,signinfailure,login}.cfm,
//   B/com/wcf/_public/misc/miscFAQ.cfm                   web pages
//   B/station/<wish id>/stream.mp3                       a station about to play the wish
// A wish counts as delivered once a station connection has sent its song to
// the end; it then leaves the radio list and the open rows of the panel.
//
// The server runs on a thread of its own, so a client that blocks its own
// thread is still served. Threads: every method may be called from any
// thread; Start and Stop not concurrently with each other.
class DemoService {
public:
    explicit DemoService(const DemoServiceConfig &config = {});
    ~DemoService(); // Stop()
    DemoService(const DemoService &) = delete;
    DemoService &operator=(const DemoService &) = delete;

    // Listens on 127.0.0.1 and starts encoding the first songs in the
    // background; returns at once after that. False with ErrorString when
    // the encoder program is missing or the port cannot be had. Idempotent.
    bool Start();
    // Closes every connection and joins the server and encoder threads.
    // The wish list and sessions survive a restart.
    void Stop();
    bool IsRunning() const;

    quint16 Port() const;        // 0 while stopped
    QString BaseUrl() const;     // "http://127.0.0.1:<port>"
    QString ServiceUrl() const;  // BaseUrl() + "/client/"
    QString ErrorString() const; // why Start failed, or the last encoding failure

    DemoServiceConfig Config() const;
    // Take effect for requests that arrive afterwards (a station connection
    // keeps the timings it started with). The port applies at the next Start.
    void SetConfig(const DemoServiceConfig &config); // the wish list is kept
    void SetCredentials(const QString &memberName, const QString &password);
    void SetTimings(double leadSeconds, double songSeconds, double fillerSeconds);
    void SetResponseDelayMs(int delayMs);
    void SetRadioListMode(RadioListMode mode);
    void SetStationDropAfterSeconds(double seconds);
    void SetRefuseAll(bool refuse);

    // The wish list; entries as "<artist> - <title>".
    int AddWish(const QString &artist, const QString &title); // its id; 0 if blank
    bool RemoveWish(int id);
    QStringList OpenWishes() const;
    QStringList DeliveredWishes() const;

    // Requests whose path (percent-decoded, without query) starts with the
    // prefix; "" counts all. Refused connections are not requests.
    int RequestCount(const QString &pathPrefix = {}) const;
    // Request line and header lines of the last request, CRLF separated.
    QByteArray LastRequestHead() const;

    // The P2 value of a sign-in: MD5 of the password's Windows-1252 bytes,
    // 32 lowercase hex digits.
    static QString PasswordDigest(const QString &password);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace wc::demo
