#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wc {

class TQSRadioList;

// What the service's answers say, and the radio list they carry.
namespace ServiceExchange {

enum class Answer {
    Empty,            // nothing (or not valid UTF-8): ignored
    RadioList,        // the first line begins with <ASX VERSION="3.0">
    SignedIn,         // the text holds "Name : "
    NotAuthenticated, // the first line begins with "not authenticated"
    Other             // anything else: ignored
};

// The answer's bytes as text lines; empty when they are not valid UTF-8.
QStringList AnswerLines(const QByteArray &bytes);
Answer Classify(const QStringList &lines);

// Reads the radio list into the station list (cleared first): one station
// per ENTRY, in document order, starting at the root's first ENTRY and
// following its next siblings. A parse failure or an entry without REF HREF,
// AUTHOR or TITLE ends the walk; the stations read before it stay. Returns
// the number of stations.
int LoadStationList(const QStringList &lines, TQSRadioList &stations);

// The wish list page holds no wish (no "GridViewWishlist_" in its source);
// an empty source (not readable, still loading) counts as empty.
bool WishListEmpty(const QString &pageSource);

} // namespace ServiceExchange

} // namespace wc
