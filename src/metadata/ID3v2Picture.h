#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace wc {

// A picture attached to a song's ID3v2 tag (APIC frames; PIC in version 2.2),
// as stored: the image file's bytes and what kind of image they are.
struct ID3v2Picture {
    // Larger pictures are not read: no song needs one that big, and a broken
    // tag must not make the reader take the memory.
    static constexpr qint64 MaxBytes = 16 * 1024 * 1024;
    static constexpr int FrontCover = 3;

    QByteArray Data;
    QString MimeType; // "image/jpeg", "image/png", ...; empty when unknown
    int PictureType = -1;

    bool IsNull() const { return Data.isEmpty(); }
};

// The song's front cover (picture type 3), else the first picture of the
// tag; a null picture when the file holds none or cannot be read. Only the
// chosen picture is read whole. Blocks for the reads; any thread, one reader
// per device.
ID3v2Picture ReadFrontCover(const QString &fileName);
ID3v2Picture ReadFrontCover(QIODevice &device);

} // namespace wc
