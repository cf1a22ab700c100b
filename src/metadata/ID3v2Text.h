#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Texts inside ID3v2 frame data. Reading knows the four encodings of the
// encoding byte (0 Windows-1252, 1 UTF-16 with byte order mark, 2 UTF-16BE,
// 3 UTF-8); writing uses only 0 (as Latin-1) and 1 (UTF-16LE with mark), the
// two that version 2.3 and every player know. Pure functions of their
// arguments; malformed data gives shortened or empty texts, never a failure.
namespace wc::id3v2 {

// Control characters and blanks at both ends go: writers pad with them.
QString TrimControls(const QString &text);

// The text of a text frame (T...): encoding byte, text up to its terminator.
QString PlainContent(const QByteArray &data);

struct Described {
    QString description;
    QString text;
};

// Comment (withLanguage) and link frames: encoding, a comment's three
// language bytes, a terminated description, then the text; latin1Text for
// links, whose text is Latin-1 whatever the encoding byte says.
Described ParseDescribed(const QByteArray &data, bool withLanguage, bool latin1Text);

// Indexes into `contents` (comment frames with withLanguage, else link
// frames) of the frames that hold the user's comment or link, in order.
std::vector<size_t> UserDescribedFrames(const std::vector<QByteArray> &contents, bool withLanguage);

// Frame data as written: Latin-1 where the text allows, UTF-16 otherwise.
QByteArray TextFrameData(const QString &text);
QByteArray CommentFrameData(const QString &text);
QByteArray LinkFrameData(const QString &url);
// A user text frame (TXXX): encoding, terminated description, text.
QByteArray UserTextFrameData(const QString &description, const QString &text);
// A text frame in Latin-1 without looking at the text: for texts made of
// digits only.
QByteArray SimpleTextData(const QString &text);

// Rewrites frame data (at least its encoding byte) in UTF-16BE or UTF-8 as
// Latin-1 or UTF-16LE. `layout` names the pieces: E the encoding byte, which
// comes first, 1/3 that many fixed bytes, L a terminated Latin-1 string, S a
// terminated string, * strings up to the end, B binary up to the end. Empty
// when a fixed piece or a Latin-1 string is cut short.
std::optional<QByteArray> Reencode(const QByteArray &body, const char *layout);

} // namespace wc::id3v2
