#include "recorder/QSBass.h"

#include "recorder/engine/EngineError.h"

// The stream copy writes the station's bytes as they arrive, unchanged, one
// file per title: a station without a usable encoder is still recorded, and
// the songs keep the station's own coding.

namespace wc {

void TQSBASSPlayer::CopyTitleChanged(const QString &title)
{
    if (CopyState == 0) {
        CurrentTitle = title;
        return;
    }
    CopyState = 0;
    CloseCopyFile();
    if (OnRecorderChange)
        OnRecorderChange(CurrentChannel, rsWaiting);
    if (!CopyFile.isEmpty() && OnRecorderEndSong)
        OnRecorderEndSong(CurrentChannel, CopyFile);
    CurrentTitle = title;
    QString path = CopyPath;
    QString name = CurrentTitle;
    bool doEncode = true;
    if (OnRecorderNewSong)
        OnRecorderNewSong(CurrentChannel, path, name, doEncode);
    if (!doEncode)
        CurrentTitle.clear();
    CopyFile = path + QLatin1Char('/') + name + CopyExt;
    if (WorkingFile)
        CopyFile = WorkingFile(CopyFile);
    CopyState = 1;
    if (!CurrentTitle.isEmpty() && OnRecorderChange)
        OnRecorderChange(CurrentChannel, rsRecording);
}

void TQSBASSPlayer::CopyBytes(int slot, quint64 generation, const QByteArray &bytes, bool end)
{
    TBassChannel *channel = SlotAt(slot);
    if (!channel || channel->Generation != generation)
        return;
    channel->StreamBytes += bytes.size();
    if (end) {
        if (m_copyFile.isOpen()) {
            CloseCopyFile();
            CopyState = 1;
        }
        return;
    }
    if (CopyState == 0 || CurrentTitle.isEmpty() || CurrentTitle == QLatin1String("*"))
        return;
    if (CopyState == 1) {
        CloseCopyFile();
        CopyState = 2;
    }
    if (!m_copyFile.isOpen()) {
        if (CopyFile.isEmpty())
            return; // nowhere to write: the bytes of this moment are lost
        m_copyFile.setFileName(CopyFile);
        if (!m_copyFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Told once, not at every block: the song is lost, and the owner
            // must hear it. NewOnly: a recording never replaces a file.
            CopyFile.clear();
            ReportError(int(engine::EngineError::Create));
            return;
        }
    }
    m_copyFile.write(bytes);
}

void TQSBASSPlayer::CloseCopyFile()
{
    if (m_copyFile.isOpen())
        m_copyFile.close();
}

void TQSBASSPlayer::StopStreamCopy()
{
    CopyState = 0;
    CloseCopyFile();
    if (OnRecorderChange)
        OnRecorderChange(CurrentChannel, rsClose);
}

} // namespace wc
