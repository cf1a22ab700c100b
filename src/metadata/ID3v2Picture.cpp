/*
 * Picks the picture to show for a song from its ID3v2 tag and returns its image bytes.
 * ReadFrontCover opens one frame area and walks the picture frames over it twice. The first walk
 * reads a short prefix of each frame to learn its picture type; the second reads only the chosen
 * frame whole. The two walks match frames by their position among the picture frames. ParseHead
 * parses a frame's head in both walks, and SniffedType stands in for a missing MIME type.
 */
#include "metadata/ID3v2Picture.h"

#include "metadata/ID3v2Bytes.h"
#include "metadata/ID3v2Frames.h"
#include "platform/RegularFile.h"

#include <QFile>

namespace wc {

using namespace id3v2;

namespace {

// Enough of a picture frame to know its type: encoding, MIME type, type byte.
constexpr qint64 kPicturePrefix = 128;

// 2.2 uses three-letter frame ids, so the picture frame is PIC there and APIC in 2.3 and 2.4.
bool IsPictureFrame(const QByteArray &id, quint8 version) { return version == 2 ? id == "PIC" : id == "APIC"; }

struct PictureHead {
    QString mimeType;
    int type = -1;
    qsizetype dataFrom = -1; // -1 until the description has been passed
};

// Encoding byte, MIME type (2.2: a three-letter image format), type byte,
// then the description, terminated as its encoding terminates texts.
PictureHead ParseHead(const QByteArray &body, quint8 version)
{
    PictureHead head;
    if (body.size() < 2)
        return head;
    const quint8 encoding = Byte(body, 0);
    // Only encodings 0 to 3 are known; any other byte leaves the head unparsed, so type stays -1
    // and the frame is skipped.
    if (encoding > 3)
        return head;
    qsizetype pos = 1;
    if (version == 2) {
        // The encoding byte, three format letters and the type byte make five.
        if (body.size() < 5)
            return head;
        const QByteArray format = body.mid(1, 3).toUpper();
        head.mimeType = format == "JPG" ? QStringLiteral("image/jpeg")
            : format == "PNG"           ? QStringLiteral("image/png")
                                        : QString::fromLatin1(format);
        pos = 4;
    } else {
        const qsizetype end = body.indexOf('\0', pos);
        if (end < 0)
            return head;
        head.mimeType = QString::fromLatin1(body.mid(pos, end - pos)).trimmed().toLower();
        pos = end + 1;
    }
    if (pos >= body.size())
        return head;
    head.type = Byte(body, pos++);
    const bool wide = encoding == 1 || encoding == 2;
    // Example for 2.3 with encoding 0: the body "\0image/png\0\3\0..." gives the MIME type from
    // bytes 1 to 9 and the type 3 at byte 11. As the description is empty, dataFrom is 13. In
    // UTF-16 the scan steps by two from the byte after the type, so only zero pairs on unit
    // boundaries end the description.
    while (pos < body.size()) {
        if (!wide && body[pos] == '\0') {
            head.dataFrom = pos + 1;
            break;
        }
        if (wide && pos + 1 < body.size() && body[pos] == '\0' && body[pos + 1] == '\0') {
            head.dataFrom = pos + 2;
            break;
        }
        pos += wide ? 2 : 1;
    }
    return head;
}

// Writers that leave the MIME type out still store a JPEG or a PNG.
QString SniffedType(const QByteArray &data)
{
    if (data.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (data.startsWith("\x89PNG"))
        return QStringLiteral("image/png");
    return QString();
}

} // namespace

ID3v2Picture ReadFrontCover(const QString &fileName)
{
    QFile file(fileName);
    if (!OpenRegularFile(file, QIODevice::ReadOnly))
        return {};
    return ReadFrontCover(file);
}

ID3v2Picture ReadFrontCover(QIODevice &device)
{
    const ReadScope scope(device);
    if (!scope.Ok())
        return {};

    TagHeader header;
    if (!ReadHeader(device, header) || !header.present || !IsReadableVersion(header.version))
        return {};
    const auto area = OpenFrameArea(device, header);
    if (!area)
        return {};
    const quint8 version = header.version;

    // First the heads of every picture, to choose one; then only that one
    // whole.
    int firstFront = -1;
    int firstAny = -1;
    int count = 0;
    WalkFrames(
        *area, header, kPicturePrefix, [version](const QByteArray &id) { return IsPictureFrame(id, version); },
        [&](RawFrame &&frame) {
            const int index = count++;
            // The index is taken before any skip, so it still counts every picture frame and
            // matches the counter of the second walk.
            if (!frame.complete || frame.dataSize > ID3v2Picture::MaxBytes)
                return;
            const DissectedFrame dissected = Dissect(frame, header);
            if (!dissected.Readable())
                return;
            // Only the type is used here: with a 128-byte prefix the description may be cut off,
            // so dataFrom is not yet meaningful.
            const int type = ParseHead(dissected.body, version).type;
            if (type < 0)
                return;
            if (firstAny < 0)
                firstAny = index;
            if (type == ID3v2Picture::FrontCover && firstFront < 0)
                firstFront = index;
        });
    const int chosen = firstFront >= 0 ? firstFront : firstAny;
    if (chosen < 0)
        return {};

    ID3v2Picture picture;
    count = 0;
    WalkFrames(
        *area, header, -1,
        [version, chosen, &count](const QByteArray &id) { return IsPictureFrame(id, version) && count++ == chosen; },
        [&](RawFrame &&frame) {
            const DissectedFrame dissected = Dissect(frame, header);
            if (!dissected.Readable())
                return;
            const PictureHead head = ParseHead(dissected.body, version);
            if (head.dataFrom < 0 || head.dataFrom >= dissected.body.size())
                return;
            picture.Data = dissected.body.mid(head.dataFrom);
            picture.PictureType = head.type;
            picture.MimeType = head.mimeType.isEmpty() || head.mimeType == QLatin1String("image/")
                ? SniffedType(picture.Data)
                : head.mimeType;
        });
    return picture;
}

} // namespace wc
