#pragma once

#include "library/Records.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace wc {

class TMPEGaudio;

// One song of a playlist, filled from the song file when it is added.
struct TPlayListType : TRecord {
    static constexpr int CommentSize = 30;

    QString Title;  // normalised title
    QString Artist; // normalised artist
    // The comment as a fixed buffer of 30 characters (zero-filled) and the
    // length of its text: rating, situation and gain live in positions 1-7 of
    // the buffer and may be written there without the text growing.
    QString CommentBuffer = EmptyCommentBuffer();
    int CommentLength = 0;
    QString Album;    // normalised album
    QString Year;     // at most 4 characters
    QString Genre;    // at most 30 characters
    QString Path;     // folder of the song file, with its closing '/'
    QString FileName; // file name with extension
    bool FileExists = false;
    qint32 FileLength = 0;
    bool HasID3v1 = false;
    bool HasID3v2 = false;
    double Duration = 0; // whole seconds, as a fraction of a day
    qint32 SampleRateKHz = 0;
    qint32 BitRate = 0;
    QString ChannelMode;
    qint32 Index = 0; // the list's size when the entry was added
    bool Marked = false;
    bool Playing = false;
    bool Highlighted = false;
    bool TagChanged = false;
    bool Moved = false;
    qint32 UserValue = -1;
    qint32 StartPosition = 0;
    QString ListName;
    // Digests of the duplicate test's keys, kept by the list.
    size_t PathDigest = 0;
    size_t TitleDigest = 0;

    // One buffer of zeros that entries without a comment share: a long list
    // holds each text once.
    static const QString &EmptyCommentBuffer();
    QString Comment() const { return CommentBuffer.left(CommentLength); }
    void SetCommentText(const QString &text);
    int DurationSeconds() const;
};

// Seconds <-> the day fractions entries keep their durations in.
double SecondsToDays(double seconds);
int DaysToWholeSeconds(double days);

// The ordered list of songs every part of the program works with, stored as a
// playlist file with one path per line. It can mirror its entries as display
// lines in an attached string list, and tells about its changes by signals.
// User-interface thread only (it shares the one MPEG analyser).
class TPlayList : public QObject, public TRecordList<TPlayListType> {
    Q_OBJECT
public:
    explicit TPlayList(QObject *parent = nullptr);
    ~TPlayList() override;

    bool Modified = false;
    bool AllowDuplicateTitles = false;
    bool AllowDuplicatePaths = false;
    bool Descending = false;
    int DisplayFormat = 0; // 0 short lines, 4 long lines, others empty

    const QString &FileName() const { return m_fileName; }

    // Selects the entry at index and returns it (null when out of range).
    TPlayListType *SelectEntry(int index);
    // The entry at index without selecting it (null when out of range).
    const TPlayListType *EntryAt(int index) const
    {
        return index >= 0 && index < Count() ? static_cast<const TPlayListType *>(RecordAt(index)) : nullptr;
    }
    void Delete(int index) override;
    void Clear() override;

    // Adds a song; empty title or artist take the file's tags and name.
    // Returns the new index, or -1 for a duplicate.
    int AddFile(const QString &fileName, const QString &title = QString(), const QString &artist = QString(),
        const QString &comment = QString(), const QString &album = QString(), const QString &year = QString(),
        int genreID = 254, bool highlighted = false);
    void AddEntryCopy(const TPlayListType *entry);
    void MoveEntry(int fromIndex, int toIndex);
    // Lines longer than this name no song; they are left out (and told in
    // LoadProblems), so a broken list cannot take the memory.
    static constexpr int MaxLineLength = 4096;
    void LoadFromFile(const QString &fileName);
    // The same from the file's bytes already in memory: relative lines are
    // resolved against fileName's folder, which need not exist, and
    // FileName() becomes fileName. The songs named are read as on a load.
    void LoadFromBytes(const QByteArray &bytes, const QString &fileName);
    void LoadFromStrings(const QStringList &lines);
    // What the last load left out, one sentence each, for the user to see.
    const QStringList &LoadProblems() const { return m_loadProblems; }
    // Writes the list beside the old file and renames it into place, so the
    // old list or the complete new one is there at every moment. False when
    // the list could not be written; Modified then stays as it was.
    bool SaveToFile(const QString &fileName);
    // The bytes SaveToFile writes: each song's full path in UTF-8, CR LF.
    QByteArray ToBytes() const;
    void SetFileName(const QString &fileName);
    void AttachStrings(QStringList *list) { m_strings = list; }
    QStringList *Strings() const { return m_strings; }

    QString DisplayLine(int number) const;
    void RefreshLine();

    // Fields of the current entry; without one: empty, 0 or false, except
    // FileLength, SampleRateKHz, BitRate, UserValue (-1) and Gain (256).
    QString Title() const;
    QString Artist() const;
    QString Album() const;
    QString Comment() const;
    QString Year() const;
    QString Genre() const;
    QString Path() const;
    QString EntryFileName() const;
    QString FullPath() const;
    bool FileExists() const;
    qint32 FileLength() const;
    double Duration() const;
    qint32 SampleRateKHz() const;
    qint32 BitRate() const;
    QString ChannelMode() const;
    bool Marked() const;
    bool Playing() const;
    bool Highlighted() const;
    qint32 UserValue() const;
    qint32 StartPosition() const;
    QString ListName() const;
    int Rating() const;
    int Situation() const;
    int Gain() const;
    bool GainSet() const { return Gain() < 256; }

    void SetTitle(const QString &value);
    void SetArtist(const QString &value);
    void SetAlbum(const QString &value);
    void SetGenre(const QString &value);
    void SetYear(const QString &value);
    void SetDuration(double days);
    void SetPlaying(bool value);
    void SetMarked(bool value);
    void SetHighlighted(bool value);
    void SetUserValue(qint32 value);
    void SetStartPosition(qint32 value);
    void SetListName(const QString &value);
    void SetRating(int value);
    void SetSituation(int value);
    void SetGain(int value);
    void RefreshAudioInfo();

    qint64 TotalFileLength();
    double TotalDuration();
    void Shuffle();
    // Orders the entries by key (1 artist, 2 title, 3 duration, 4 path,
    // 5 album, 6 bit rate, 7 rating, 8 list name, 0/-1 order of adding);
    // an entry 0 that is playing stays first.
    void Sort(int key);
    void SetAscending() { Descending = false; }
    void SetDescending() { Descending = true; }

signals:
    void OnChange();
    void OnClear();
    void OnDelete(int index);
    void OnAdd(const QString &line);
    void OnMove(int fromIndex, int toIndex);
    void OnPlayingChange(bool value);

private:
    // pathKey and titleKey are the upper-case forms the entries keep.
    bool IsDuplicate(const QString &pathKey, const QString &titleKey, const QString &title, const QString &artist);
    void RebuildLines();
    QString SortKey(int key, int position);
    void FillAudioInfo(TPlayListType &entry, const TMPEGaudio &analyser) const;

    // Digests of every entry's keys for the duplicate test, so adding to a
    // long list does not compare with each entry (a hit, which may be a
    // collision, is confirmed by a scan). Titles and artists change through
    // SetTitle and SetArtist only.
    static QString MakeTitleKey(const QString &title, const QString &artist);
    void UpdateKeys(TPlayListType &entry);
    void IndexEntry(const TPlayListType &entry, int delta);
    void AddLine(QStringView line, const QString &folder, int number);
    // The entries of one folder share its text.
    QString SharedFolder(const QString &folder);

    QStringList *m_strings = nullptr;
    QString m_fileName;
    QStringList m_loadProblems;
    QHash<size_t, int> m_pathKeys;
    QHash<size_t, int> m_titleKeys;
    QSet<QString> m_folders;
};

// The analyser every playlist and WriteTags share.
TMPEGaudio &MPEGAnalyser();

// The text of a playlist or lock file: UTF-8, or Windows-1252 as older
// programs wrote them; a byte-order mark is dropped.
QString DecodePlaylistText(const QByteArray &bytes);

// The first seven characters of a comment: rating digit, two-digit situation,
// signed three-digit gain.
QString CommentPrefix(int rating, int situation, int gain);

// Writes the tags of a song file; fields not given keep what the file holds.
// True only when every tag the file holds now carries the values: false when
// the file could not be written (it is left as it was), or when only an
// ID3v1 tag could be added while the ID3v2 one keeps its old texts.
bool WriteTags(const QString &artist, const QString &title, const QString &comment, const QString &album,
    const QString &year, const QString &genre, const QString &fileName, const QString &encoder);

} // namespace wc
