#pragma once

#include <QString>
#include <QStringList>

namespace wc {

// A recording is written under a name of its own and takes its filed name
// (the wished one, or the partial one) only when it is filed. A recording
// cut short by a crash or a kill therefore never stands under the wished
// name, where the skip test would take it for the whole song and block the
// wish for ever; it is found and filed as partial on the next start.
//
// The name is hidden and ends in a suffix no filed song has:
// "<folder>/.<artist> - <title>.MP3.recording". Filed names never begin with
// a dot (file name parts are stripped of leading dots), so the two kinds
// never meet.

// Where the recording that will be filed as `filedFile` is written.
QString TemporaryRecordingName(const QString &filedFile);

// Whether `file` (a path or a bare file name) is named as a recording
// still being written, or left so by an earlier run.
bool IsTemporaryRecording(const QString &file);

// The file a temporary recording is filed as; `temporaryFile` itself when
// it is not named as one.
QString FiledRecordingName(const QString &temporaryFile);

// The temporary recordings in a folder, as full paths, sorted by name.
QStringList TemporaryRecordingsIn(const QString &folder);

} // namespace wc
