/*
 * Reads the ID3v2 tag at the start of a file into text fields and writes them back as a new tag.
 * Loading reads the header and walks only the frames that map to a slot or are user texts. It
 * keeps the last frame of each slot and every comment and link frame, then fills each field,
 * falling back to a related slot when a field is empty. Saving builds version-3 frames from the
 * fields, appends frames carried over from the old tag, and hands them with the old tag's size to
 * ID3v2FileWriter.
 */
#include "metadata/ID3v2.h"
#include "platform/RegularFile.h"

#include "metadata/ID3v2Bytes.h"
#include "metadata/ID3v2CarryOver.h"
#include "metadata/ID3v2FileWriter.h"
#include "metadata/ID3v2Frames.h"
#include "metadata/ID3v2Text.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace wc {

using namespace id3v2;

namespace {

quint16 TrackNumber(const QString &content)
{
    // Takes the part before any slash: "5/12" gives 5; text that is no number, or a number above
    // 65535, gives 0.
    const qsizetype slash = content.indexOf(u'/');
    bool ok = false;
    const uint number = content.left(slash < 0 ? content.size() : slash).trimmed().toUInt(&ok);
    return ok && number <= 0xFFFF ? quint16(number) : 0;
}

QString GenreContent(const QString &content)
{
    // Keeps what follows the last closing parenthesis: "(17)Rock" gives "Rock" and "(17)" gives an
    // empty text; text without one is kept whole.
    const qsizetype close = content.lastIndexOf(u')');
    return close < 0 ? content : TrimControls(content.mid(close + 1));
}

} // namespace

TID3v2::TID3v2() { Reset(); }

void TID3v2::Reset()
{
    FExists = false;
    FVersionID = 0;
    FSize = 0;
    FTitle.clear();
    FArtist.clear();
    FAlbum.clear();
    FTrack = 0;
    FTrackString.clear();
    FYear.clear();
    FGenre.clear();
    FComment.clear();
    FComposer.clear();
    FEncoder.clear();
    FRights.clear();
    FLanguage.clear();
    FLink.clear();
    FUserTexts.clear();
    FLoadedUserTexts.clear();
}

bool TID3v2::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!OpenRegularFile(file, QIODevice::ReadOnly)) {
        Reset();
        return false;
    }
    return LoadFromDevice(file);
}

bool TID3v2::LoadFromDevice(QIODevice &device)
{
    Reset();
    const ReadScope scope(device);
    // A failing ReadScope ends the load with false and the fields reset.
    if (!scope.Ok())
        return false;

    TagHeader header;
    if (!ReadHeader(device, header))
        return false;
    // Without a tag header the load succeeds with Exists() false.
    if (!header.present)
        return true;
    FExists = true;
    FVersionID = header.version;
    // The tag size is clamped to the qint32 range for Size().
    FSize = qint32(qMin<qint64>(header.size, std::numeric_limits<qint32>::max()));
    // An unknown version or an empty tag still counts as present, with every field left empty.
    if (!IsReadableVersion(header.version) || header.size == 0)
        return true;

    std::array<std::optional<QByteArray>, kSlotCount> found;
    std::vector<QByteArray> comments;
    std::vector<QByteArray> links;
    const quint8 version = header.version;
    // Version 2 uses three-character ids, so its user text id differs.
    const QByteArray userTextId = version == 2 ? "TXX" : "TXXX";
    WalkFrames(
        device, header, kFrameReadLimit,
        [version, &userTextId](const QByteArray &id) { return id == userTextId || SlotOf(id, version).has_value(); },
        [&](RawFrame &&frame) {
            const DissectedFrame dissected = Dissect(frame, header);
            if (!dissected.Readable())
                return;
            const QByteArray content = dissected.body.left(kFrameReadLimit);
            // Content is capped at kFrameReadLimit; a first byte above 3 is none of the four text
            // encodings, so the frame is skipped, while empty content passes.
            if (!content.isEmpty() && Byte(content, 0) > 3)
                return; // not a text encoding this format knows
            if (frame.id == userTextId) {
                const Described text = ParseDescribed(content, false, false);
                FLoadedUserTexts.append({text.description, TrimControls(text.text)});
                return;
            }
            // A later frame of the same slot replaces an earlier one; comments and links are all
            // kept so that UserDescribedFrames can choose among them.
            const Slot slot = *SlotOf(frame.id, version);
            if (slot == Slot::Comment)
                comments.push_back(content);
            else if (slot == Slot::Link)
                links.push_back(content);
            else
                found[size_t(slot)] = content;
        });

    const auto plain
        = [&found](Slot slot) { return found[size_t(slot)] ? PlainContent(*found[size_t(slot)]) : QString(); };
    const auto either = [&plain](Slot slot, Slot fallback) {
        const QString text = plain(slot);
        return text.isEmpty() ? plain(fallback) : text;
    };
    // An empty title takes the content group, an empty artist the original artist, an empty album
    // the original album.
    FTitle = either(Slot::Title, Slot::ContentGroup);
    FArtist = either(Slot::Artist, Slot::OriginalArtist);
    FAlbum = either(Slot::Album, Slot::OriginalAlbum);
    FTrackString = plain(Slot::Track);
    FTrack = TrackNumber(FTrackString);
    FYear = plain(Slot::Year);
    // Without a year, the first four characters of the recording time are used: "2004-05-01" gives
    // "2004".
    if (FYear.isEmpty())
        FYear = plain(Slot::RecordingTime).left(4);
    FGenre = GenreContent(plain(Slot::Genre));
    const std::vector<size_t> comment = UserDescribedFrames(comments, true);
    // Of the indices UserDescribedFrames returns, the last one's frame supplies the text.
    if (!comment.empty())
        FComment = ParseDescribed(comments[comment.back()], true, false).text;
    const std::vector<size_t> link = UserDescribedFrames(links, false);
    if (!link.empty())
        FLink = ParseDescribed(links[link.back()], false, true).text;
    FComposer = plain(Slot::Composer);
    FEncoder = plain(Slot::Encoder);
    FRights = plain(Slot::Rights);
    FLanguage = plain(Slot::Language);
    return true;
}

bool TID3v2::SaveToFile(const QString &fileName)
{
    // A missing file is not created.
    if (!QFileInfo::exists(fileName))
        return false;
    // Stays open until the new tag is written: the frames that go over into
    // it are copied from here, and only then (loading stays quick however
    // large the pictures are).
    QFile song(fileName);
    if (!OpenRegularFile(song, QIODevice::ReadOnly))
        return false;
    TagHeader header;
    if (!ReadHeader(song, header))
        header = {};

    TagBody frames;
    const auto text = [&frames](Slot slot, const QString &value) {
        // An empty field writes no frame; each text frame takes its version-3 id.
        if (!value.isEmpty())
            frames.Append(FrameBytes(SlotId(slot, 3), TextFrameData(value)));
    };
    text(Slot::Title, FTitle);
    text(Slot::Artist, FArtist);
    text(Slot::Album, FAlbum);
    // Track 0 writes no frame; a track is written as a plain number, without any total.
    if (FTrack != 0)
        text(Slot::Track, QString::number(FTrack));
    text(Slot::Year, FYear);
    text(Slot::Genre, FGenre);
    if (!FComment.isEmpty())
        frames.Append(FrameBytes("COMM", CommentFrameData(FComment)));
    text(Slot::Composer, FComposer);
    text(Slot::Encoder, FEncoder);
    text(Slot::Rights, FRights);
    text(Slot::Language, FLanguage);
    if (!FLink.isEmpty())
        frames.Append(FrameBytes("WXXX", LinkFrameData(FLink)));
    // Every set description, including those with an empty value, goes to CarriedFrames; only a
    // non-empty value writes a frame.
    QStringList userTexts;
    for (const auto &[description, value] : FUserTexts) {
        userTexts.append(description);
        if (!value.isEmpty())
            frames.Append(FrameBytes("TXXX", UserTextFrameData(description, value)));
    }
    // Old frames are carried over only from a present, non-empty tag of a readable version.
    if (header.present && header.size > 0 && IsReadableVersion(header.version))
        frames.Append(CarriedFrames(song, header, userTexts));

    // The old tag's size, or 0 without one, goes to the writer along with the new frames.
    return ID3v2FileWriter(fileName).Write(frames, header.present ? header.size : 0);
}

void TID3v2::SetTitle(const QString &value) { FTitle = TrimControls(value); }
void TID3v2::SetArtist(const QString &value) { FArtist = TrimControls(value); }
void TID3v2::SetAlbum(const QString &value) { FAlbum = TrimControls(value); }
void TID3v2::SetYear(const QString &value) { FYear = TrimControls(value); }
void TID3v2::SetGenre(const QString &value) { FGenre = TrimControls(value); }
void TID3v2::SetComment(const QString &value) { FComment = TrimControls(value); }
void TID3v2::SetEncoder(const QString &value) { FEncoder = TrimControls(value); }

void TID3v2::SetUserText(const QString &description, const QString &text)
{
    // Descriptions match in any case; a match keeps its first spelling and takes the new text.
    for (auto &[known, value] : FUserTexts) {
        if (known.compare(description, Qt::CaseInsensitive) == 0) {
            value = TrimControls(text);
            return;
        }
    }
    FUserTexts.append({description, TrimControls(text)});
}

QString TID3v2::UserText(const QString &description) const
{
    // What a caller set wins over what the file held.
    for (const auto *texts : {&FUserTexts, &FLoadedUserTexts}) {
        for (const auto &[known, value] : *texts) {
            if (known.compare(description, Qt::CaseInsensitive) == 0)
                return value;
        }
    }
    return QString();
}

// Forwards to the writer's static switch, so it affects every TID3v2 save.
void TID3v2::SetWriteFailureForTesting(qint64 afterBytes) { ID3v2FileWriter::SetWriteFailureForTesting(afterBytes); }

} // namespace wc
