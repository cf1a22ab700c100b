#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace wc {

// An INI file with the semantics of private-profile files: sections and keys
// are matched ignoring letter case, every write reaches the file at once, and
// keys, sections and comments the program does not know survive a write.
// A missing file reads as empty and is created by the first write.
//
// Reads see changes other processes made to the file (the file is re-read when
// its size or time stamp changed). Files are stored as UTF-8; a file that is
// not valid UTF-8 is read as Windows-1252, the encoding older installations
// wrote, and saved as UTF-8 on the next write, so no character is lost.
//
// Not thread-safe: the user-interface thread owns it.
class IniFile {
public:
    explicit IniFile(QString path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &path() const { return m_path; }

    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &fallback) const;
    // A value that is not a whole number gives the fallback.
    int readInteger(const QString &section, const QString &key, int fallback) const;
    // Read as an integer: 0 is false, any other number true.
    bool readBool(const QString &section, const QString &key, bool fallback) const;

    // Each returns false when the file could not be written; the file then
    // keeps its former content.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool eraseKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // From now on the file is written readable and writable by its owner
    // only (0600), for as long as it holds a secret.
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }
    bool ownerOnly() const { return m_ownerOnly; }

private:
    struct Data;
    // What tells the file on disk changed: one stat, no time conversion
    // (every read asks). The inode tells a file replaced by a rename.
    struct Stamp {
        qint64 size = -1; // -1: no file
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        bool operator==(const Stamp &) const = default;
    };
    static Stamp StampOf(const QString &path);
    void refresh() const;
    bool save();

    QString m_path;
    mutable std::unique_ptr<Data> m_data;
    mutable Stamp m_loaded;
    bool m_ownerOnly = false;
};

} // namespace wc
