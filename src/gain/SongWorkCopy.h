#pragma once

#include <QString>

namespace wc {

// A hidden copy of a song beside it (".<name>.gain-XXXXXX.<ext>", same
// folder, so on the same file system) that a tool changes in its place.
// Commit renames the copy over the song in one step, with the song's
// permissions and modification time, so at every moment the song's name
// holds either the old file or the completely changed one: a tool that is
// cancelled, killed or fails, and a program that dies, never leave a
// half-changed song (at most a hidden copy, which IsWorkCopyName tells and
// the next change of the song removes).
// An uncommitted copy is removed when the object goes. Blocks on the file
// system; any thread, one object per thread.
class SongWorkCopy {
public:
    explicit SongWorkCopy(const QString &song);
    ~SongWorkCopy();
    SongWorkCopy(const SongWorkCopy &) = delete;
    SongWorkCopy &operator=(const SongWorkCopy &) = delete;

    // Copies the song; false with the reason in error when it cannot be
    // read or the copy cannot be written whole (the partial copy is gone).
    bool Make(QString &error);
    const QString &Path() const { return m_copy; }
    // Puts the copy in the song's place (flushed to the disk first); false
    // with the reason when it cannot, and the song then stays as it was.
    bool Commit(QString &error);
    void Discard();

    static bool IsWorkCopyName(const QString &fileName);

private:
    bool CopyBytes(QString &error);
    // The copies of this song a killed program left (untouched for ten
    // minutes) go before a new one is made.
    void RemoveStaleCopies() const;

    QString m_song;
    QString m_copy;
};

} // namespace wc
