#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace wc {

// The texts of a disc or of one track on it.
struct CdTextEntry {
    QString title;
    QString performer;
};

// CD-TEXT of an audio disc: the lead-in's packs of 18 bytes (type, track,
// sequence, block and character position, 12 bytes of text, CRC) in block 0
// (English, ISO-8859-1), with titles (type 0x80) and performers (0x81) of
// the disc and each track, and the size information (0x8f) players read
// first. Pure functions; any thread.
class CdText {
public:
    static constexpr int PackBytes = 18;
    static constexpr int PackTitle = 0x80;
    static constexpr int PackPerformer = 0x81;
    static constexpr int PackSizeInfo = 0x8f;
    static constexpr int MaxTracks = 99;

    // The packs for the disc and its tracks (1-99), ready for the lead-in.
    // A block holds at most 253 packs of text: when the texts do not fit,
    // each is shortened (to 160, 80, 40 … characters) until they do.
    // Characters outside ISO-8859-1 become '?'. Empty when there is no
    // track or no text at all, or more than 99 tracks.
    static QByteArray Packs(const CdTextEntry &disc, const std::vector<CdTextEntry> &tracks);

    // Reads titles and performers of block 0 back from packs. False when a
    // pack's CRC is wrong or the size information is missing.
    static bool Read(const QByteArray &packs, CdTextEntry &disc, std::vector<CdTextEntry> &tracks);

    // The CRC a pack carries in its last two bytes, over its first 16.
    static quint16 PackCrc(const char *pack);
};

} // namespace wc
