/*
 * Reads, removes and writes the 128-byte block that ends an MP3 file and starts with "TAG", and
 * maps genre bytes to names through a fixed table. Loading reads the last block, tells v1.0 from
 * v1.1 by the two bytes before the genre, and decodes each field as UTF-8 only when it strictly is
 * UTF-8 with some non-ASCII, otherwise as Windows-1252. Setters trim and cut values in UTF-16
 * units. Saving cuts them again in bytes while building a fresh block, then overwrites an existing
 * tag in place or appends one, undoing a failed write.
 */
#include "metadata/ID3v1.h"
#include "platform/RegularFile.h"

#include "metadata/SongFileAccess.h"

#include "platform/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace wc {

namespace {

constexpr int kTagSize = 128;

// A field's byte offset in the block and its width; a value shorter than its width leaves zero
// bytes behind it on save.
struct Field {
    int offset;
    int size;
};
constexpr Field kTitle {3, 30};
constexpr Field kArtist {33, 30};
constexpr Field kAlbum {63, 30};
constexpr Field kYear {93, 4};
constexpr Field kComment {97, 30};
// With a track number the comment shrinks to 28 bytes, so that byte 125 can be zero and byte 126
// can hold the track.
constexpr int kShortCommentSize = 28;
constexpr int kZeroBeforeTrack = 125;
constexpr int kTrackByte = 126;
constexpr int kGenreByte = 127;

// Drops trailing spaces, zero characters and any other code units at or below 32, which pad
// fixed-width fields.
QString TrimTrailing(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 32)
        --end;
    return text.left(end);
}

// Cuts to a number of UTF-16 units without leaving half a surrogate pair.
QString CutTo(const QString &text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    qsizetype end = units;
    // When the cut would fall right after a high surrogate, that unit is dropped too, so a cut to
    // 30 units may give 29.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// Strict UTF-8 check. An incomplete sequence is allowed at the very end of a
// field filled up to its last byte, since writers cut there, but only after a
// complete one: a lone high byte at the end is far likelier Windows text.
bool IsUtf8WithNonAscii(const QByteArray &bytes, bool fieldFull)
{
    bool nonAscii = false;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        char32_t minimum = 0;
        char32_t cp = 0;
        // Lead bytes 0xC2–0xDF, 0xE0–0xEF and 0xF0–0xF4 start 2-, 3- and 4-byte sequences; 0xC0,
        // 0xC1, 0xF5 and up, and stray continuation bytes, fail at once.
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
            minimum = 0x80;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            minimum = 0x800;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            minimum = 0x10000;
            cp = b & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= follow; ++k) {
            // Running out in mid-sequence passes only in a full field, and only after an earlier
            // complete multi-byte character.
            if (i + k >= n)
                return fieldFull && nonAscii;
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Rejects overlong forms below the minimum, values past U+10FFFF and surrogate code
        // points; E0 80 80 decodes to 0, below 0x800, and fails.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        nonAscii = true;
        i += follow + 1;
    }
    // Pure ASCII returns false and goes the Windows-1252 way, which gives the same text for bytes
    // below 0x80.
    return nonAscii;
}

QString ReadField(const QByteArray &block, int offset, int size)
{
    QByteArray bytes = block.mid(offset, size);
    // The text ends at the first zero byte; a field with none is full, the only case where a
    // sequence cut at its end is tolerated.
    const qsizetype zero = bytes.indexOf('\0');
    const bool full = zero < 0;
    if (!full)
        bytes.truncate(zero);
    QString text;
    if (IsUtf8WithNonAscii(bytes, full)) {
        if (full) {
            // Drop a sequence the writer cut in half.
            qsizetype end = bytes.size();
            qsizetype lead = end;
            // Walks back over trailing continuation bytes to the lead byte, then drops the lead
            // and its followers when fewer are present than it needs: a full field ending E2 82
            // has two of three bytes and loses both.
            while (lead > 0 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
                --lead;
            if (lead > 0) {
                const auto b = static_cast<unsigned char>(bytes[lead - 1]);
                const qsizetype need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
                if (end - (lead - 1) < need)
                    bytes.truncate(lead - 1);
            }
        }
        text = QString::fromUtf8(bytes);
    } else {
        text = Windows1252::decode(bytes);
    }
    return TrimTrailing(text);
}

// Single-byte Windows text where it fits, UTF-8 otherwise, never cutting a
// character in half.
QByteArray EncodeField(const QString &text, int size)
{
    // Windows-1252 takes one byte per character, so left(size) can cut anywhere without splitting
    // one.
    if (Windows1252::canEncode(text))
        return Windows1252::encode(text).left(size);
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= size)
        return bytes;
    // Here bytes[size] exists because bytes is longer than size; stepping back over continuation
    // bytes stops on the lead byte of the character crossing the end, which is dropped whole. With
    // size 30 and a 2-byte character at bytes 29–30, bytes[30] is a continuation byte and cut
    // becomes 29.
    qsizetype cut = size;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

void PutField(QByteArray &block, Field field, const QString &text, int size)
{
    const QByteArray bytes = EncodeField(text, size);
    // The block is zero-filled beforehand and the bytes never exceed the field width, so the rest
    // of the field stays zero.
    std::copy(bytes.begin(), bytes.end(), block.begin() + field.offset);
}

bool ReadLastBlock(QIODevice &device, QByteArray &block, qint64 &deviceSize)
{
    // Opens the device only when it is closed and closes only what it opened, so a caller's open
    // device stays open. deviceSize is set even when the read then fails; a device shorter than
    // 128 bytes fails.
    bool openedHere = false;
    if (!device.isOpen()) {
        if (!device.open(QIODevice::ReadOnly))
            return false;
        openedHere = true;
    }
    deviceSize = device.size();
    bool ok = deviceSize >= kTagSize && device.seek(deviceSize - kTagSize);
    if (ok) {
        block = device.read(kTagSize);
        ok = block.size() == kTagSize;
    }
    if (openedHere)
        device.close();
    return ok;
}

bool ReadLastBlock(const QString &fileName, QByteArray &block, qint64 &fileSize)
{
    QFile file(fileName);
    if (!OpenRegularFile(file, QIODevice::ReadOnly))
        return false;
    return ReadLastBlock(file, block, fileSize);
}

bool HasTag(const QByteArray &block) { return block.startsWith("TAG"); }

} // namespace

const QStringList &GenreNames()
{
    // A genre byte's value is its index in this list; GenreNameOf and GenreIndexOf both depend on
    // this order.
    static const QStringList names = {
        "Blues",
        "Classic Rock",
        "Country",
        "Dance",
        "Disco",
        "Funk",
        "Grunge",
        "Hip-Hop",
        "Jazz",
        "Metal",
        "New Age",
        "Oldies",
        "Other",
        "Pop",
        "R&B",
        "Rap",
        "Reggae",
        "Rock",
        "Techno",
        "Industrial",
        "Alternative",
        "Ska",
        "Death Metal",
        "Pranks",
        "Soundtrack",
        "Euro-Techno",
        "Ambient",
        "Trip-Hop",
        "Vocal",
        "Jazz+Funk",
        "Fusion",
        "Trance",
        "Classical",
        "Instrumental",
        "Acid",
        "House",
        "Game",
        "Sound Clip",
        "Gospel",
        "Noise",
        "AlternRock",
        "Bass",
        "Soul",
        "Punk",
        "Space",
        "Meditative",
        "Instrumental Pop",
        "Instrumental Rock",
        "Ethnic",
        "Gothic",
        "Darkwave",
        "Techno-Industrial",
        "Electronic",
        "Pop-Folk",
        "Eurodance",
        "Dream",
        "Southern Rock",
        "Comedy",
        "Cult",
        "Gangsta",
        "Top 40",
        "Christian Rap",
        "Pop/Funk",
        "Jungle",
        "Native American",
        "Cabaret",
        "New Wave",
        "Psychadelic",
        "Rave",
        "Showtunes",
        "Trailer",
        "Lo-Fi",
        "Tribal",
        "Acid Punk",
        "Acid Jazz",
        "Polka",
        "Retro",
        "Musical",
        "Rock & Roll",
        "Hard Rock",
        "Folk",
        "Folk-Rock",
        "National Folk",
        "Swing",
        "Fast Fusion",
        "Bebob",
        "Latin",
        "Revival",
        "Celtic",
        "Bluegrass",
        "Avantgarde",
        "Gothic Rock",
        "Progessive Rock",
        "Psychedelic Rock",
        "Symphonic Rock",
        "Slow Rock",
        "Big Band",
        "Chorus",
        "Easy Listening",
        "Acoustic",
        "Humour",
        "Speech",
        "Chanson",
        "Opera",
        "Chamber Music",
        "Sonata",
        "Symphony",
        "Booty Bass",
        "Primus",
        "Porn Groove",
        "Satire",
        "Slow Jam",
        "Club",
        "Tango",
        "Samba",
        "Folklore",
        "Ballad",
        "Power Ballad",
        "Rhythmic Soul",
        "Freestyle",
        "Duet",
        "Punk Rock",
        "Drum Solo",
        "A capella",
        "Euro-House",
        "Dance Hall",
        "Goa",
        "Drum & Bass",
        "Club-House",
        "Hardcore",
        "Terror",
        "Indie",
        "BritPop",
        "Negerpunk",
        "Polsk Punk",
        "Beat",
        "Christian Gangsta Rap",
        "Heavy Metal",
        "Black Metal",
        "Crossover",
        "Contemporary Christian",
        "Christian Rock",
        "Merengue",
        "Salsa",
        "Trash Metal",
        "Anime",
        "JPop",
        "Synthpop",
    };
    return names;
}

QString GenreNameOf(unsigned index)
{
    const QStringList &names = GenreNames();
    // Out-of-range indices, including the 255 that Reset uses for no genre, give an empty string.
    return index < unsigned(names.size()) ? names.at(index) : QString();
}

int GenreIndexOf(const QString &name)
{
    // Case is folded only for ASCII letters and the lengths must match, so "rock" finds "Rock",
    // but names that differ in the case of other letters do not match.
    const auto fold = [](char16_t c) -> char16_t { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
    const QStringList &names = GenreNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString &candidate = names.at(i);
        if (candidate.size() != name.size())
            continue;
        bool same = true;
        for (qsizetype k = 0; k < name.size() && same; ++k)
            same = fold(candidate.at(k).unicode()) == fold(name.at(k).unicode());
        if (same)
            return i;
    }
    // 254 when no name matches, distinct from the 255 that Reset uses for no genre.
    return 254;
}

void FillGenreList(QStringList &list) { list = GenreNames(); }

TID3v1::TID3v1() { Reset(); }

void TID3v1::Reset()
{
    // FVersion 1 and genre 255 are also what a file with no tag reports.
    FExists = false;
    FVersion = 1;
    FTitle.clear();
    FArtist.clear();
    FAlbum.clear();
    FYear.clear();
    FComment.clear();
    FTrack = 0;
    FGenreID = 255;
}

bool TID3v1::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    // An unopenable file clears the fields before returning false; LoadFromDevice clears them
    // itself.
    if (!OpenRegularFile(file, QIODevice::ReadOnly)) {
        Reset();
        return false;
    }
    return LoadFromDevice(file);
}

bool TID3v1::LoadFromDevice(QIODevice &device)
{
    Reset();
    QByteArray block;
    qint64 size = 0;
    if (!ReadLastBlock(device, block, size))
        return false;
    // A missing tag is still a success, with Exists() false.
    if (!HasTag(block))
        return true;

    const auto byte = [&block](int i) { return static_cast<unsigned char>(block[i]); };
    FExists = true;
    const unsigned char marker = byte(kZeroBeforeTrack);
    const unsigned char track = byte(kTrackByte);
    // v1.1 when byte 125 is zero and byte 126 is not (00 07 gives track 7), or when byte 125 is a
    // space and byte 126 is not; otherwise both bytes belong to a 30-byte comment.
    FVersion = (marker == 0 && track != 0) || (marker == 32 && track != 32) ? 2 : 1;
    FTitle = ReadField(block, kTitle.offset, kTitle.size);
    FArtist = ReadField(block, kArtist.offset, kArtist.size);
    FAlbum = ReadField(block, kAlbum.offset, kAlbum.size);
    FYear = ReadField(block, kYear.offset, kYear.size);
    if (FVersion == 2) {
        FComment = ReadField(block, kComment.offset, kShortCommentSize);
        FTrack = track;
    } else {
        FComment = ReadField(block, kComment.offset, kComment.size);
    }
    // The genre byte is kept raw, even past the end of the table.
    FGenreID = byte(kGenreByte);
    return true;
}

bool TID3v1::RemoveFromFile(const QString &fileName)
{
    QByteArray block;
    qint64 size = 0;
    // A file shorter than a tag fails here.
    if (!ReadLastBlock(fileName, block, size))
        return false;
    if (!HasTag(block))
        return true;
    if (!MakeOwnerWritable(fileName))
        return false;
    QFile file(fileName);
    if (!OpenRegularFile(file, QIODevice::ReadWrite))
        return false;
    // Ends the file just before the tag, using the size read above.
    return file.resize(size - kTagSize);
}

bool TID3v1::SaveToFile(const QString &fileName)
{
    QByteArray old;
    qint64 size = 0;
    // The old last block is needed both to decide between overwrite and append and to restore it
    // on failure; a file shorter than 128 bytes gets no tag.
    if (!ReadLastBlock(fileName, old, size))
        return false;

    // Starts from zeros, so unused field bytes and byte 125 are zero.
    QByteArray block(kTagSize, '\0');
    block.replace(0, 3, "TAG");
    PutField(block, kTitle, FTitle, kTitle.size);
    PutField(block, kArtist, FArtist, kArtist.size);
    PutField(block, kAlbum, FAlbum, kAlbum.size);
    PutField(block, kYear, FYear, kYear.size);
    // With a track number the comment gives up its last two bytes, so a
    // multi-byte character there is cut whole rather than overwritten.
    PutField(block, kComment, FComment, FTrack > 0 ? kShortCommentSize : kComment.size);
    // Without a track, the comment may fill all 30 bytes over bytes 125 and 126, which gives a
    // v1.0 tag.
    if (FTrack > 0) {
        block[kZeroBeforeTrack] = '\0';
        block[kTrackByte] = char(FTrack);
    }
    block[kGenreByte] = char(FGenreID);

    if (!MakeOwnerWritable(fileName))
        return false;
    QFile file(fileName);
    if (!OpenRegularFile(file, QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    // An existing tag is overwritten where it is, so a failure cannot leave
    // the file without one; what a failed write changed is put back.
    const bool overwrite = HasTag(old);
    // An existing tag is written at size − 128; otherwise the block is appended at size.
    const qint64 at = overwrite ? size - kTagSize : size;
    if (!file.seek(at))
        return false;
    if (file.write(block) == kTagSize)
        return true;
    // A short write puts the old block back, or trims an appended tag off by resizing to the old
    // size; the result is false either way, even when restoring works.
    if (overwrite) {
        if (file.seek(at))
            file.write(old);
    } else {
        file.resize(size);
    }
    return false;
}

// Trimmed, then cut to 30 UTF-16 units; EncodeField may cut further in bytes when the text needs
// UTF-8.
void TID3v1::SetTitle(const QString &value) { FTitle = CutTo(TrimTrailing(value), 30); }

void TID3v1::SetArtist(const QString &value) { FArtist = CutTo(TrimTrailing(value), 30); }

void TID3v1::SetAlbum(const QString &value) { FAlbum = CutTo(TrimTrailing(value), 30); }

// The year keeps at most 4 UTF-16 units, the width of its field.
void TID3v1::SetYear(const QString &value) { FYear = CutTo(TrimTrailing(value), 4); }

void TID3v1::SetComment(const QString &value) { FComment = CutTo(TrimTrailing(value), 30); }

void TID3v1::SetGenreID(quint8 value) { FGenreID = value; }

} // namespace wc
