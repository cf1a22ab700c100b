#include "metadata/ID3v2FrameArea.h"

#include <QIODevice>

#include <cstring>
#include <limits>

namespace wc::id3v2 {

namespace {

constexpr qint64 kRawBlock = 64 * 1024;

// Small frames lie close together: one read of the window serves many of
// them, while large ones (pictures) are skipped unread.
class DeviceArea final : public FrameArea {
public:
    DeviceArea(QIODevice &device, qint64 base, qint64 length)
        : FrameArea(length)
        , m_device(device)
        , m_base(base)
    {
    }

protected:
    bool Fill(qint64 pos, qint64 count) const override
    {
        const qint64 wanted = qMin(qMax(count, kWindowSize), m_length - pos);
        if (!m_device.seek(m_base + pos))
            return false;
        m_window = m_device.read(wanted);
        m_windowStart = pos;
        return true;
    }

private:
    QIODevice &m_device;
    qint64 m_base = 0;
};

class MemoryArea final : public FrameArea {
public:
    explicit MemoryArea(QByteArray bytes)
        : FrameArea(bytes.size())
    {
        m_window = std::move(bytes);
    }

protected:
    bool Fill(qint64, qint64) const override { return false; } // the window is everything
};

// Walks the stored bytes once to learn the length, then keeps a cursor: the
// frames are read in order, so nearly every read continues where the last
// one ended.
class ResynchronisedArea final : public FrameArea {
public:
    ResynchronisedArea(QIODevice &device, qint64 base, qint64 rawLength)
        : FrameArea(0)
        , m_device(device)
        , m_base(base)
        , m_rawLength(rawLength)
    {
        qint64 length = 0;
        if (Produce(std::numeric_limits<qint64>::max(), nullptr, length))
            m_length = length;
        Rewind();
    }

protected:
    bool Fill(qint64 pos, qint64 count) const override
    {
        if (pos < m_out)
            Rewind();
        qint64 skipped = 0;
        if (!Produce(pos - m_out, nullptr, skipped) || m_out != pos)
            return false;
        QByteArray window;
        window.reserve(qMin(qMax(count, kWindowSize), m_length - pos));
        qint64 produced = 0;
        if (!Produce(qMax(count, kWindowSize), &window, produced))
            return false;
        m_window = std::move(window);
        m_windowStart = pos;
        return true;
    }

private:
    void Rewind() const
    {
        m_raw = 0;
        m_out = 0;
        m_afterFF = false;
        m_block.clear();
        m_blockStart = 0;
    }

    // Takes up to `wanted` resynchronised bytes at the cursor, appending them
    // to `out` when given; `produced` says how many.
    bool Produce(qint64 wanted, QByteArray *out, qint64 &produced) const
    {
        produced = 0;
        while (produced < wanted && m_raw < m_rawLength) {
            if (m_raw >= m_blockStart + m_block.size()) {
                if (!m_device.seek(m_base + m_raw))
                    return false;
                m_block = m_device.read(qMin(kRawBlock, m_rawLength - m_raw));
                m_blockStart = m_raw;
                if (m_block.isEmpty())
                    return false;
            }
            const char *bytes = m_block.constData();
            const qint64 end = m_blockStart + m_block.size();
            while (produced < wanted && m_raw < end) {
                const char *at = bytes + (m_raw - m_blockStart);
                if (m_afterFF && *at == '\0') {
                    m_afterFF = false;
                    ++m_raw;
                    continue;
                }
                // Everything up to and with the next 0xFF goes through as it is.
                const qint64 limit = qMin(end - m_raw, wanted - produced);
                const void *ff = std::memchr(at, 0xFF, size_t(limit));
                const qint64 run = ff ? static_cast<const char *>(ff) - at + 1 : limit;
                if (out)
                    out->append(at, run);
                m_afterFF = ff != nullptr;
                m_raw += run;
                m_out += run;
                produced += run;
            }
        }
        return true;
    }

    QIODevice &m_device;
    qint64 m_base = 0;
    qint64 m_rawLength = 0;
    mutable qint64 m_raw = 0; // stored bytes consumed
    mutable qint64 m_out = 0; // resynchronised bytes produced
    mutable bool m_afterFF = false;
    mutable QByteArray m_block;
    mutable qint64 m_blockStart = 0;
};

} // namespace

std::shared_ptr<const FrameArea> FrameArea::OnDevice(QIODevice &device, qint64 base, qint64 length)
{
    return std::make_shared<DeviceArea>(device, base, length);
}

std::shared_ptr<const FrameArea> FrameArea::Resynchronised(QIODevice &device, qint64 base, qint64 rawLength)
{
    return std::make_shared<ResynchronisedArea>(device, base, rawLength);
}

std::shared_ptr<const FrameArea> FrameArea::InMemory(QByteArray bytes)
{
    return std::make_shared<MemoryArea>(std::move(bytes));
}

QByteArray FrameArea::Read(qint64 pos, qint64 count) const
{
    count = qMin(count, m_length - pos);
    if (pos < 0 || count <= 0)
        return {};
    const bool inWindow = pos >= m_windowStart && pos + count <= m_windowStart + m_window.size();
    if (!inWindow && !Fill(pos, count))
        return {};
    if (pos < m_windowStart)
        return {};
    return m_window.mid(pos - m_windowStart, count);
}

} // namespace wc::id3v2
