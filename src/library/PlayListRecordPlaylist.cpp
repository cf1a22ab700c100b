/*
 * Adapts the playlist model to IRecordPlaylist by forwarding each call to the owned TPlayList. The
 * entry selected there is the current one that the duration, path, comment, tag and delete calls
 * act on.
 */
#include "library/PlayListRecordPlaylist.h"

namespace wc {

void PlayListRecordPlaylist::Clear() { m_list.Clear(); }

bool PlayListRecordPlaylist::LoadFromFile(const QString &path)
{
    // Success is judged by the list holding a file name once the load is done.
    m_list.LoadFromFile(path);
    return !m_list.FileName().isEmpty();
}

bool PlayListRecordPlaylist::SaveToFile(const QString &path) { return m_list.SaveToFile(path); }

bool PlayListRecordPlaylist::AddFile(const QString &path) { return m_list.AddFile(path) >= 0; }

int PlayListRecordPlaylist::CurrentDurationSeconds() const { return DaysToWholeSeconds(m_list.Duration()); }

QString PlayListRecordPlaylist::CurrentFullPath() const { return m_list.FullPath(); }

bool PlayListRecordPlaylist::SelectFile(const QString &path)
{
    // Selects each entry in turn until its full path matches, which leaves the match selected;
    // with no match, Select(-1) clears the selection.
    for (int i = 0; i < m_list.Count(); ++i) {
        m_list.Select(i);
        if (m_list.FullPath() == path)
            return true;
    }
    m_list.Select(-1);
    return false;
}

void PlayListRecordPlaylist::SetCurrentComment(const QString &comment)
{
    if (TPlayListType *entry = m_list.Current())
        entry->SetCommentText(comment);
}

bool PlayListRecordPlaylist::WriteCurrentTags(const QString &encoderText)
{
    if (!m_list.Current())
        return false;
    return WriteTags(m_list.Artist(), m_list.Title(), m_list.Comment(), m_list.Album(), m_list.Year(), m_list.Genre(),
        m_list.FullPath(), encoderText);
}

void PlayListRecordPlaylist::DeleteCurrent() { m_list.Delete(m_list.CurrentIndex()); }

} // namespace wc
