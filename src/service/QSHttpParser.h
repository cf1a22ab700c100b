#pragma once

#include "service/HyperParse.h"
#include "service/QSHttp.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace wc {

// The page parser the download-finder scripts work with (the operation names
// are the ones the scripts see): fetches a page once, keeps it tokenized,
// and picks links, attribute values and text runs out of it, filtered by an
// include list (a value must contain every text of it) and an exclude list
// (a value containing any text of it is dropped); matching is case-sensitive.
// The lists persist between calls until cleared.
//
// All Get…inList operations with the address of the last page work on that
// page without fetching it again; another address fetches (blocking, see
// TQSHttp) and replaces it. Each clears its list first and returns whether
// the page is there; when it is not, the list stays empty and OnError runs
// with code 1 and "no connect". Lives on the user-interface thread.
class TQSHttpParser : public TQSHttp {
    Q_OBJECT
public:
    explicit TQSHttpParser(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~TQSHttpParser() override;

    // Add a text when it is not in the list yet (an empty text is never
    // added: it would filter nothing or everything); true when added.
    bool AddToExclude(const QString &text);
    bool AddToInclude(const QString &text);
    void DelFromExclude(const QString &text);
    void DelFromInclude(const QString &text);
    void ClearExclude();
    void ClearInclude();
    void ClearLists();
    const QStringList &ExcludeList() const { return m_exclude; }
    const QStringList &IncludeList() const { return m_include; }

    // Makes the page of url the parsed page: an empty url fails; the address
    // of the last page succeeds when HttpList holds lines, without fetching;
    // another address is fetched. On failure LastURL() is empty and OnError
    // runs.
    virtual bool InitParser(const QString &url);
    // Forgets the page (Parsed false, LastURL empty) and clears both lists.
    void ResetParser();
    // Tokenizes the current HttpList.
    void DoParseHttpList();

    // The value of each element's first parameter named filter (any letter
    // case), in page order, when it is not empty and passes the lists;
    // duplicates stay.
    bool GetVALUESinList(const QString &url, QStringList &list, const QString &filter);
    // The HREF values as GetVALUESinList collects them; with sameHosts false
    // only the first link of each host (letter case ignored, see HostOfLink).
    virtual bool GetAllHREFinList(const QString &url, QStringList &list, bool sameHosts);
    // As GetAllHREFinList with "http" included for the call: absolute links.
    bool GetFullHREFinList(const QString &url, QStringList &list, bool sameHosts);
    // As GetFullHREFinList, each link replaced by its host.
    bool GetHostsHREFinList(const QString &url, QStringList &list, bool sameHosts);
    // As GetAllHREFinList (all hosts) with "http" excluded for the call:
    // relative links.
    bool GetInternHREFinList(const QString &url, QStringList &list);
    // The texts (unchanged) of the non-blank text elements after the first
    // one beginning with startText (leading blanks ignored; from the first
    // one when startText is empty), up to the next one beginning with
    // endText (when given). Neither marker is taken.
    bool GetTEXTinList(const QString &url, QStringList &list, const QString &startText, const QString &endText);
    // A readable dump of the elements (only tags named filter, any letter
    // case, when it is not empty), numbered by their place in the page:
    //   Tag  (  n) : "NAME"          or  Tag  (  n) : "-- is not a Tag --"
    //   Text (  n) : "text"
    //   then per parameter: ->, Param (k) : "raw", Name  : "name", Value : "value"
    //   --
    bool GetTAGSinList(const QString &url, QStringList &list, const QString &filter);

    // Blanks become '+'; unless onlySpaces, the German umlauts and ß also
    // become their UTF-8 percent forms (ß → %C3%9F). Everything else stays.
    static QString ChangeIntoHex(const QString &text, bool onlySpaces);

    // The host part of a link: after the first "//" up to the next '/' (or
    // the end); a link without "//" gives its text from the second character
    // up to the next '/'.
    static QString HostOfLink(const QString &link);

    bool Parsed() const { return m_parsed; }
    QString LastURL() const { return m_lastUrl; }
    const THyperParse &Tokenizer() const { return m_tokenizer; }

    // Called when InitParser fails (code 1, "no connect").
    std::function<void(int code, const QString &text)> OnError;

private:
    bool passesLists(const QString &value) const;
    void collectValues(QStringList &list, const QString &filter) const;

    THyperParse m_tokenizer;
    QStringList m_exclude;
    QStringList m_include;
    bool m_parsed = false;
    QString m_lastUrl;
};

} // namespace wc
