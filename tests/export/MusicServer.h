#pragma once

#include "support/TempDir.h"

#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace wc::test {

// A real music server (mpd) for one test: loopback only, on a free port and
// on a local socket, with its music, playlists and database in a scratch
// folder, and a null audio output. Stopped when the object goes.
class MusicServer {
public:
    MusicServer()
    {
        m_dir.write("music/.keep", "");
        m_dir.write("playlists/.keep", "");
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        const QString config
            = QStringLiteral("music_directory \"%1\"\n"
                             "playlist_directory \"%2\"\n"
                             "db_file \"%3\"\n"
                             "log_file \"%4\"\n"
                             "bind_to_address \"127.0.0.1\"\n"
                             "bind_to_address \"%5\"\n"
                             "port \"%6\"\n"
                             "auto_update \"no\"\n"
                             "audio_output {\n type \"null\"\n name \"null\"\n}\n")
                  .arg(MusicFolder(), m_dir.file("playlists"), m_dir.file("db"), m_dir.file("log"), Socket())
                  .arg(m_port);
        m_dir.write("mpd.conf", config.toUtf8());
        m_process.start(QStringLiteral("mpd"), {"--no-daemon", m_dir.file("mpd.conf")});
        for (int i = 0; i < 200 && !Answers(); ++i)
            QThread::msleep(25);
    }
    ~MusicServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

    bool Answers() const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        return socket.waitForConnected(200) && socket.waitForReadyRead(500) && socket.readAll().startsWith("OK MPD");
    }
    QString MusicFolder() const { return m_dir.file("music"); }
    QString Socket() const { return m_dir.file("socket"); }
    quint16 Port() const { return m_port; }
    QString Log() const { return QString::fromUtf8(TempDir::read(m_dir.file("log"))); }
    // The playlist file the server keeps.
    QByteArray PlaylistFile(const QString &name) const
    {
        return TempDir::read(m_dir.file("playlists/" + name + ".m3u"));
    }

private:
    TempDir m_dir;
    quint16 m_port = 0;
    QProcess m_process;
};

} // namespace wc::test
