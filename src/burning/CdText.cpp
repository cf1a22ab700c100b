/*
 * Builds and reads CD-TEXT packs holding only titles and performers for the disc and its tracks.
 * Packs fills a throwaway libburn session with one track per entry and lets libburn generate the
 * packs. It retries with shorter per-text limits until the estimate from TextPacks fits and
 * generation succeeds. Read goes the other way: it checks every pack's CRC, takes the track range
 * from the first size pack, and uses Strings to split the title and performer texts back out.
 */
#include "burning/CdText.h"

#include <QList>

#include <libburn/libburn.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace wc {

namespace {

// Cuts to maxChars characters, then writes one byte per character: control characters become
// spaces and characters beyond Latin-1 become '?'.
QByteArray Latin1(const QString &text, int maxChars)
{
    QByteArray bytes;
    const QString cut = text.left(maxChars);
    bytes.reserve(cut.size() + 1);
    for (const QChar c : cut)
        bytes.append(c.unicode() < 0x20 ? ' ' : (c.unicode() < 0x100 ? char(c.unicode()) : '?'));
    return bytes;
}

// Sets one text of the session (track 0) or a track; libburn copies it.
bool SetText(burn::burn_session *session, burn::burn_track *track, int type, const QString &text, int maxChars)
{
    QByteArray bytes = Latin1(text, maxChars);
    // The terminating zero is counted in the length given to libburn.
    bytes.append('\0');
    auto *payload = reinterpret_cast<unsigned char *>(bytes.data());
    return track ? burn::burn_track_set_cdtext(track, 0, type, nullptr, payload, int(bytes.size()), 0) > 0
                 : burn::burn_session_set_cdtext(session, 0, type, nullptr, payload, int(bytes.size()), 0) > 0;
}

struct SessionFree {
    void operator()(burn::burn_session *session) const { burn::burn_session_free(session); }
};

QByteArray PacksAt(const CdTextEntry &disc, const std::vector<CdTextEntry> &tracks, int maxChars)
{
    // The session exists only to generate packs, and SessionFree frees it on every return.
    std::unique_ptr<burn::burn_session, SessionFree> session(burn::burn_session_create());
    if (!session)
        return {};
    bool ok = SetText(session.get(), nullptr, CdText::PackTitle, disc.title, maxChars)
        && SetText(session.get(), nullptr, CdText::PackPerformer, disc.performer, maxChars);
    for (const CdTextEntry &entry : tracks) {
        burn::burn_track *track = burn::burn_track_create();
        // After the first failure ok stays false, and the remaining tracks are created and freed
        // without being set up.
        ok = ok && track && SetText(nullptr, track, CdText::PackTitle, entry.title, maxChars)
            && SetText(nullptr, track, CdText::PackPerformer, entry.performer, maxChars)
            && burn::burn_session_add_track(session.get(), track, BURN_POS_END) > 0;
        if (track)
            burn::burn_track_free(track); // the session holds its own reference
    }
    unsigned char *packs = nullptr;
    int count = 0;
    // Any failure, or no packs from libburn, gives an empty result, which Packs treats as a reason
    // to try the next limit.
    if (!ok || burn::burn_cdtext_from_session(session.get(), &packs, &count, 0) <= 0 || !packs)
        return {};
    // count is a number of packs of PackBytes each; libburn's buffer is released with free once it
    // is copied.
    QByteArray result(reinterpret_cast<const char *>(packs), count * CdText::PackBytes);
    std::free(packs);
    return result;
}

// Packs the texts of one type take at most: each text ends with a zero
// byte, and a pack carries 12 bytes.
int TextPacks(const CdTextEntry &disc, const std::vector<CdTextEntry> &tracks, int maxChars)
{
    // Example: a 10-character disc title and two 30-character track titles give 11 + 31 + 31 = 73
    // bytes, which is (73 + 11) / 12 = 7 packs.
    int titles = int(std::min<qsizetype>(disc.title.size(), maxChars)) + 1;
    int performers = int(std::min<qsizetype>(disc.performer.size(), maxChars)) + 1;
    for (const CdTextEntry &entry : tracks) {
        titles += int(std::min<qsizetype>(entry.title.size(), maxChars)) + 1;
        performers += int(std::min<qsizetype>(entry.performer.size(), maxChars)) + 1;
    }
    return (titles + 11) / 12 + (performers + 11) / 12;
}

bool HasText(const CdTextEntry &disc, const std::vector<CdTextEntry> &tracks)
{
    // True when any title or performer of the disc or of a track is non-empty.
    bool any = !disc.title.isEmpty() || !disc.performer.isEmpty();
    for (const CdTextEntry &entry : tracks)
        any = any || !entry.title.isEmpty() || !entry.performer.isEmpty();
    return any;
}

// The strings of one pack type in order (disc first), a TAB standing for
// the string before it.
QList<QByteArray> Strings(const QByteArray &packs, int type)
{
    QByteArray text;
    for (qsizetype at = 0; at + CdText::PackBytes <= packs.size(); at += CdText::PackBytes) {
        const char *pack = packs.constData() + at;
        // Keeps packs of this type whose bits 4 to 6 of byte 3 are zero, and joins the 12 text
        // bytes of each.
        if ((uchar(pack[0]) == type) && ((uchar(pack[3]) >> 4) & 7) == 0)
            text.append(pack + 4, 12);
    }
    // Splitting on zero bytes gives the disc's text at index 0 and the tracks' texts after it, in
    // order.
    QList<QByteArray> strings = text.split('\0');
    for (qsizetype i = 1; i < strings.size(); ++i) {
        // A TAB repeats the previous string, as when two tracks share a performer.
        if (strings[i] == "\t")
            strings[i] = strings[i - 1];
    }
    return strings;
}

} // namespace

quint16 CdText::PackCrc(const char *pack)
{
    quint16 crc = 0;
    // The CRC runs over the 16 bytes before the CRC field, uses polynomial 0x1021 starting from
    // zero, and is inverted at the end. Read compares it with bytes 16 and 17, high byte first.
    for (int i = 0; i < 16; ++i) {
        crc ^= quint16(uchar(pack[i])) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return quint16(~crc);
}

QByteArray CdText::Packs(const CdTextEntry &disc, const std::vector<CdTextEntry> &tracks)
{
    // No tracks, more than MaxTracks, or no text anywhere gives empty packs, meaning the disc has
    // no CD-TEXT.
    if (tracks.empty() || int(tracks.size()) > MaxTracks || !HasText(disc, tracks))
        return {};
    // libburn's generator must not be given more than fits: it does not
    // refuse too much text, it fails on it.
    constexpr int MaxTextPacks = 253 - 3; // the size information takes three
    // Longest limit first, so text is shortened only as far as needed. If even 5 characters fail,
    // the result is empty.
    for (int maxChars : {160, 80, 40, 20, 10, 5}) {
        if (TextPacks(disc, tracks, maxChars) > MaxTextPacks)
            continue;
        const QByteArray packs = PacksAt(disc, tracks, maxChars);
        if (!packs.isEmpty())
            return packs;
    }
    return {};
}

bool CdText::Read(const QByteArray &packs, CdTextEntry &disc, std::vector<CdTextEntry> &tracks)
{
    tracks.clear();
    int firstTrack = 0;
    int lastTrack = -1;
    for (qsizetype at = 0; at + PackBytes <= packs.size(); at += PackBytes) {
        const char *pack = packs.constData() + at;
        const quint16 stored = quint16(uchar(pack[16]) << 8 | uchar(pack[17]));
        // A single bad CRC rejects the whole block, and tracks stays empty.
        if (stored != PackCrc(pack))
            return false;
        // The first size pack (sequence in block 0) names the tracks.
        if (uchar(pack[0]) == PackSizeInfo && uchar(pack[1]) == 0 && lastTrack < 0) {
            firstTrack = uchar(pack[5]);
            lastTrack = uchar(pack[6]);
        }
    }
    // Without a size pack lastTrack stays -1 and this fails; a first track of 0 also fails.
    if (lastTrack < firstTrack || firstTrack < 1)
        return false;
    const QList<QByteArray> titles = Strings(packs, PackTitle);
    const QList<QByteArray> performers = Strings(packs, PackPerformer);
    // A missing string reads as empty text instead of failing.
    auto at = [](const QList<QByteArray> &list, int i) {
        return i < list.size() ? QString::fromLatin1(list.at(i)) : QString();
    };
    disc = {at(titles, 0), at(performers, 0)};
    for (int track = firstTrack; track <= lastTrack; ++track)
        tracks.push_back({at(titles, track - firstTrack + 1), at(performers, track - firstTrack + 1)});
    return true;
}

} // namespace wc
