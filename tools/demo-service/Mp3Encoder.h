#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

namespace wc::demo {

// The full path of the encoder program: `program` itself when it contains a
// '/' and is executable, else its PATH look-up; empty when there is none.
QString FindEncoder(const QString &program);

// Encodes interleaved stereo float PCM at 44.1 kHz (full scale = 1.0) to
// MP3, CBR 128 kbit/s, 44.1 kHz, joint stereo, without the leading info
// frame: every frame has the nominal size (417 or 418 bytes), so the file is
// nothing but audio frames and 16000 bytes last one second.
//
// Runs the encoder program (a lame command line) and blocks until it has
// finished: about 1/50 of the audio's duration here. Setting `cancel` makes
// it stop feeding and return empty soon. Empty with `error` set on failure.
// Any thread; nothing shared.
QByteArray EncodeMp3(const std::vector<float> &pcm, const QString &program, const std::atomic<bool> *cancel = nullptr,
    QString *error = nullptr);

} // namespace wc::demo
