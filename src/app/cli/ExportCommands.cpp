/*
 * Carries out the export, sync and handover commands, which share one pattern. Each parses its
 * options, resolves every PLAYLIST argument to a file through FindList and loads it with LoadList.
 * It then hands the list to the folder export, device sync or music-server step, along with a
 * progress callback that prints to stderr. Last, it prints a JSON summary on stdout and picks the
 * exit code from the counts. The settings are built once, on first use, and supply the playlist
 * folder, its extension and the member's message texts.
 */
#include "app/cli/ExportCommands.h"

#include "app/cli/CliSupport.h"
#include "config/ZephraSettings.h"
#include "export/DeviceSync.h"
#include "export/FolderExport.h"
#include "export/MusicServerHandOver.h"
#include "library/PlayList.h"
#include "library/PlaylistFolder.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace wc::cli {

// The settings, loaded once and only when a command needs them (message
// texts, the playlist folder).
TZephraSettings &Settings()
{
    // Built on the first call with no -INIPATH files, so commands that never ask for settings skip
    // the load; every later call returns the same object.
    static std::unique_ptr<TZephraSettings> settings;
    if (!settings)
        settings = std::make_unique<TZephraSettings>(SettingsEnvironment::fromSystem(FindProgramFolder(), {}));
    return *settings;
}

bool FindList(const QString &given, NamedList &list, QString &error)
{
    // An existing file wins over a list name, and its name is the file name up to the first dot:
    // "Road.Trip.m3u" gives "Road". Failing that, the lists in the playlist folder are compared by
    // name without case, and the first match is taken.
    if (QFileInfo(given).isFile()) {
        list = {QFileInfo(given).fileName().section(QLatin1Char('.'), 0, 0), QFileInfo(given).absoluteFilePath()};
        return true;
    }
    const PlaylistFolder folder(Settings().PlaylistDir(), Settings().PlaylistExt());
    for (const PlaylistFolder::List &known : folder.Lists()) {
        if (known.name.compare(given, Qt::CaseInsensitive) == 0) {
            list = {known.name, known.file};
            return true;
        }
    }
    error = QStringLiteral("%1: no such playlist file, nor a list of that name in %2").arg(given, folder.Folder());
    return false;
}

bool LoadList(const NamedList &named, TPlayList &list, const QString &command)
{
    // Set before LoadFromFile so that both switches are in force while the file is read.
    list.AllowDuplicatePaths = list.AllowDuplicateTitles = true;
    list.LoadFromFile(named.file);
    // Load problems are only printed, one line each, and the function returns true whatever the
    // load reported, so the command goes on with what was read.
    for (const QString &problem : list.LoadProblems())
        Err() << command << ": " << TerminalSafe(named.file) << ": " << problem << '\n';
    return true;
}

namespace {

// Progress as lines on stderr, in the member's language.
ExportProgress StderrProgress(const QString &command)
{
    ExportProgress progress;
    // The callback gets a text key and its arguments, formats them through the settings in the
    // member's language, and flushes so each line shows as it happens and not at exit.
    progress.OnText = [command](const QString &key, const QVariantList &arguments) {
        Err() << command << ": " << TerminalSafe(Settings().FormatText(key, arguments)) << '\n';
        Err().flush();
    };
    return progress;
}

void PrintJson(const QJsonObject &object) { Out() << QJsonDocument(object).toJson(QJsonDocument::Indented); }

int Fail(const QString &command, const QString &message)
{
    Err() << command << ": " << TerminalSafe(message) << '\n';
    return ExitFailure;
}

// An absent option leaves value untouched, so the field keeps its default from
// FolderExportOptions. A given one must read as an int of at least 1: "0", "-5" or "ten" fill
// error and return false.
bool ReadCount(const Options &options, const QString &name, int &value, QString &error)
{
    if (!options.values.contains(name))
        return true;
    bool ok = false;
    value = options.values.value(name).toInt(&ok);
    if (!ok || value < 1) {
        error = QStringLiteral("--%1 needs a whole number above 0").arg(name);
        return false;
    }
    return true;
}

constexpr const char *ExportUsage
    = "usage: wavecatchery-cli export PLAYLIST --to DIR [--split-mb N | --split-minutes N] [--m3u] [--plain]\n";
constexpr const char *SyncUsage = "usage: wavecatchery-cli sync PLAYLIST... --device ROOT [--flat] [--numbers]\n";
constexpr const char *HandoverUsage = "usage: wavecatchery-cli handover PLAYLIST [--album NAME] [--add]\n";

} // namespace

int ExportCommand(const QStringList &args)
{
    Options options;
    QString error;
    FolderExportOptions exportOptions;
    // The || chain stops at the first failure, so only one message is shown. Errors are reported
    // before --help is looked at, so "--help --bogus" is a usage error.
    if (!ParseOptions(args, {"to", "split-mb", "split-minutes"}, {"m3u", "plain"}, options, error)
        || !ReadCount(options, "split-mb", exportOptions.maxMegabytes, error)
        || !ReadCount(options, "split-minutes", exportOptions.maxMinutes, error)) {
        Err() << "export: " << error << '\n' << ExportUsage;
        return ExitUsage;
    }
    if (options.help)
        return AnswerHelp(ExportUsage);
    // Giving both --split-mb and --split-minutes is refused here, since ReadCount accepted each of
    // them on its own.
    if (options.positional.size() != 1 || !options.values.contains("to")
        || (options.values.contains("split-mb") && options.values.contains("split-minutes"))) {
        Err() << "export: expected one PLAYLIST, --to DIR and at most one way to split\n" << ExportUsage;
        return ExitUsage;
    }
    NamedList named;
    if (!FindList(options.positional.first(), named, error))
        return Fail("export", error);
    exportOptions.exportDir = options.values.value("to");
    // The target folder is created before the list is loaded, so an unusable --to ends with exit
    // code 1 before any song is touched.
    if (!FolderExport::Create(exportOptions.exportDir))
        return Fail("export", QStringLiteral("cannot create the folder %1").arg(exportOptions.exportDir));
    exportOptions.listName = named.name;
    exportOptions.split = options.values.contains("split-mb") ? SplitMode::Megabytes
        : options.values.contains("split-minutes")            ? SplitMode::Minutes
                                                              : SplitMode::None;
    exportOptions.numbered = !options.flags.contains("plain");
    exportOptions.writePlaylist = options.flags.contains("m3u");
    exportOptions.playlistExt = Settings().PlaylistExt();
    TPlayList list;
    LoadList(named, list, "export");
    const FolderExportResult result = FolderExport::Run(list, exportOptions, StderrProgress("export"));
    for (const QString &failure : result.failures)
        Err() << "export: " << TerminalSafe(failure) << '\n';
    // The summary is printed before the failure check, so a partial export still reports its
    // counts on stdout while exiting with 1.
    PrintJson({{"playlist", named.file}, {"songs", list.Count()}, {"copied", result.copied}, {"failed", result.failed},
        {"bytes", double(result.bytes)}, {"folders", QJsonArray::fromStringList(result.folders)},
        {"playlists", QJsonArray::fromStringList(result.playlists)}});
    if (result.failed > 0)
        return Fail(
            "export", QStringLiteral("%1 of %2 songs could not be copied").arg(result.failed).arg(list.Count()));
    return 0;
}

namespace {

// A device list of the same name as a library list is the older state of
// that list: it is replaced rather than kept beside it.
void ReplaceListsOfTheSameName(DeviceSync &sync, const QStringList &libraryNames)
{
    // Only lists read from the player are looked at. A player list whose name, passed through
    // ListNameOf, matches a library list name (without case) is unticked, so it is replaced rather
    // than kept beside it.
    for (int i = 0; i < sync.Lists().Count(); ++i) {
        if (sync.Lists().Kind(i) != SyncListKind::OnDevice)
            continue;
        const QString name = SyncPlan::ListNameOf(sync.Lists().Name(i), true);
        if (libraryNames.contains(name, Qt::CaseInsensitive))
            sync.TickList(i, false);
    }
}

QJsonObject SyncJson(const DeviceSync &sync, const SyncResult &result, const SyncTotals &totals)
{
    return {{"device", sync.Root().Path()}, {"listFile", sync.InfoFilePath()}, {"deleted", result.deleted},
        {"deleteFailed", result.deleteFailed}, {"moved", result.moved}, {"moveFailed", result.moveFailed},
        {"copied", result.copied}, {"copyFailed", result.copyFailed}, {"noRoom", result.noRoom},
        {"refused", result.refused}, {"listed", result.listed}, {"playlists", result.sections},
        {"lastSync", sync.LastSync()}, {"freeBytesAfterSync", double(totals.freeAfterSync)}};
}

} // namespace

int SyncCommand(const QStringList &args)
{
    Options options;
    QString error;
    // Help counts only when parsing worked; a parse failure leaves error set, and the next check
    // turns that into a usage error.
    if (ParseOptions(args, {"device"}, {"flat", "numbers"}, options, error) && options.help)
        return AnswerHelp(SyncUsage);
    if (!error.isEmpty() || options.positional.isEmpty() || !options.values.contains("device")) {
        Err() << "sync: " << (error.isEmpty() ? QStringLiteral("expected PLAYLIST... and --device ROOT") : error)
              << '\n'
              << SyncUsage;
        return ExitUsage;
    }
    DeviceSync sync;
    // A player without a label (or a folder standing in for one) gets the
    // name a new player gets in the window; its list file may name it.
    sync.SetDeviceName(Settings().Text(QStringLiteral("TXT_NewDeviceName")));
    if (!sync.SetDevice(options.values.value("device")))
        return Fail("sync", QStringLiteral("%1 is not a folder").arg(options.values.value("device")));
    QStringList names;
    // Every list is found and loaded before the sync runs; the first name that cannot be found
    // stops the command with exit code 1.
    for (const QString &given : std::as_const(options.positional)) {
        NamedList named;
        if (!FindList(given, named, error))
            return Fail("sync", error);
        TPlayList list;
        LoadList(named, list, "sync");
        QStringList songs;
        for (int i = 0; i < list.Count(); ++i)
            songs << list.EntryAt(i)->Path + list.EntryAt(i)->FileName;
        sync.AddLibraryList(named.name, songs);
        names << named.name;
    }
    const ExportProgress progress = StderrProgress("sync");
    // Comes before ReplaceListsOfTheSameName, which looks among the lists held by sync for those
    // on the device.
    sync.ReadDevice(false, progress);
    if (options.flags.contains("flat"))
        sync.SetCreatePaths(false);
    if (options.flags.contains("numbers"))
        sync.SetNumbers(true);
    ReplaceListsOfTheSameName(sync, names);
    // Too little room only prints a warning; Synchronize still runs and reports the songs left out
    // in noRoom.
    if (!sync.Totals().Fits())
        Err() << "sync: " << TerminalSafe(Settings().FormatText("MSG_NotEnoughSize", sync.Root().Path())) << '\n';
    const SyncResult result = sync.Synchronize(progress);
    // The JSON is printed before any exit code is chosen. The checks then go in order: list file
    // not written, then songs that did not fit, then any failed copy, delete, move or refused
    // song. Each of these gives exit code 1.
    PrintJson(SyncJson(sync, result, sync.Totals()));
    if (!result.listWritten)
        return Fail("sync", result.error);
    if (result.noRoom > 0)
        return Fail(
            "sync", QStringLiteral("the player is full: %1 songs did not fit and were left out").arg(result.noRoom));
    if (result.copyFailed + result.deleteFailed + result.moveFailed + result.refused > 0)
        return Fail("sync",
            QStringLiteral("some songs could not be copied, deleted or moved; the list file names what "
                           "the player holds"));
    return 0;
}

int HandoverCommand(const QStringList &args)
{
    Options options;
    QString error;
    if (ParseOptions(args, {"album"}, {"add"}, options, error) && options.help)
        return AnswerHelp(HandoverUsage);
    if (!error.isEmpty() || options.positional.size() != 1) {
        Err() << "handover: " << (error.isEmpty() ? QStringLiteral("expected one PLAYLIST") : error) << '\n'
              << HandoverUsage;
        return ExitUsage;
    }
    NamedList named;
    if (!FindList(options.positional.first(), named, error))
        return Fail("handover", error);
    TPlayList list;
    LoadList(named, list, "handover");
    HandOverOptions handOver;
    handOver.playlistName = named.name;
    // Without --add, emptyPlaylist is set. setAlbum is true only when --album is given.
    // MPD_MUSIC_DIR is taken as it stands and is empty when unset.
    handOver.emptyPlaylist = !options.flags.contains("add");
    handOver.setAlbum = options.values.contains("album");
    handOver.album = options.values.value("album");
    handOver.musicFolder = qEnvironmentVariable("MPD_MUSIC_DIR");
    const HandOverResult result = MusicServerHandOver::Run(list, handOver, StderrProgress("handover"));
    for (const QString &failure : result.failures)
        Err() << "handover: " << TerminalSafe(failure) << '\n';
    // A failed run with no error text does not stop here; it goes on to the summary and the check
    // on the failed count.
    if (!result.ok && !result.error.isEmpty())
        return Fail("handover", result.error);
    PrintJson({{"playlist", named.name}, {"server", MusicServerHandOver::ServerName()},
        {"importFolder", result.importFolder}, {"copied", result.copied}, {"alreadyThere", result.alreadyThere},
        {"failed", result.failed}, {"added", result.added}, {"count", result.count}});
    if (result.failed > 0)
        return Fail("handover", QStringLiteral("%1 songs could not be handed over").arg(result.failed));
    return 0;
}

} // namespace wc::cli
