/*
 * Builds every body the demo service sends: small UTF-8 HTML pages in German or English, the ASX
 * radio list, plain-text replies and a block of random bytes. T picks the text for the language,
 * Esc escapes text for HTML, and Xml first drops characters XML cannot hold and then escapes. Page
 * wraps a heading and body in one shared document and style sheet. The sign-in reply, the top
 * banner and the plain-text replies build their own markup and do not use Page.
 */
#include "DemoPages.h"

#include <QRandomGenerator>

namespace wc::demo::pages {

namespace {

// Both literals are read as UTF-8 because the German texts hold umlauts; every language other than
// German gets the English text.
QString T(Language language, const char *german, const char *english)
{
    return QString::fromUtf8(language == Language::German ? german : english);
}

QString Esc(const QString &text) { return text.toHtmlEscaped(); }

// Only what XML 1.0 allows as a character: a wish may hold control
// characters (a query value is taken as it comes), and a single one would
// make the whole radio list unreadable. They cannot be escaped either
// ("&#1;" is no more allowed than the character), so they are dropped, as
// are lone surrogates and U+FFFE/U+FFFF.
QString XmlCharacters(const QString &text)
{
    // A surrogate pair is copied whole as two UTF-16 units. A high surrogate without a low one
    // after it fails the range test below and is dropped. For example "A", U+0001, "B" becomes
    // "AB".
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
            continue;
        }
        const bool allowed = c == u'\t' || c == u'\n' || c == u'\r'
            || (c >= 0x20 && !QChar::isSurrogate(c) && c != 0xFFFE && c != 0xFFFF);
        if (allowed)
            out += text[i];
    }
    return out;
}

// Escapes for XML text and attributes alike.
QString Xml(const QString &text)
{
    // The control characters are removed before escaping, so no entity is ever built for them. For
    // example "Rock 'n' Roll & <b>" becomes "Rock &apos;n&apos; Roll &amp; &lt;b&gt;".
    QString out = XmlCharacters(text).toHtmlEscaped(); // & < > "
    return out.replace(u'\'', QStringLiteral("&apos;"));
}

constexpr const char *kStyle = "body{font:13px/1.4 sans-serif;margin:8px;color:#1d2a33;background:#fff}"
                               "h1{font-size:16px;margin:0 0 6px;color:#0b5c8a}"
                               "h2{font-size:13px;margin:12px 0 4px;color:#4a5a66}"
                               "table{width:100%;border-collapse:collapse}"
                               "td{padding:3px 4px;border-bottom:1px solid #dde6ec;vertical-align:top}"
                               "td.artist{font-weight:bold}"
                               "td.remove{width:1em;text-align:right}"
                               "td.remove a{color:#b3261e;text-decoration:none}"
                               "table.recorded td{color:#6b7b86}"
                               "p.note{color:#4a5a66}"
                               "form{margin-top:10px}"
                               "input[type=text]{width:100%;box-sizing:border-box;margin:2px 0;padding:2px}"
                               "a{color:#0b5c8a}";

QByteArray Page(Language language, const QString &title, const QString &body)
{
    // The body goes in without escaping, so each caller must escape its own texts. All four values
    // are filled in one multi-argument arg() pass, so a "%1" inside the title or body is left as
    // it is and not filled in a second time.
    return (QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"%1\"><head><meta charset=\"utf-8\">"
                           "<title>%2</title><style>%3</style></head>\r\n<body>\r\n%4\r\n</body></html>\r\n")
                .arg(language == Language::German ? QStringLiteral("de") : QStringLiteral("en"), Esc(title),
                    QString::fromLatin1(kStyle), body))
        .toUtf8();
}

} // namespace

// Surrounding white space is trimmed, so " 0 " also means German. An empty value or one such as
// "1" gives English.
Language ParseLanguage(const QString &value) { return value.trimmed() == u"0" ? Language::German : Language::English; }

QByteArray SignedIn(const QString &memberName)
{
    // This reply has no lang attribute and does not use the shared style, and its "Name : " line
    // keeps this exact spacing. Only the member name is escaped.
    return QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>Wavecatchery.FM</title>"
                          "</head>\r\n<body>\r\n<p>Welcome back</p>\r\n<p>Name : %1</p>\r\n</body></html>\r\n")
        .arg(Esc(memberName))
        .toUtf8();
}

// The reason is sent as given, with no escaping, because the reply is plain text.
QByteArray NotAuthenticated(const QString &why) { return "not authenticated\r\n" + why.toUtf8() + "\r\n"; }

QByteArray RadioList(const QString &base, const QList<DemoWish> &open, RadioListMode mode)
{
    // With no open wishes the result is only the opening and closing ASX tags, which is still a
    // well-formed list.
    QString out = QStringLiteral("<ASX VERSION=\"3.0\">\r\n");
    for (qsizetype i = 0; i < open.size(); ++i) {
        const DemoWish &wish = open[i];
        // Only the entry at index 1, the second one, loses its AUTHOR element. With fewer than two
        // open wishes, BrokenEntry gives the same list as Normal.
        const bool withAuthor = !(mode == RadioListMode::BrokenEntry && i == 1);
        out += QStringLiteral("<ENTRY><REF HREF=\"%1/station/%2/stream.mp3\"/>")
                   .arg(Xml(base), QString::number(wish.id));
        if (withAuthor)
            out += QStringLiteral("<AUTHOR>%1</AUTHOR>").arg(Xml(wish.song.artist));
        out += QStringLiteral("<TITLE>%1</TITLE></ENTRY>\r\n").arg(Xml(wish.song.title));
    }
    out += QStringLiteral("</ASX>");
    return out.toUtf8();
}

QByteArray Garbage()
{
    // No '<' anywhere, so nothing in it can pass for markup.
    static constexpr char kWords[][8] = {"zq", "Xv0", "#!", "~~", "lorem", "%%", "0x7f", "ra.io"};
    auto *rnd = QRandomGenerator::global();
    // The fixed first bytes mean the body can never begin with the radio list's opening tag.
    QByteArray out = "\x1b\x7fWC?";
    while (out.size() < 512) {
        // About one step in three appends one of the words, and the other steps append one random
        // byte.
        if (rnd->bounded(3) == 0) {
            out += kWords[rnd->bounded(int(std::size(kWords)))];
        } else {
            char c = char(rnd->bounded(256));
            // A random '<' becomes '>', which keeps the output free of '<' as the comment above
            // promises.
            out += c == '<' ? '>' : c;
        }
    }
    // The loop stops once 512 bytes are reached, and the last word can push it past that. The
    // longest word has five bytes, so the result is 512 to 516 bytes long.
    return out;
}

QByteArray WishList(const QList<DemoWish> &wishes, Language language, bool signedIn)
{
    const QString title = T(language, "Meine Wunschliste", "My wish list");
    if (!signedIn) {
        return Page(language, title,
            QStringLiteral("<h1>%1</h1>\r\n<p class=\"note\">%2</p>")
                .arg(Esc(title),
                    T(language, "Bitte melde dich an, um deine Wunschliste zu sehen.",
                        "Please sign in to see your wish list.")));
    }
    // German is 0 and English is 1. This number is passed on as the "l" parameter of the remove
    // link and of the add form, so the next page is shown in the same language.
    const int lang = int(language);
    QString open;
    QString recorded;
    // The row counter only advances for open wishes, so their row numbers have no gaps. For
    // example open, delivered, open gives row0 and row1.
    int row = 0;
    for (const DemoWish &wish : wishes) {
        if (wish.delivered) {
            recorded += QStringLiteral("<tr><td class=\"artist\">%1</td><td>%2</td></tr>\r\n")
                            .arg(Esc(wish.song.artist), Esc(wish.song.title));
        } else {
            // The '&' between the query parameters is written as "&amp;" because it appears inside
            // an HTML attribute. All six values are filled in one pass.
            open += QStringLiteral("<tr id=\"GridViewWishlist_row%1\"><td class=\"artist\">%2</td><td>%3</td>"
                                   "<td class=\"remove\"><a href=\"/client/wish/remove?id=%4&amp;l=%5\" "
                                   "title=\"%6\">&#x2715;</a></td></tr>\r\n")
                        .arg(QString::number(row++), Esc(wish.song.artist), Esc(wish.song.title),
                            QString::number(wish.id), QString::number(lang), T(language, "Entfernen", "Remove"));
        }
    }
    QString body = QStringLiteral("<h1>%1</h1>\r\n").arg(Esc(title));
    // The "empty" note depends only on open wishes. A list where every wish is recorded still
    // shows the note, with the recorded table after it.
    if (open.isEmpty()) {
        body += QStringLiteral("<p class=\"note\">%1</p>\r\n")
                    .arg(T(language, "Deine Wunschliste ist leer.", "Your wish list is empty."));
    } else {
        body += QStringLiteral("<table id=\"GridViewWishlist\">\r\n%1</table>\r\n").arg(open);
    }
    if (!recorded.isEmpty()) {
        body += QStringLiteral("<h2>%1</h2>\r\n<table class=\"recorded\">\r\n%2</table>\r\n")
                    .arg(T(language, "Aufgenommen", "Recorded"), recorded);
    }
    body += QStringLiteral("<form action=\"/client/wish/add\" method=\"get\">"
                           "<input type=\"hidden\" name=\"l\" value=\"%1\">"
                           "<input type=\"text\" name=\"artist\" placeholder=\"%2\">"
                           "<input type=\"text\" name=\"title\" placeholder=\"%3\">"
                           "<button type=\"submit\">%4</button></form>")
                .arg(QString::number(lang), T(language, "Interpret", "Artist"), T(language, "Titel", "Title"),
                    T(language, "Wunsch hinzufügen", "Add wish"));
    return Page(language, title, body);
}

QByteArray TopBanner(const QString &user, Language language)
{
    // With no user the banner shows a tagline; otherwise it shows the escaped user name.
    const QString who = user.isEmpty()
        ? T(language, "Musik aufnehmen, die du dir wünschst", "Records the music you wish for")
        : T(language, "angemeldet als ", "signed in as ") + Esc(user);
    // The fixed 90px height and the hidden overflow keep the banner inside a frame of that height.
    const QString style
        = QStringLiteral("html,body{margin:0;height:90px;overflow:hidden}"
                         "body{font:14px sans-serif;color:#fff;background:linear-gradient(90deg,#0b5c8a,#1f8fb8)}"
                         "div{height:90px;display:flex;align-items:center;padding:0 18px;box-sizing:border-box}"
                         "b{font-size:22px;margin-right:14px}");
    // Only the user's name has been escaped. The fixed texts come straight from T.
    return QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>Wavecatchery.FM</title>"
                          "<style>%1</style></head>\r\n<body><div><b>Wavecatchery.FM</b>"
                          "<span>%2 &mdash; %3</span></div></body></html>\r\n")
        .arg(style, T(language, "Demo-Dienst", "demo service"), who)
        .toUtf8();
}

QByteArray SignInInfo(const QString &memberName, const QString &password, Language language)
{
    // The demo member name and password are shown in the page, both escaped.
    return Page(language, T(language, "Anmelden", "Sign in"),
        QStringLiteral("<h1>%1</h1>\r\n<p>%2</p>\r\n<p><b>%3 %4 / %5</b></p>")
            .arg(T(language, "Willkommen beim Demo-Dienst", "Welcome to the demo service"),
                T(language, "Dieser Dienst läuft nur auf deinem Rechner. Er kennt ein Mitglied:",
                    "This service runs on your computer only. It knows one member:"),
                T(language, "Demo-Mitglied:", "Demo member:"), Esc(memberName), Esc(password)));
}

QByteArray SignInTop(Language language)
{
    return Page(language, QStringLiteral("Wavecatchery.FM"),
        QStringLiteral("<h1>Wavecatchery.FM</h1>\r\n<p class=\"note\">%1</p>")
            .arg(T(language, "Melde dich mit deinem Mitgliedsnamen und Passwort an.",
                "Sign in with your member name and password.")));
}

QByteArray SignInFailure(Language language)
{
    return Page(language, T(language, "Anmeldung fehlgeschlagen", "Sign-in failed"),
        QStringLiteral("<h1>%1</h1>\r\n<p>%2</p>\r\n<p><a href=\"#close\">%3</a></p>")
            .arg(T(language, "Anmeldung fehlgeschlagen", "Sign-in failed"),
                T(language, "Mitgliedsname oder Passwort stimmen nicht.", "The member name or password is not right."),
                T(language, "Noch einmal versuchen", "Try again")));
}

QByteArray MemberPage(const QString &topic, const QString &user, Language language)
{
    struct Heading {
        const char *topic;
        const char *german;
        const char *english;
    };
    static constexpr Heading kHeadings[] = {
        {"uhome", "Mein Wavecatchery", "My Wavecatchery"},
        {"search", "Suche", "Search"},
        {"wish", "Wunschliste", "Wish list"},
        {"addsong", "Song wünschen", "Wish for a song"},
        {"account", "Mein Konto", "My account"},
        {"recommend", "Weiterempfehlen", "Recommend us"},
        {"support", "Hilfe", "Support"},
        {"pwd", "Passwort ändern", "Change password"},
        {"chart", "Charts", "Charts"},
        {"albumTop", "Top-Alben", "Top albums"},
    };
    // An unknown topic keeps this general heading.
    QString heading = T(language, "Mitgliederbereich", "Member area");
    // Topics are matched exactly and case-sensitively. The loop does not stop at a match, but each
    // topic appears once in the table, so at most one heading replaces the default.
    for (const Heading &h : kHeadings) {
        if (topic == QLatin1String(h.topic))
            heading = T(language, h.german, h.english);
    }
    return Page(language, heading,
        QStringLiteral("<h1>%1</h1>\r\n<p class=\"note\">%2 %3</p>\r\n<p>%4</p>")
            .arg(Esc(heading), T(language, "Mitglied:", "Member:"), Esc(user),
                T(language, "Auf dem Demo-Dienst gibt es hier nichts weiter zu sehen.",
                    "On the demo service there is nothing more to see here.")));
}

QByteArray Faq(Language language)
{
    // The FAQ text is fixed markup, so it goes to Page as it stands.
    return Page(language, T(language, "Häufige Fragen", "Frequently asked questions"),
        T(language,
            "<h1>Häufige Fragen</h1>\r\n"
            "<h2>Was macht Wavecatchery.FM?</h2><p>Es nimmt Songs deiner Wunschliste auf, "
            "wenn ein Internetradio sie spielt.</p>\r\n"
            "<h2>Woher kommen die Songs im Demo-Dienst?</h2><p>Kleine Melodien, die der Dienst selbst "
            "erzeugt.</p>",
            "<h1>Frequently asked questions</h1>\r\n"
            "<h2>What does Wavecatchery.FM do?</h2><p>It records the songs on your wish list "
            "when an internet radio station plays them.</p>\r\n"
            "<h2>Where do the demo service's songs come from?</h2><p>Little melodies the service "
            "makes up itself.</p>"));
}

// The path is sent back as plain text and is not escaped.
QByteArray NotFound(const QString &path) { return ("not found: " + path + "\r\n").toUtf8(); }

} // namespace wc::demo::pages
