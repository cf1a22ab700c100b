#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QIODevice;

namespace wc {

// The classic genre table of ID3v1 (and of numeric ID3v2 genres).
extern const QStringList &GenreNames(); // the 148 names, index 0..147
QString GenreNameOf(unsigned index);    // empty for 148 and above
int GenreIndexOf(const QString &name);  // 254 when none
void FillGenreList(QStringList &list);

// The 128-byte tag at the end of an MP3 file, versions 1.0 and 1.1.
class TID3v1 {
public:
    TID3v1();
    void Reset();

    // True when the last 128 bytes could be read, tag or not; Exists() tells.
    bool LoadFromFile(const QString &fileName);
    bool LoadFromDevice(QIODevice &device);
    // True when there was no tag or it was cut off.
    bool RemoveFromFile(const QString &fileName);
    // Overwrites an existing tag in place, otherwise appends one.
    bool SaveToFile(const QString &fileName);

    bool Exists() const { return FExists; }
    quint8 Version() const { return FVersion; } // 1 = v1.0, 2 = v1.1
    const QString &Title() const { return FTitle; }
    const QString &Artist() const { return FArtist; }
    const QString &Album() const { return FAlbum; }
    const QString &Year() const { return FYear; }
    const QString &Comment() const { return FComment; }
    quint8 Track() const { return FTrack; }     // 0 = none
    quint8 GenreID() const { return FGenreID; } // 255 = none

    void SetTitle(const QString &value);
    void SetArtist(const QString &value);
    void SetAlbum(const QString &value);
    void SetYear(const QString &value);
    void SetComment(const QString &value);
    void SetGenreID(quint8 value);

private:
    bool FExists = false;
    quint8 FVersion = 1;
    QString FTitle;
    QString FArtist;
    QString FAlbum;
    QString FYear;
    QString FComment;
    quint8 FTrack = 0;
    quint8 FGenreID = 255;
};

} // namespace wc
