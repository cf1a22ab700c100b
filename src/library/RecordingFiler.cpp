#include "library/RecordingFiler.h"

#include "config/PathHelpers.h"
#include "config/ZephraSettings.h"
#include "library/PlayList.h"
#include "library/PlayListRecordPlaylist.h"
#include "library/TemporaryRecording.h"
#include "metadata/MPEGaudio.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace wc {

const QString RecordingFiler::EncoderText = QStringLiteral("recorded by Wavecatchery.FM");

namespace {

bool renameRecording(const QString &from, const QString &to, bool replace)
{
    // QFile::rename never replaces; rename(2) replaces in one step.
    if (!replace)
        return QFile::rename(from, to);
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

RecordingFiler::RecordingFiler(std::unique_ptr<IRecordPlaylist> playlist)
    : Rename(renameRecording)
    , m_playlist(playlist ? std::move(playlist) : std::make_unique<PlayListRecordPlaylist>())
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

RecordingFiler::Result RecordingFiler::File(const QString &recordedFile, Completeness completeness)
{
    Result result;
    result.file = recordedFile;
    result.completeness = completeness;
    if (recordedFile.isEmpty())
        return result;
    m_playlist->LoadFromFile(m_path);
    return completeness == Completeness::Whole ? FileWhole(result) : FilePartial(result);
}

QList<RecordingFiler::Leftover> RecordingFiler::FileLeftovers()
{
    QList<Leftover> filed;
    for (const QString &recording : TemporaryRecordingsIn(Settings().MusicDir()))
        filed.append({recording, File(recording, Completeness::Stopped)});
    return filed;
}

RecordingFiler::Result RecordingFiler::FileWhole(Result result)
{
    // The wished name is taken only now that the song is whole and done;
    // a file that took it meanwhile is never replaced.
    if (const QString filed = FiledRecordingName(result.file); filed != result.file) {
        if (!Rename(result.file, filed, false)) {
            result.outcome = Outcome::Refused;
            return result;
        }
        result.file = filed;
    }
    // A file the playlist refuses (it duplicates an entry) is left as it is:
    // neither it nor the matching entry is tagged or deleted on its account.
    if (!m_playlist->AddFile(result.file)) {
        result.outcome = Outcome::Refused;
        return result;
    }
    KeepOrDelete(result, Outcome::Kept, QString());
    const QString partial = PartialFileName(result.file);
    if (result.outcome != Outcome::TooShort && QFileInfo::exists(partial)) {
        DeleteListed(partial);
        result.replacedPartial = partial;
        Save();
    }
    return result;
}

RecordingFiler::Result RecordingFiler::FilePartial(Result result)
{
    const QString partial = PartialFileName(FiledRecordingName(result.file));
    const bool replacing = QFileInfo::exists(partial);
    if (replacing) {
        TMPEGaudio &analyser = MPEGAnalyser();
        analyser.LoadFromFile(partial);
        const double kept = analyser.Duration();
        analyser.LoadFromFile(result.file);
        if (analyser.Duration() <= kept) {
            result.seconds = int(analyser.Duration());
            result.outcome = Outcome::ShorterPartial;
            QFile::remove(result.file);
            return result;
        }
    }
    // The wished name stays free, so the wish stays open. The kept partial
    // recording goes only once the longer one has its name: when the rename
    // fails, it and its entry stay as they were, and the new recording is
    // left under its own name (filed as a leftover on the next start).
    if (!Rename(result.file, partial, replacing)) {
        result.outcome = Outcome::Refused;
        return result;
    }
    if (replacing) {
        if (m_playlist->SelectFile(partial))
            m_playlist->DeleteCurrent();
        result.replacedPartial = partial;
    }
    result.file = partial;
    if (!m_playlist->AddFile(partial)) {
        result.outcome = Outcome::Refused;
        return result;
    }
    KeepOrDelete(
        result, Outcome::KeptPartial, PartialWord() + QStringLiteral(": ") + CompletenessText(result.completeness));
    if (!result.replacedPartial.isEmpty() && result.outcome == Outcome::TooShort)
        Save();
    return result;
}

void RecordingFiler::KeepOrDelete(Result &result, Outcome kept, const QString &comment)
{
    result.seconds = m_playlist->CurrentDurationSeconds();
    if (result.seconds > Settings().MinDuration()) {
        if (!comment.isEmpty())
            m_playlist->SetCurrentComment(comment);
        // A song whose tags cannot be written stays and is listed, and the
        // failure is told rather than taken for success.
        bool tagged = false;
        try {
            tagged = m_playlist->WriteCurrentTags(EncoderText);
        } catch (...) {
        }
        result.outcome = tagged ? kept : Outcome::TagsFailed;
        Save();
    } else {
        result.outcome = Outcome::TooShort;
        QFile::remove(m_playlist->CurrentFullPath());
        m_playlist->DeleteCurrent();
    }
}

void RecordingFiler::DeleteListed(const QString &file)
{
    if (m_playlist->SelectFile(file))
        m_playlist->DeleteCurrent();
    QFile::remove(file);
}

} // namespace wc
