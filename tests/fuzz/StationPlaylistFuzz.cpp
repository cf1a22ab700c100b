// A station address may name a playlist (ASX, SMIL, PLS, M3U) that comes
// from the station's server, which we do not control. Whatever it holds,
// reading it must not fail, and the base address only decides how relative
// entries are completed, never which entries there are.
#include "recorder/StationResolver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QUrl base(QStringLiteral("http://radio.example:8000/lists/station.pls?id=7"));

    const QStringList entries = wc::TStationResolver::ParsePlaylist(document, base);
    const QStringList plain = wc::TStationResolver::ParsePlaylist(document, QUrl());
    if (entries.size() != plain.size())
        std::abort();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].isEmpty() || plain[i].isEmpty())
            std::abort();
        if (!QUrl(plain[i]).isRelative() && entries[i] != plain[i])
            std::abort();
        const QString address = wc::TStationResolver::EngineAddress(entries[i]);
        const bool mms = entries[i].startsWith(QLatin1String("mms://"), Qt::CaseInsensitive);
        if (mms && !address.startsWith(QLatin1String("mmsh://")))
            std::abort();
    }
    return 0;
}
