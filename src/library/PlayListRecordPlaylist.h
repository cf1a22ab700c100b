/*
 * Declares the IRecordPlaylist implementation that is backed by one TPlayList it owns; SelectFile
 * picks the entry that the current-entry calls then use.
 */
#pragma once

#include "library/IRecordPlaylist.h"
#include "library/PlayList.h"

namespace wc {

// The record playlist over the playlist model and its file format.
class PlayListRecordPlaylist final : public IRecordPlaylist {
public:
    void Clear() override;
    bool LoadFromFile(const QString &path) override;
    bool SaveToFile(const QString &path) override;
    bool AddFile(const QString &path) override;
    int CurrentDurationSeconds() const override;
    QString CurrentFullPath() const override;
    bool SelectFile(const QString &path) override;
    void SetCurrentComment(const QString &comment) override;
    bool WriteCurrentTags(const QString &encoderText) override;
    void DeleteCurrent() override;

private:
    // Held by value, so the list lives exactly as long as this object.
    TPlayList m_list;
};

} // namespace wc
