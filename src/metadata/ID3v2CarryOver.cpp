#include "metadata/ID3v2CarryOver.h"

#include "metadata/ID3v2Bytes.h"
#include "metadata/ID3v2Text.h"

#include <QIODevice>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace wc::id3v2 {

namespace {

struct IdPair {
    const char *from;
    const char *to;
};

// 2.2 frames and their 2.3 names; a 2.2 frame not listed has no 2.3
// equivalent (CRM, LNK and unknown ones) and is dropped.
constexpr IdPair kV22Ids[] = {
    {"BUF", "RBUF"},
    {"CNT", "PCNT"},
    {"COM", "COMM"},
    {"CRA", "AENC"},
    {"ETC", "ETCO"},
    {"EQU", "EQUA"},
    {"GEO", "GEOB"},
    {"IPL", "IPLS"},
    {"MCI", "MCDI"},
    {"MLL", "MLLT"},
    {"PIC", "APIC"},
    {"POP", "POPM"},
    {"REV", "RVRB"},
    {"RVA", "RVAD"},
    {"SLT", "SYLT"},
    {"STC", "SYTC"},
    {"TAL", "TALB"},
    {"TBP", "TBPM"},
    {"TCM", "TCOM"},
    {"TCO", "TCON"},
    {"TCR", "TCOP"},
    {"TDA", "TDAT"},
    {"TDY", "TDLY"},
    {"TEN", "TENC"},
    {"TFT", "TFLT"},
    {"TIM", "TIME"},
    {"TKE", "TKEY"},
    {"TLA", "TLAN"},
    {"TLE", "TLEN"},
    {"TMT", "TMED"},
    {"TOA", "TOPE"},
    {"TOF", "TOFN"},
    {"TOL", "TOLY"},
    {"TOR", "TORY"},
    {"TOT", "TOAL"},
    {"TP1", "TPE1"},
    {"TP2", "TPE2"},
    {"TP3", "TPE3"},
    {"TP4", "TPE4"},
    {"TPA", "TPOS"},
    {"TPB", "TPUB"},
    {"TRC", "TSRC"},
    {"TRD", "TRDA"},
    {"TRK", "TRCK"},
    {"TSI", "TSIZ"},
    {"TSS", "TSSE"},
    {"TT1", "TIT1"},
    {"TT2", "TIT2"},
    {"TT3", "TIT3"},
    {"TXT", "TEXT"},
    {"TXX", "TXXX"},
    {"TYE", "TYER"},
    {"UFI", "UFID"},
    {"ULT", "USLT"},
    {"WAF", "WOAF"},
    {"WAR", "WOAR"},
    {"WAS", "WOAS"},
    {"WCM", "WCOM"},
    {"WCP", "WCOP"},
    {"WPB", "WPUB"},
    {"WXX", "WXXX"},
    // iTunes' own 2.2 frames, read by most programs under their 2.4 names.
    {"TCP", "TCMP"},
    {"TS2", "TSO2"},
    {"TSA", "TSOA"},
    {"TSC", "TSOC"},
    {"TSP", "TSOP"},
    {"TST", "TSOT"},
};

// 2.4 frames without a 2.3 equivalent that are not worth keeping: times of
// release, tagging and encoding, and frames that point into the old layout.
constexpr const char *kDroppedV4Ids[] = {"TDRL", "TDTG", "TDEN", "ASPI", "SEEK"};

QByteArray V23Id(const QByteArray &id, quint8 version)
{
    if (version == 2) {
        for (const IdPair &pair : kV22Ids) {
            if (id == pair.from)
                return pair.to;
        }
        return {};
    }
    for (const char *dropped : kDroppedV4Ids) {
        if (id == dropped)
            return {};
    }
    return id;
}

// How the strings of a frame are laid out, for re-encoding 2.4's UTF-16BE and
// UTF-8 texts, which 2.3 does not know (the letters as Reencode reads them).
const char *LayoutOf(const QByteArray &id)
{
    if (id == "APIC")
        return "EL1SB";
    if (id == "GEOB")
        return "ELSSB";
    if (id == "WXXX")
        return "ESB";
    if (id == "COMM" || id == "USLT" || id == "USER")
        return "E3*";
    if (id.startsWith('T') || id == "IPLS")
        return "E*";
    return nullptr;
}

bool HasEncodingByte(const QByteArray &id) { return LayoutOf(id) || id == "SYLT" || id == "COMR" || id == "OWNE"; }

// 2.2 pictures name their format in three letters; 2.3 wants a MIME type.
std::optional<QByteArray> PictureFromV22(const QByteArray &body)
{
    if (body.size() < 5)
        return std::nullopt;
    const QByteArray format = body.mid(1, 3).toUpper();
    QByteArray mime;
    if (format == "JPG")
        mime = "image/jpeg";
    else if (format == "-->")
        mime = "-->";
    else if (format == "TIF")
        mime = "image/tiff";
    else
        mime = "image/" + body.mid(1, 3).trimmed().toLower();
    return body.left(1) + mime + '\0' + body.mid(4);
}

struct Converted {
    QByteArray id;
    QByteArray data; // 2.3 prefix bytes and body
    quint8 status = 0;
    quint8 format = 0;
};

std::optional<Converted> ConvertFrame(const RawFrame &frame, const DissectedFrame &dissected, const TagHeader &header)
{
    Converted out;
    out.id = V23Id(frame.id, header.version);
    if (!IsValidId(out.id) || out.id.size() != 4 || !frame.complete || !dissected.valid)
        return std::nullopt;

    if (header.version == 3) {
        out.status = frame.status & 0xE0;
    } else if (header.version == 4) {
        if (frame.status & kV4DiscardOnTagAlter)
            out.status |= kV3DiscardOnTagAlter;
        if (frame.status & kV4DiscardOnFileAlter)
            out.status |= kV3DiscardOnFileAlter;
        if (frame.status & kV4ReadOnly)
            out.status |= kV3ReadOnly;
    }
    // The frame asks to go when the tag is changed by a program that does
    // not know it.
    if (out.status & kV3DiscardOnTagAlter)
        return std::nullopt;

    QByteArray body = dissected.body;
    if (dissected.Readable()) {
        if (header.version == 2 && frame.id == "PIC") {
            const auto picture = PictureFromV22(body);
            if (!picture)
                return std::nullopt;
            body = *picture;
        }
        if (!body.isEmpty() && (Byte(body, 0) == 2 || Byte(body, 0) == 3) && HasEncodingByte(out.id)) {
            const char *layout = LayoutOf(out.id);
            const auto reencoded = layout ? Reencode(body, layout) : std::nullopt;
            if (!reencoded)
                return std::nullopt;
            body = *reencoded;
        }
    }

    QByteArray prefix;
    if (dissected.compressed) {
        if (!dissected.hasDataLength)
            return std::nullopt;
        out.format |= kV3Compressed;
        prefix += BigEndian32(dissected.dataLength);
    }
    if (dissected.encrypted) {
        out.format |= kV3Encrypted;
        prefix.append(char(dissected.method));
    }
    if (dissected.grouped) {
        out.format |= kV3Grouped;
        prefix.append(char(dissected.group));
    }
    out.data = prefix + body;
    return out;
}

bool AllDigits(const QString &text)
{
    for (QChar ch : text) {
        if (!ch.isDigit() || ch.unicode() > '9')
            return false;
    }
    return !text.isEmpty();
}

} // namespace

// The managed frames are left out: the new tag writes them from the fields.
QByteArray CarriedFrames(QIODevice &oldTag, const TagHeader &header)
{
    std::vector<RawFrame> frames;
    WalkFrames(
        oldTag, header, -1, [](const QByteArray &) { return true; },
        [&frames](RawFrame &&frame) { frames.push_back(std::move(frame)); });

    std::vector<DissectedFrame> dissected;
    dissected.reserve(frames.size());
    for (const RawFrame &frame : frames)
        dissected.push_back(Dissect(frame, header));

    // The comment and link frames the fields came from; other described
    // ones stay.
    std::vector<bool> managed(frames.size(), false);
    for (const Slot slot : {Slot::Comment, Slot::Link}) {
        const QByteArray id = SlotId(slot, header.version);
        std::vector<size_t> where;
        std::vector<QByteArray> contents;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].id == id && dissected[i].Readable()) {
                where.push_back(i);
                contents.push_back(dissected[i].body.left(kFrameReadLimit));
            }
        }
        for (const size_t k : UserDescribedFrames(contents, slot == Slot::Comment))
            managed[where[k]] = true;
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::optional<Slot> slot = SlotOf(frames[i].id, header.version);
        if (slot && IsWrittenSlot(*slot) && *slot != Slot::Comment && *slot != Slot::Link)
            managed[i] = true;
    }

    QByteArray carried;
    std::vector<QByteArray> carriedIds;
    // 2.4 frames whose content moves into differently shaped 2.3 frames;
    // added after the others unless the old tag had those frames itself.
    QString recordingTime;
    std::optional<QByteArray> people;
    std::optional<QByteArray> musicians;
    QString originalYear;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (managed[i])
            continue;
        const RawFrame &frame = frames[i];
        if (header.version >= 3) {
            const bool readable = dissected[i].Readable();
            if (frame.id == "TDRC") {
                if (readable)
                    recordingTime = PlainContent(dissected[i].body);
                continue;
            }
            if (frame.id == "TDOR") {
                if (readable)
                    originalYear = PlainContent(dissected[i].body).left(4);
                continue;
            }
            if (frame.id == "TIPL" || frame.id == "TMCL") {
                if (readable) {
                    RawFrame renamed = frame;
                    renamed.id = "IPLS";
                    const auto converted = ConvertFrame(renamed, dissected[i], header);
                    if (converted)
                        (frame.id == "TIPL" ? people : musicians) = converted->data;
                }
                continue;
            }
        }
        const auto converted = ConvertFrame(frame, dissected[i], header);
        if (!converted)
            continue;
        carried += FrameBytes(converted->id, converted->data, converted->status, converted->format);
        carriedIds.push_back(converted->id);
    }

    const auto has = [&carriedIds](const char *id) {
        return std::find(carriedIds.begin(), carriedIds.end(), QByteArray(id)) != carriedIds.end();
    };
    const auto add = [&](const char *id, const QByteArray &data) {
        if (has(id))
            return;
        carried += FrameBytes(id, data);
        carriedIds.push_back(id);
    };
    // The year of a 2.4 recording time is the year field; the rest of it
    // becomes the 2.3 date (DDMM) and time (HHMM).
    if (recordingTime.size() >= 10 && recordingTime.at(4) == u'-' && recordingTime.at(7) == u'-') {
        const QString day = recordingTime.mid(8, 2) + recordingTime.mid(5, 2);
        if (AllDigits(day))
            add("TDAT", SimpleTextData(day));
        if (recordingTime.size() >= 16 && recordingTime.at(10) == u'T') {
            const QString time = recordingTime.mid(11, 2) + recordingTime.mid(14, 2);
            if (AllDigits(time))
                add("TIME", SimpleTextData(time));
        }
    }
    if (originalYear.size() == 4 && AllDigits(originalYear))
        add("TORY", SimpleTextData(originalYear));
    // 2.3 has one list of people; the musicians fill it only without others.
    if (people)
        add("IPLS", *people);
    else if (musicians)
        add("IPLS", *musicians);
    return carried;
}

} // namespace wc::id3v2
