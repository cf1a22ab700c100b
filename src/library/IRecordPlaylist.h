#pragma once

#include <QString>

namespace wc {

// The day's record playlist as the filing of recordings uses it. The
// playlist model provides the real one (PlayListRecordPlaylist); tests give
// a fake.
class IRecordPlaylist {
public:
    virtual ~IRecordPlaylist() = default;
    virtual void Clear() = 0;
    virtual bool LoadFromFile(const QString &path) = 0;
    virtual bool SaveToFile(const QString &path) = 0;
    // Adds a song file read from its tags; the new entry becomes current.
    // False when the file was refused (e.g. a duplicate): nothing is current.
    virtual bool AddFile(const QString &path) = 0;
    // Duration of the current entry in whole seconds.
    virtual int CurrentDurationSeconds() const = 0;
    // Full path of the current entry's file.
    virtual QString CurrentFullPath() const = 0;
    // Makes the entry of the file at `path` current; false when none is.
    virtual bool SelectFile(const QString &path) = 0;
    // Sets the current entry's comment, written with its tags.
    virtual void SetCurrentComment(const QString &comment) = 0;
    // Writes the current entry's tags with the given encoder text.
    virtual bool WriteCurrentTags(const QString &encoderText) = 0;
    // Removes the current entry (the file is not touched).
    virtual void DeleteCurrent() = 0;
};

} // namespace wc
