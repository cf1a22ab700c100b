#pragma once

#include <QString>

namespace wc {

// Keeps only the part [fromSeconds, toSeconds) of an MP3 file, cut at frame
// boundaries, without decoding: tags at the start (ID3v2) and the end
// (ID3v1) stay, a VBR/encoder information frame is dropped (its counts would
// be wrong afterwards). The file is replaced atomically; on any failure it
// is left as it was and the result is false.
bool CutMpegAudio(const QString &path, double fromSeconds, double toSeconds);

} // namespace wc
