#pragma once

#include "library/Records.h"

#include <QString>

namespace wc {

// One station of a radio list: the wished song and where it plays.
struct TRadioListType : TRecord {
    QString Title;
    QString Author;
    QString URL;
};

// The stations to try, in the order the service named them. The service's
// answer fills it; the recording session tunes in to its stations.
class TQSRadioList : public TRecordList<TRadioListType> {
public:
    // Appends a station and selects it; returns its index.
    int Add(const QString &title, const QString &author, const QString &url);
    // Fields of the selected station, empty when none is selected.
    QString StationTitle() const;
    QString StationAuthor() const;
    QString StationURL() const;
};

} // namespace wc
