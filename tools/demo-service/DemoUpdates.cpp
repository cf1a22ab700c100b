/*
 * Builds the bodies the demo update server sends: the one-line script list, the latest-update
 * line, a Pascal finder script filled in from a template, a static cutter page and ZIP archives.
 * The script list points at Finder.pas under base + Folder. The script then fetches latest.txt,
 * demo-update.zip, lame.zip and cutter.html from that same folder, so the server must serve those
 * names there. The update archive's entry name must match the {Zip} name the script passes on.
 */
#include "DemoUpdates.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>

namespace wc::demo::updates {

namespace {

// Latest sends this name, the script compares it with the lines of the update log, and the notes
// file repeats it.
const QString kUpdateName = QStringLiteral("Wavecatchery.FM demo update 1");

// Made in a temporary file: libzip writes archives to files.
QByteArray Zip(const QString &entry, const QByteArray &bytes, bool executable)
{
    // The directory and the archive inside it are deleted when dir goes out of scope, after the
    // bytes have been read back.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return {};
    // The last argument 0 tells libzip not to free the buffer, so bytes must stay alive until
    // zip_close, which happens within this function.
    zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    const zip_int64_t index = source ? zip_file_add(archive, entry.toUtf8().constData(), source, ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
        // When zip_file_add fails the archive has not taken the source, so it is freed here, and
        // zip_discard drops the unwritten archive.
        zip_source_free(source);
        zip_discard(archive);
        return {};
    }
    // The Unix mode goes in the upper 16 bits of the external attributes, where unzip tools read
    // it; 0755 keeps an unpacked program runnable.
    const zip_uint32_t mode = S_IFREG | (executable ? 0755 : 0644);
    zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, mode << 16);
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QByteArray ScriptList(const QString &base) { return (base + Folder + QStringLiteral("Finder.pas\r\n")).toUtf8(); }

QByteArray Latest(bool offerUpdate) { return offerUpdate ? kUpdateName.toUtf8() + "\r\n" : QByteArray(); }

QByteArray FinderScript(const QString &base, const QStringList &systemLame)
{
    QString script = QStringLiteral(R"(// The demo service's download finder script.
var
  Mode, Base, Latest: string;
  Log: TStringList;
  R: Integer;

procedure Tell(ID: Integer; const Text: string);
begin
  Script.DoNotify(ID, Text, R);
end;

procedure CheckForUpdate;
begin
  if not Script.GetUrl(Base + 'latest.txt') then Exit;
  if Script.HttpList.Count = 0 then Exit;
  Latest := Trim(Script.HttpList[0]);
  if Latest = '' then Exit;
  Log := TStringList.Create;
  try
    try
      Log.LoadFromFile(Script.Params[1].Value);
    except
      Writeln('No update log yet');
    end;
    if Log.IndexOf(Latest) >= 0 then Exit;
  finally
    Log.Free;
  end;
  Tell(1, Latest);
  Tell(3, 'Notes on what changed, into the program folder.');
  Tell(2, Base + 'demo-update.zip');
  Tell(6, 'J');
  Tell(7, '{Temp}wc-demo-update');
  Tell(8, '{Zip}Update-Notes.txt -> {App}Update-Notes.txt');
end;

procedure FindEncoder;
begin
  if %SYSTEMLAME% then
  begin
    Tell(1, 'lame (system package)');
    Tell(3, 'The system''s lame is there already.');
    Exit;
  end;
  Tell(1, 'lame MP3 encoder');
  Tell(3, 'The encoder, unpacked into the program folder.');
  Tell(2, Base + 'lame.zip');
  Tell(6, 'J');
  Tell(7, '{Temp}wc-lame');
  Tell(8, '{Zip}lame -> {App}lame');
end;

procedure FindCutter;
begin
  Tell(1, 'MP3 cutter');
  Tell(3, 'Install mp3splt-gtk or audacity with the package manager.');
  Tell(4, 'J');
  Tell(2, Base + 'cutter.html');
end;

begin
  Base := '%BASE%';
  Mode := Script.Params[0].Value;
  Writeln('Looking for ' + Mode);
  if Mode = 'UPDATECHECK' then CheckForUpdate
  else if Mode = 'Lame' then FindEncoder
  else if Mode = 'MP3Cut' then FindCutter;
end.
)");
    QStringList probes;
    // path is a copy, so doubling its quotes for a Pascal string literal leaves systemLame
    // untouched: /opt/o'x/lame gives FileExists('/opt/o''x/lame').
    for (QString path : systemLame)
        probes.append(QStringLiteral("FileExists('%1')").arg(path.replace(QLatin1Char('\''), QStringLiteral("''"))));
    // With no candidate paths the condition is False, so the script always offers lame.zip.
    script.replace(QStringLiteral("%SYSTEMLAME%"),
        probes.isEmpty() ? QStringLiteral("False") : probes.join(QStringLiteral(" or ")));
    script.replace(QStringLiteral("%BASE%"), base + Folder);
    return script.toUtf8();
}

QByteArray CutterPage()
{
    return "<html><body><h1>MP3 cutter</h1><p>Install <b>mp3splt-gtk</b> or <b>audacity</b> with your "
           "package manager; Wavecatchery.FM finds it at its next start.</p></body></html>";
}

QByteArray ProgramArchive(const QString &program, const QString &name)
{
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Zip(name, file.readAll(), true);
}

QByteArray UpdateArchive()
{
    return Zip(QStringLiteral("Update-Notes.txt"), kUpdateName.toUtf8() + ": nothing but these notes.\n", false);
}

} // namespace wc::demo::updates
