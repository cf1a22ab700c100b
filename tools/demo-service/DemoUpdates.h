#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the demo service's update server answers (below /update/): the
// script list, the one script the download finder runs for every download
// name, and the archives it installs. Any thread.
namespace wc::demo::updates {

inline const QString Folder = QStringLiteral("/update/");

// "Download-Scripts2.TXT": one line, the script's address.
QByteArray ScriptList(const QString &base);
// The script: "UPDATECHECK" offers the demo update while the update log does
// not name it (and the service offers one at all); "Lame" finds the
// system's lame or offers lame.zip, unpacked into the program folder;
// "MP3Cut" sends the member to a page about the system's cutters.
// systemLame: where the system's lame may stand.
QByteArray FinderScript(const QString &base, const QStringList &systemLame);
// The demo update's name ("" when none is offered), as the update log notes it.
QByteArray Latest(bool offerUpdate);
QByteArray CutterPage();
// A ZIP archive holding the program file under name, executable; empty when
// the program cannot be read.
QByteArray ProgramArchive(const QString &program, const QString &name);
// The demo update: a ZIP with a notes file.
QByteArray UpdateArchive();

} // namespace wc::demo::updates
