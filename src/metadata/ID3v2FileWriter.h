#pragma once

#include "metadata/ID3v2TagBody.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace wc {

// Puts a new version 2.3 tag at the start of a song file. A tag that fits the
// room of the old one, where that room is not oversized, is written over it
// in place; otherwise the file is rebuilt with the tag padded up to 4 KiB in a
// temporary file beside the song, which then takes the song's place by a
// rename, so a failure leaves the song as it was. A read-only song the user
// owns is made writable first. Blocks for the whole file; one writer per file
// at a time.
class ID3v2FileWriter {
public:
    explicit ID3v2FileWriter(const QString &fileName);

    // `frames` are whole 2.3 frames; `oldTagSize` is the size of the tag the
    // file starts with, 0 without one. False when the tag is too large for
    // the format, the frames cannot be read or the file cannot be written.
    bool Write(const id3v2::TagBody &frames, qint64 oldTagSize) const;

    // Makes the next file rebuilds fail once this many bytes of the new file
    // have been written; a negative value switches the failure off.
    static void SetWriteFailureForTesting(qint64 afterBytes);

private:
    bool Overwrite(const QByteArray &tag) const;
    bool Rebuild(const QByteArray &header, const id3v2::TagBody &frames, qint64 padding, qint64 audioFrom) const;

    QString m_fileName;
};

} // namespace wc
