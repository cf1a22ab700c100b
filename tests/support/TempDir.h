/*
 * Gives each test a scratch folder backed by QTemporaryDir. file joins a name onto the folder,
 * write creates any missing parent folders before storing the bytes and returns the full path, and
 * read returns a file's whole content, or an empty array when it cannot be opened.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace wc::test {

// A scratch folder for one test, removed afterwards; paths end without '/'.
class TempDir {
public:
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QString write(const QString &name, const QByteArray &content) const
    {
        const QString full = file(name);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return full;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace wc::test
