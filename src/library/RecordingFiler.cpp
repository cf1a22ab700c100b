#include "library/RecordingFiler.h"

#include "config/PathHelpers.h"
#include "config/ZephraSettings.h"
#include "library/PlayListRecordPlaylist.h"

#include <QFile>
#include <QLocale>

namespace wc {

const QString RecordingFiler::EncoderText = QStringLiteral("recorded by Wavecatchery.FM");

RecordingFiler::RecordingFiler(std::unique_ptr<IRecordPlaylist> playlist)
    : m_playlist(playlist ? std::move(playlist) : std::make_unique<PlayListRecordPlaylist>())
{
}

QString RecordingFiler::PlaylistNameFor(const QDate &day)
{
    return Settings().Text(QStringLiteral("TXT_RecordPlayliste"))
        + QLocale::c().toString(day, QStringLiteral(" MMM (dd) yyyy"));
}

void RecordingFiler::Prepare(const QDate &day)
{
    m_name = PlaylistNameFor(day);
    m_path = WithSeparator(Settings().PlaylistDir()) + m_name + Settings().PlaylistExt();
    m_playlist->Clear();
    if (QFile::exists(m_path))
        m_playlist->LoadFromFile(m_path);
    else
        m_playlist->SaveToFile(m_path);
}

bool RecordingFiler::Save() { return m_playlist->SaveToFile(m_path); }

RecordingFiler::Result RecordingFiler::File(const QString &recordedFile)
{
    Result result;
    result.file = recordedFile;
    if (recordedFile.isEmpty())
        return result;
    m_playlist->LoadFromFile(m_path);
    // A file the playlist refuses (it duplicates an entry) is left as it is:
    // neither it nor the matching entry is tagged or deleted on its account.
    if (!m_playlist->AddFile(recordedFile)) {
        result.outcome = Outcome::Refused;
        return result;
    }
    result.seconds = m_playlist->CurrentDurationSeconds();
    if (result.seconds > Settings().MinDuration()) {
        // A song whose tags cannot be written stays and is listed, and the
        // failure is told rather than taken for success.
        bool tagged = false;
        try {
            tagged = m_playlist->WriteCurrentTags(EncoderText);
        } catch (...) {
        }
        result.outcome = tagged ? Outcome::Kept : Outcome::TagsFailed;
        Save();
    } else {
        result.outcome = Outcome::TooShort;
        QFile::remove(m_playlist->CurrentFullPath());
        m_playlist->DeleteCurrent();
    }
    return result;
}

} // namespace wc
