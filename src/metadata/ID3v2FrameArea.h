#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

class QIODevice;

// Read access to the frames of a tag, by position within them: on the song
// file itself, on a stretch of it with the unsynchronisation undone as it is
// read, or on bytes in memory. A tag of any size is walked and copied through
// in blocks, never held whole. The device must outlive the area; reads seek
// it. Single thread.
namespace wc::id3v2 {

class FrameArea {
public:
    // `length` bytes of `device` from `base`, as stored.
    static std::shared_ptr<const FrameArea> OnDevice(QIODevice &device, qint64 base, qint64 length);
    // `rawLength` stored bytes of `device` from `base`, without the zero byte
    // unsynchronisation put after every 0xFF. Reads forward are cheap; a read
    // behind the last one starts over from `base`.
    static std::shared_ptr<const FrameArea> Resynchronised(QIODevice &device, qint64 base, qint64 rawLength);
    static std::shared_ptr<const FrameArea> InMemory(QByteArray bytes);

    virtual ~FrameArea() = default;
    qint64 Length() const { return m_length; }
    // Up to `count` bytes from `pos`; fewer at the end, none outside or when
    // the device fails.
    QByteArray Read(qint64 pos, qint64 count) const;

protected:
    explicit FrameArea(qint64 length)
        : m_length(length)
    {
    }
    // Fills the window with at least `count` bytes from `pos` (fewer at the
    // end); false when the device fails.
    virtual bool Fill(qint64 pos, qint64 count) const = 0;

    static constexpr qint64 kWindowSize = 8192;
    mutable QByteArray m_window;
    mutable qint64 m_windowStart = 0;
    qint64 m_length = 0;
};

} // namespace wc::id3v2
