#pragma once

#include "metadata/ID3v2FrameArea.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The frames of a tag about to be written: bytes in memory, and stretches of
// the old tag that are referred to rather than held, so a large picture goes
// over into the new tag in blocks. The areas referred to must stay readable
// until the body is written.
namespace wc::id3v2 {

class TagBody {
public:
    void Append(const QByteArray &bytes);
    void Append(const TagBody &other);
    void AppendFrom(std::shared_ptr<const FrameArea> area, qint64 from, qint64 length);

    qint64 Size() const { return m_size; }
    // Hands the body on in blocks of at most 64 KiB; false when the area
    // cannot be read or `write` says false.
    bool WriteTo(const std::function<bool(const QByteArray &)> &write) const;
    // The whole body in memory, for bodies known to be small; empty when an
    // area cannot be read.
    std::optional<QByteArray> Bytes() const;

private:
    struct Piece {
        QByteArray bytes;
        std::shared_ptr<const FrameArea> area;
        qint64 from = 0;
        qint64 length = 0;
    };
    std::vector<Piece> m_pieces;
    qint64 m_size = 0;
};

} // namespace wc::id3v2
