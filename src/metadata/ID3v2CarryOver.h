#pragma once

#include "metadata/ID3v2Frames.h"
#include "metadata/ID3v2TagBody.h"

#include <QByteArray>
#include <QStringList>

class QIODevice;

// What of an old tag goes over into the 2.3 tag a save writes: every frame
// the fields do not replace, renamed from 2.2, re-encoded and reshaped from
// 2.4 where 2.3 knows the frame in another form, and left out where it has
// no 2.3 equivalent or asks to go when the tag changes.
namespace wc::id3v2 {

// The carried frames as whole 2.3 frames, in tag order, read from the tag at
// the start of `song`. Large frames are referred to, not read: `song` must
// stay open and unchanged until the body is written. User text frames (TXXX)
// whose description is among `replacedUserTexts` (any case) are left out:
// the new tag holds them anew.
TagBody CarriedFrames(QIODevice &song, const TagHeader &header, const QStringList &replacedUserTexts = {});

} // namespace wc::id3v2
