/*
 * Builds the stations of a radio list and reads the selected one's fields. Add relies on Append to
 * select the new station, so CurrentIndex then gives the last index.
 */
#include "library/QSRadioList.h"

namespace wc {

int TQSRadioList::Add(const QString &title, const QString &author, const QString &url)
{
    auto *station = new TRadioListType;
    station->Title = title;
    station->Author = author;
    station->URL = url;
    Append(station);
    return CurrentIndex();
}

QString TQSRadioList::StationTitle() const { return Current() ? Current()->Title : QString(); }
QString TQSRadioList::StationAuthor() const { return Current() ? Current()->Author : QString(); }
QString TQSRadioList::StationURL() const { return Current() ? Current()->URL : QString(); }

} // namespace wc
