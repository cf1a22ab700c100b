#include "export/FatFileName.h"

#include "metadata/Normalise.h"

namespace wc {

namespace {

// Characters beyond the Basic Multilingual Plane take two UTF-16 units,
// which the firmware of many players (UCS-2 only) and mtools cut apart.
QString WithinBmp(const QString &name)
{
    QString bmp;
    bmp.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i).isSurrogate()) {
            bmp += QLatin1Char('_');
            if (name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
                ++i;
        } else {
            bmp += name.at(i);
        }
    }
    return bmp;
}

} // namespace

QString FatSafeName(const QString &name, const QString &keep)
{
    const int room = FatNameMaxBytes - int(keep.toUtf8().size());
    // The cut may end the name in a blank or a dot, which FAT would drop
    // again, so the cut text is made safe once more.
    const QString cut = CutFileStem(SafeFileNamePart(WithinBmp(name)), FatNameMaxBytes, room < 1 ? 1 : room);
    return SafeFileNamePart(cut) + keep;
}

QString FatSongFileName(const QString &artist, const QString &title, const QString &ext)
{
    return FatSafeName(artist + QLatin1String(" - ") + title, ext);
}

} // namespace wc
