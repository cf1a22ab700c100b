// A portable player's list file (DeVoL.dpl) is written by this program, by
// other installations and by whatever else touched the player. Reading it
// never fails; what it reads is no more than the file holds; and a list file
// written from what was read reads back as the same, in both code pages it
// may be written in.
#include "export/DeviceInfoFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using wc::DeviceInfoFile;

QString ListName(const DeviceInfoFile::Playlist &list)
{
    return list.name.isEmpty() ? QString(DeviceInfoFile::RootListName) : list.name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const DeviceInfoFile::Info info = DeviceInfoFile::Parse(input, QStringLiteral("Player"));

    // Every song and every list stands on a line of its own.
    const qsizetype lines = input.count('\n') + 1;
    qsizetype songs = 0;
    for (const DeviceInfoFile::Playlist &list : info.playlists) {
        if (list.songs.isEmpty())
            std::abort();
        for (const QString &song : list.songs) {
            if (song.isEmpty() || song != song.trimmed())
                std::abort();
        }
        songs += list.songs.size();
    }
    if (info.playlists.size() > lines || songs > lines)
        std::abort();

    const QDateTime moment(QDate(2009, 4, 7), QTime(21, 45, 12));
    const QByteArray written = DeviceInfoFile::Compose(info, moment);
    const DeviceInfoFile::Info again = DeviceInfoFile::Parse(written, QStringLiteral("Other"));
    if (again.name != info.name || again.lastSync != DeviceInfoFile::FormatLastSync(moment)
        || again.createPaths != info.createPaths || again.numbers != info.numbers
        || again.playlists.size() != info.playlists.size())
        std::abort();
    for (qsizetype i = 0; i < info.playlists.size(); ++i) {
        if (ListName(again.playlists.at(i)) != ListName(info.playlists.at(i))
            || again.playlists.at(i).songs != info.playlists.at(i).songs)
            std::abort();
    }
    if (DeviceInfoFile::Compose(again, moment) != written || !written.endsWith("\r\n"))
        std::abort();
    return 0;
}
