#pragma once

#include "DemoServiceConfig.h"
#include "DemoState.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The bodies the demo service answers with. Pure functions of their
// arguments (Garbage aside), any thread. HTML is UTF-8 and small: the wish
// list and banner are shown in narrow panels of the program.
namespace wc::demo::pages {

enum class Language { German = 0, English = 1 };
// "0" is German; anything else (missing, "%d") English.
Language ParseLanguage(const QString &value);

// Sign-in answers of CatcheryStart.aspx.
QByteArray SignedIn(const QString &memberName);
QByteArray NotAuthenticated(const QString &why); // "not authenticated\r\n<why>\r\n"

// The radio list: each wish's station, `base` = "http://127.0.0.1:<port>".
// Starts with `<ASX VERSION="3.0">` at the very first byte. Always well-formed
// XML: characters XML does not allow (control characters but tab, LF and CR)
// are left out of the texts.
QByteArray RadioList(const QString &base, const QList<DemoWish> &open, RadioListMode mode);
// Random bytes and text that are neither a radio list nor a sign-in answer.
QByteArray Garbage();

// The wish list panel: open wishes as rows "GridViewWishlist_row<N>" (that
// text appears only while a wish is open), recorded ones apart, and a form
// to add one. Not signed in: a request to sign in.
QByteArray WishList(const QList<DemoWish> &wishes, Language language, bool signedIn);

QByteArray TopBanner(const QString &user, Language language);
QByteArray SignInInfo(const QString &memberName, const QString &password, Language language);
QByteArray SignInTop(Language language);
QByteArray SignInFailure(Language language); // with a link to "#close"
QByteArray MemberPage(const QString &topic, const QString &user, Language language);
QByteArray Faq(Language language);
QByteArray NotFound(const QString &path);

} // namespace wc::demo::pages
