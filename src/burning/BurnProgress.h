#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

namespace wc {

// How a burn reports to whoever shows it (the progress window, the command
// line's stderr) and learns that the member cancelled. Every member may be
// left empty. All are called on the controller's thread (the user-interface
// thread), from its waiting loop.
struct BurnProgress {
    // A message key of the language tables (MSG_AddFiles, MSG_DecodeFile,
    // ...) and its arguments, for the front end to put into the member's
    // language.
    std::function<void(const QString &key, const QVariantList &arguments)> OnText;
    // Percent of the disc being burnt (or of the songs being collected).
    std::function<void(int percent)> OnGauge;
    // Polled between songs and while a burn runs; true stops at once (a
    // running burn is aborted).
    std::function<bool()> Cancelled;
    // A failure to show: the component's error code and text (see
    // BurnController::ErrorMessage).
    std::function<void(int code, const QString &text)> OnError;
    // Before the second and every later disc, number counting from 1;
    // false ends the burn. Empty: the next disc is burnt at once.
    std::function<bool(int disc)> NextDisc;

    void Text(const QString &key, const QVariantList &arguments = {}) const
    {
        if (OnText)
            OnText(key, arguments);
    }
    void Gauge(int percent) const
    {
        if (OnGauge)
            OnGauge(percent);
    }
    bool IsCancelled() const { return Cancelled && Cancelled(); }
    void Error(int code, const QString &text) const
    {
        if (OnError)
            OnError(code, text);
    }
};

} // namespace wc
