/*
 * Builds the body of a tag to be written as a list of pieces and hands it on in order. Each piece
 * is either bytes in memory or a stretch of a FrameArea. Area pieces are read only when WriteTo
 * runs, in 64 KiB blocks, and Bytes gathers WriteTo's output into one array.
 */
#include "metadata/ID3v2TagBody.h"

namespace wc::id3v2 {

namespace {
constexpr qint64 kCopyBlock = 64 * 1024;
}

void TagBody::Append(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // Only a trailing in-memory piece takes the bytes, so bytes after an area piece start a new
    // piece and order holds.
    if (!m_pieces.empty() && !m_pieces.back().area)
        m_pieces.back().bytes += bytes;
    else
        m_pieces.push_back({bytes, nullptr, 0, 0});
    m_size += bytes.size();
}

void TagBody::Append(const TagBody &other)
{
    for (const Piece &piece : other.m_pieces) {
        if (piece.area)
            AppendFrom(piece.area, piece.from, piece.length);
        else
            Append(piece.bytes);
    }
}

void TagBody::AppendFrom(std::shared_ptr<const FrameArea> area, qint64 from, qint64 length)
{
    if (length <= 0)
        return;
    m_pieces.push_back({{}, std::move(area), from, length});
    m_size += length;
}

bool TagBody::WriteTo(const std::function<bool(const QByteArray &)> &write) const
{
    for (const Piece &piece : m_pieces) {
        if (!piece.area) {
            if (!write(piece.bytes))
                return false;
            continue;
        }
        for (qint64 done = 0; done < piece.length;) {
            // A 150 KiB piece goes out as blocks of 64, 64 and 22 KiB; a short read stops the
            // write.
            const qint64 count = qMin(kCopyBlock, piece.length - done);
            const QByteArray block = piece.area->Read(piece.from + done, count);
            if (block.size() != count || !write(block))
                return false;
            done += count;
        }
    }
    return true;
}

std::optional<QByteArray> TagBody::Bytes() const
{
    QByteArray bytes;
    bytes.reserve(m_size);
    const bool read = WriteTo([&bytes](const QByteArray &block) {
        bytes += block;
        return true;
    });
    if (!read)
        return std::nullopt;
    return bytes;
}

} // namespace wc::id3v2
