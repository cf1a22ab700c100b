// A station's ICY metadata: after every metaint bytes of audio a length byte
// and that many 16-byte units of text, "StreamTitle='A - B';StreamUrl='';".
// The station decides every byte. Splitting the stream must not depend on
// how the network cuts it into pieces, and the title read from a block must
// appear in its text; a title we put in a block ourselves reads back as it
// was, unless it holds what reads as the end of the field.
//
// Input: a first byte 0 and the text of one block, or a first byte n > 0
// (the metaint) and stream bytes.
#include "recorder/QSBass.h"
#include "recorder/engine/IcyProtocol.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace wc;

struct Split {
    QByteArray audio;
    QList<QByteArray> blocks;
};

// The stream fed in pieces of 1 to 37 bytes, from a fixed sequence, or whole
// when step is 0.
Split Feed(qint64 metaInt, const QByteArray &stream, quint32 step)
{
    Split split;
    engine::IcyMetadataSplitter splitter(metaInt);
    const auto audio = [&split](const char *data, qint64 size) {
        if (size <= 0)
            std::abort(); // runs are never empty
        split.audio.append(data, size);
    };
    const auto metadata = [&split](const QByteArray &block) { split.blocks.append(block); };
    if (step == 0) {
        splitter.Feed(stream.constData(), stream.size(), audio, metadata);
        return split;
    }
    quint32 state = step;
    for (qsizetype at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        const qsizetype piece = qMin<qsizetype>(1 + (state >> 16) % 37, stream.size() - at);
        splitter.Feed(stream.constData() + at, piece, audio, metadata);
        at += piece;
    }
    return split;
}

void CheckTitle(const QString &text)
{
    const QString title = TQSBASSPlayer::StreamTitle(text);
    if (!text.contains(title))
        std::abort();

    static const QRegularExpression fieldEnd(QStringLiteral("';\\s*[A-Za-z_]+="));
    if (fieldEnd.match(text).hasMatch())
        return;
    const QString block = QStringLiteral("StreamTitle='") + text + QStringLiteral("';StreamUrl='';");
    if (TQSBASSPlayer::StreamTitle(block) != text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] == 0) {
        CheckTitle(engine::DecodeStationText(rest));
        return 0;
    }

    const qint64 metaInt = data[0];
    const Split whole = Feed(metaInt, rest, 0);
    const Split pieces = Feed(metaInt, rest, quint32(size));
    if (pieces.audio != whole.audio || pieces.blocks != whole.blocks)
        std::abort();
    if (whole.audio.size() + whole.blocks.size() > rest.size())
        std::abort();
    for (const QByteArray &block : whole.blocks) {
        if (block.isEmpty() || block.endsWith('\0') || block.size() > 255 * 16)
            std::abort();
        CheckTitle(engine::DecodeStationText(block));
    }
    return 0;
}
