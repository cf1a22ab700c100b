#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

class QIODevice;

namespace wc {

// The ID3v2 tag at the start of an MP3 file: reads major versions 2, 3 and 4
// into a fixed set of text fields and writes them back as version 2.3.
// Frames it does not manage are carried over into the new tag on a save.
class TID3v2 {
public:
    TID3v2();
    void Reset();

    // False only when the first 10 bytes cannot be read.
    bool LoadFromFile(const QString &fileName);
    bool LoadFromDevice(QIODevice &device);
    bool SaveToFile(const QString &fileName);

    bool Exists() const { return FExists; }
    quint8 VersionID() const { return FVersionID; }
    qint32 Size() const { return FSize; } // whole tag in bytes, 0 without one
    const QString &Title() const { return FTitle; }
    const QString &Artist() const { return FArtist; }
    const QString &Album() const { return FAlbum; }
    quint16 Track() const { return FTrack; }
    const QString &TrackString() const { return FTrackString; }
    const QString &Year() const { return FYear; }
    const QString &Genre() const { return FGenre; }
    const QString &Comment() const { return FComment; }
    const QString &Composer() const { return FComposer; }
    const QString &Encoder() const { return FEncoder; }
    const QString &Rights() const { return FRights; }
    const QString &Language() const { return FLanguage; }
    const QString &Link() const { return FLink; }

    void SetTitle(const QString &value);
    void SetArtist(const QString &value);
    void SetAlbum(const QString &value);
    void SetYear(const QString &value);
    void SetGenre(const QString &value);
    void SetComment(const QString &value);
    void SetEncoder(const QString &value);
    // A user text frame (TXXX) the next save writes, replacing any of that
    // description (any case); an empty text removes such frames.
    void SetUserText(const QString &description, const QString &text);
    // The text of the user text frame (TXXX) of that description (any case)
    // as set or as the last load found it; empty without one.
    QString UserText(const QString &description) const;

    // Makes the next file rebuilds fail once this many bytes of the new file
    // have been written; a negative value switches the failure off.
    static void SetWriteFailureForTesting(qint64 afterBytes);

private:
    bool FExists = false;
    quint8 FVersionID = 0;
    qint32 FSize = 0;
    QString FTitle;
    QString FArtist;
    QString FAlbum;
    quint16 FTrack = 0;
    QString FTrackString;
    QString FYear;
    QString FGenre;
    QString FComment;
    QString FComposer;
    QString FEncoder;
    QString FRights;
    QString FLanguage;
    QString FLink;
    QList<QPair<QString, QString>> FUserTexts;
    QList<QPair<QString, QString>> FLoadedUserTexts;
};

} // namespace wc
