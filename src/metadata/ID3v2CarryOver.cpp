#include "metadata/ID3v2CarryOver.h"

#include "metadata/ID3v2Bytes.h"
#include "metadata/ID3v2FrameArea.h"
#include "metadata/ID3v2Text.h"

#include <QIODevice>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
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

// A frame's data as the new tag takes it over: on the frame area itself, or,
// where a 2.4 frame carries its own unsynchronisation, on a view that undoes
// it.
struct FrameData {
    std::shared_ptr<const FrameArea> area;
    qint64 from = 0;
    qint64 length = 0;
};

FrameData DataOf(
    const std::shared_ptr<const FrameArea> &area, QIODevice &song, const RawFrame &frame, const TagHeader &header)
{
    if (!NeedsResynchronising(frame, header))
        return {area, frame.dataPos, frame.dataSize};
    auto view = FrameArea::Resynchronised(song, kHeaderSize + frame.dataPos, frame.dataSize);
    const qint64 length = view->Length();
    return {std::move(view), 0, length};
}

// Frames come over in blocks: only their start is converted in memory, and
// when the conversion leaves the rest as it was (new prefix bytes, a text
// re-encoded before a picture), the rest is copied from the old tag as the
// new one is written.
class Carrier {
public:
    Carrier(QIODevice &song, const TagHeader &header, std::shared_ptr<const FrameArea> area)
        : m_song(song)
        , m_header(header)
        , m_area(std::move(area))
    {
    }

    // The frame's data read whole, for frames whose content is needed.
    DissectedFrame DissectWhole(const RawFrame &frame) const
    {
        const FrameData data = DataOf(m_area, m_song, frame, m_header);
        RawFrame whole = frame;
        whole.data = data.area->Read(data.from, data.length);
        whole.resynchronised = data.area != m_area;
        return Dissect(whole, m_header);
    }

    // Appends the frame in its 2.3 form to `body`; false when it has none.
    bool Carry(const RawFrame &frame, TagBody &body) const
    {
        const FrameData data = DataOf(m_area, m_song, frame, m_header);
        RawFrame head = frame;
        head.data = data.area->Read(data.from, qMin(kHeadBytes, data.length));
        head.resynchronised = data.area != m_area;
        if (head.data.size() != qMin(kHeadBytes, data.length))
            return false;
        const auto converted = ConvertFrame(head, Dissect(head, m_header), m_header);
        if (!converted)
            return false;
        const qint64 rest = data.length - head.data.size();
        const QByteArray &start = head.data;
        const bool restUnchanged
            = rest == 0 || converted->data.endsWith(start.right(qMin<qsizetype>(kTailCheck, start.size())));
        if (rest > 0 && !restUnchanged)
            return CarryWhole(frame, data, body);
        body.Append(
            FrameHeaderBytes(converted->id, converted->data.size() + rest, converted->status, converted->format));
        if (converted->data == start) {
            body.AppendFrom(data.area, data.from, data.length); // taken over as it was
        } else {
            body.Append(converted->data);
            body.AppendFrom(data.area, data.from + start.size(), rest);
        }
        return true;
    }

    // The 2.3 data of a frame whose content moves into another frame.
    std::optional<QByteArray> ConvertedData(const RawFrame &frame, const QByteArray &renamed) const
    {
        RawFrame whole = frame;
        whole.id = renamed;
        const FrameData data = DataOf(m_area, m_song, frame, m_header);
        whole.data = data.area->Read(data.from, data.length);
        whole.resynchronised = data.area != m_area;
        const auto converted = ConvertFrame(whole, Dissect(whole, m_header), m_header);
        if (!converted)
            return std::nullopt;
        return converted->data;
    }

private:
    // Frames are taken whole from 64 KiB on; the last KiB of the start
    // tells whether the conversion left the rest alone.
    static constexpr qint64 kHeadBytes = 64 * 1024;
    static constexpr qsizetype kTailCheck = 1024;

    bool CarryWhole(const RawFrame &frame, const FrameData &data, TagBody &body) const
    {
        RawFrame whole = frame;
        whole.data = data.area->Read(data.from, data.length);
        whole.resynchronised = data.area != m_area;
        if (whole.data.size() != data.length)
            return false;
        const auto converted = ConvertFrame(whole, Dissect(whole, m_header), m_header);
        if (!converted)
            return false;
        body.Append(FrameBytes(converted->id, converted->data, converted->status, converted->format));
        return true;
    }

    QIODevice &m_song;
    const TagHeader &m_header;
    std::shared_ptr<const FrameArea> m_area;
};

// Which frames the fields replace: the written slots, and of the comment and
// link frames those the fields came from (other described ones stay). Frames
// are named by where their data starts.
std::set<qint64> ManagedFrames(const FrameArea &area, const TagHeader &header, const QStringList &userTexts)
{
    std::set<qint64> managed;
    std::vector<qint64> comments, links;
    std::vector<QByteArray> commentContents, linkContents;
    WalkFrames(
        area, header, kFrameReadLimit, [](const QByteArray &) { return true; },
        [&](RawFrame &&frame) {
            if (!userTexts.isEmpty() && frame.id == (header.version == 2 ? "TXX" : "TXXX")) {
                const DissectedFrame dissected = Dissect(frame, header);
                if (dissected.Readable()
                    && userTexts.contains(
                        ParseDescribed(dissected.body, false, false).description, Qt::CaseInsensitive))
                    managed.insert(frame.dataPos);
                return;
            }
            const std::optional<Slot> slot = SlotOf(frame.id, header.version);
            if (!slot || !IsWrittenSlot(*slot))
                return;
            if (*slot != Slot::Comment && *slot != Slot::Link) {
                managed.insert(frame.dataPos);
                return;
            }
            const DissectedFrame dissected = Dissect(frame, header);
            if (!dissected.Readable())
                return;
            const bool comment = *slot == Slot::Comment;
            (comment ? comments : links).push_back(frame.dataPos);
            (comment ? commentContents : linkContents).push_back(dissected.body.left(kFrameReadLimit));
        });
    for (const size_t k : UserDescribedFrames(commentContents, true))
        managed.insert(comments[k]);
    for (const size_t k : UserDescribedFrames(linkContents, false))
        managed.insert(links[k]);
    return managed;
}

} // namespace

TagBody CarriedFrames(QIODevice &song, const TagHeader &header, const QStringList &replacedUserTexts)
{
    TagBody carried;
    const auto area = OpenFrameArea(song, header);
    if (!area)
        return carried;
    const std::set<qint64> managed = ManagedFrames(*area, header, replacedUserTexts);
    const Carrier carrier(song, header, area);

    std::vector<QByteArray> carriedIds;
    // 2.4 frames whose content moves into differently shaped 2.3 frames;
    // added after the others unless the old tag had those frames itself.
    QString recordingTime;
    std::optional<QByteArray> people;
    std::optional<QByteArray> musicians;
    QString originalYear;
    WalkFrames(
        *area, header, 0, [](const QByteArray &) { return true; },
        [&](RawFrame &&frame) {
            if (managed.count(frame.dataPos))
                return;
            if (header.version >= 3) {
                if (frame.id == "TDRC" || frame.id == "TDOR") {
                    const DissectedFrame dissected = carrier.DissectWhole(frame);
                    if (!dissected.Readable())
                        return;
                    if (frame.id == "TDRC")
                        recordingTime = PlainContent(dissected.body);
                    else
                        originalYear = PlainContent(dissected.body).left(4);
                    return;
                }
                if (frame.id == "TIPL" || frame.id == "TMCL") {
                    if (!carrier.DissectWhole(frame).Readable())
                        return;
                    if (const auto converted = carrier.ConvertedData(frame, "IPLS"))
                        (frame.id == "TIPL" ? people : musicians) = *converted;
                    return;
                }
            }
            TagBody one;
            if (!carrier.Carry(frame, one))
                return;
            carried.Append(one);
            carriedIds.push_back(V23Id(frame.id, header.version));
        });

    const auto has = [&carriedIds](const char *id) {
        return std::find(carriedIds.begin(), carriedIds.end(), QByteArray(id)) != carriedIds.end();
    };
    const auto add = [&](const char *id, const QByteArray &data) {
        if (has(id))
            return;
        carried.Append(FrameBytes(id, data));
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
