/*
 * Implements the burn and drives commands. burn parses its options into a request, chooses a
 * writer and checks its medium, then sets the speed and the project kind. It then hands the loaded
 * playlist to the burn controller, with callbacks that print progress to stderr, wait for or
 * select further discs, and read a Ctrl+C flag. A JSON summary goes to stdout. drives selects each
 * writer that was given or found and prints its information, capabilities and medium as JSON.
 * Failures go through Fail, which writes one line to stderr and returns the failure exit code.
 */
#include "app/cli/BurnCommands.h"

#include "app/cli/CliSupport.h"
#include "app/cli/ExportCommands.h"
#include "burning/BurnController.h"
#include "burning/BurningSDK.h"
#include "config/ZephraSettings.h"
#include "library/PlayList.h"
#include "platform/StopSignals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cmath>

namespace wc::cli {

namespace {

constexpr const char *BurnUsage
    = "usage: wavecatchery-cli burn PLAYLIST --data|--audio [--drive ADDRESS] [--speed N] [--dummy]\n"
      "  burns the list's songs: --audio as an audio CD (decoded to CD audio while written, titles\n"
      "  and artists as CD-TEXT), --data as their MP3 files on a data disc. Songs beyond one disc\n"
      "  (80 minutes, or the medium's free space) go on the next; a writer waits for its next\n"
      "  blank disc. ADDRESS is a writer (/dev/sr0; the first one found by default) or\n"
      "  stdio:/path/image.iso for an image file (the second disc goes to image-2.iso, ...).\n"
      "  --speed N writes at N times the medium's 1x (default: the drive's maximum, and for an\n"
      "  audio CD the fastest speed the decoder keeps up with); --dummy only simulates the burn,\n"
      "  where the writer can. Ctrl+C cancels. A JSON summary on stdout.\n";
constexpr const char *DrivesUsage
    = "usage: wavecatchery-cli drives [ADDRESS...]\n"
      "  lists the writers (or the drives at the addresses given, e.g. stdio:/path/image.iso) with\n"
      "  what they can do and the medium in each, as JSON\n";

int Fail(const QString &command, const QString &message)
{
    Err() << command << ": " << TerminalSafe(message) << '\n';
    return ExitFailure;
}

// The burn error message of the windows: "<burn error> (<code>)\n\r-> <text>".
int FailWithSdk(const QString &command, const TBurningSDK &sdk)
{
    // The SDK's code and text go into the windows' burn message, and its "\n\r" break becomes a
    // space so the error stays on one stderr line.
    return Fail(command,
        BurnController::ErrorMessage(Settings().Text(QStringLiteral("MSG_BurnError")), sdk.LastError(), sdk.ErrorText())
            .replace(QLatin1String("\n\r"), QLatin1String(" ")));
}

QString StatusText(MediumStatus status)
{
    // Returns text keys rather than text; callers translate them with Settings().Text. Complete,
    // or any status not listed, gives the complete-disc key.
    switch (status) {
    case MediumStatus::Empty: return QStringLiteral("TXT_EmptyDisc");
    case MediumStatus::Appendable: return QStringLiteral("TXT_IncompleteDisc");
    case MediumStatus::Complete: break;
    }
    return QStringLiteral("TXT_CompleteDisc");
}

QJsonObject DriveJson(TBurningSDK &sdk, const QString &address)
{
    QJsonObject drive {{"address", address}};
    // A drive that cannot be selected gets only its address and the SDK's error text.
    if (!sdk.SelectDevice(address)) {
        drive.insert("error", sdk.ErrorText());
        return drive;
    }
    QString vendor, product, revision;
    sdk.DeviceInformation(vendor, product, revision);
    drive.insert("vendor", vendor);
    drive.insert("product", product);
    drive.insert("revision", revision);
    // Entry i names capability i, so this table must follow BurnerCapability's order and hold
    // BurnerCapabilityCount names.
    static const char *const names[BurnerCapabilityCount] = {"readCdR", "readCdRw", "readDvd", "readDvdR", "readDvdRw",
        "readDvdRam", "readDvdPlusR", "readDvdPlusRw", "writeCdR", "writeCdRw", "writeDvdR", "writeDvdRw",
        "writeDvdRam", "writeDvdPlusR", "writeDvdPlusRw", "writeTest", "underrunProtection"};
    QJsonArray capabilities;
    for (int i = 0; i < BurnerCapabilityCount; ++i) {
        if (sdk.Capability(BurnerCapability(i)))
            capabilities.append(QLatin1String(names[i]));
    }
    drive.insert("capabilities", capabilities);
    BurnerMedium medium;
    // Without a ready drive or a readable medium, "medium" is a translated no-medium text instead
    // of an object.
    if (!sdk.DeviceReady() || !sdk.MediumInformation(medium)) {
        drive.insert("medium", Settings().Text(QStringLiteral("TXT_NoMedium")));
        return drive;
    }
    // Byte counts go in as doubles, the number type of JSON values.
    drive.insert("medium",
        QJsonObject {{"type", medium.type}, {"status", Settings().Text(StatusText(medium.status))},
            {"sizeBytes", double(medium.sizeBytes)}, {"freeBytes", double(medium.freeBytes)},
            {"maxSpeed", sdk.MaxBurnSpeedText()}});
    return drive;
}

// The image of disc n beside the first: image.iso, image-2.iso, ...
QString ImageAddress(const QString &first, int disc)
{
    // Disc 1 keeps the address exactly as given.
    if (disc == 1)
        return first;
    // mid(6) drops the "stdio:" prefix. Example: stdio:/tmp/out.iso for disc 3 gives
    // stdio:/tmp/out-3.iso, and stdio:/tmp/out, which has no suffix, gives stdio:/tmp/out-3.
    const QFileInfo info(first.mid(6));
    const QString name = info.suffix().isEmpty()
        ? QStringLiteral("%1-%2").arg(info.fileName()).arg(disc)
        : QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(disc).arg(info.suffix());
    return QStringLiteral("stdio:") + QFileInfo(info.dir(), name).filePath();
}

// A writer's next disc: until a writable medium is in it, or Ctrl+C.
bool WaitForBlankDisc(TBurningSDK &sdk, const bool &stopped)
{
    Err() << "burn: insert the next blank disc\n";
    Err().flush();
    QEventLoop loop;
    while (!stopped) {
        BurnerMedium medium;
        // An empty or appendable medium counts as writable; only a complete disc, or no readable
        // medium, keeps the wait going.
        if (sdk.DeviceReady() && sdk.MediumInformation(medium) && medium.status != MediumStatus::Complete)
            return true;
        QElapsedTimer pause;
        pause.start();
        // The 2-second pause is cut into short event-processing slices so the stop signal can set
        // stopped and end the wait soon after Ctrl+C.
        while (!stopped && pause.elapsed() < 2000) {
            loop.processEvents(QEventLoop::AllEvents, 100);
            QThread::msleep(50);
        }
    }
    return false;
}

// speedFactor 0 means no --speed was given, so the drive's own speed is used.
struct BurnRequest {
    NamedList list;
    BurnSettings settings;
    QString address;
    double speedFactor = 0;
};

bool ParseBurn(const QStringList &args, BurnRequest &request, int &exitCode)
{
    Options options;
    QString error;
    const bool parsed = ParseOptions(args, {"drive", "speed"}, {"data", "audio", "dummy"}, options, error);
    if (parsed && options.help) {
        exitCode = AnswerHelp(BurnUsage);
        return false;
    }
    const bool audio = options.flags.contains("audio");
    // The command needs exactly one PLAYLIST and exactly one of --audio and --data; the two flags
    // must differ.
    if (parsed && options.positional.size() == 1 && audio != options.flags.contains("data")) {
        bool ok = true;
        // Without --speed the factor is 0; a value that is not a number, or is negative, is
        // refused.
        request.speedFactor = options.values.contains("speed") ? options.values.value("speed").toDouble(&ok) : 0;
        if (ok && request.speedFactor >= 0) {
            request.settings.kind = audio ? BurnKind::Audio : BurnKind::Data;
            request.settings.simulate = options.flags.contains("dummy");
            // Automatic speed applies only to an audio burn without --speed; any explicit --speed
            // turns it off.
            request.settings.automaticSpeed = audio && !options.values.contains("speed");
            request.address = options.values.value("drive");
            if (FindList(options.positional.first(), request.list, error))
                return true;
            // An unknown playlist fails with the failure code, not the usage code.
            exitCode = Fail("burn", error);
            return false;
        }
        // Reached only with a bad --speed; the message then goes out with the usage text below.
        error = QStringLiteral("--speed needs a number (times 1x)");
    }
    // An empty error means the options parsed but had the wrong count of playlists or disc kinds.
    Err() << "burn: " << (error.isEmpty() ? QStringLiteral("expected one PLAYLIST and --data or --audio") : error)
          << '\n'
          << BurnUsage;
    exitCode = ExitUsage;
    return false;
}

// The writer to burn on: the one asked for, or the first there is.
bool ChooseWriter(TBurningSDK &sdk, BurnRequest &request, BurnerMedium &medium, int &exitCode)
{
    if (request.address.isEmpty()) {
        sdk.ReadDevices();
        if (sdk.DeviceCount() == 0) {
            exitCode = Fail("burn", Settings().Text(QStringLiteral("TXT_NoBurningDevice")));
            return false;
        }
        // Device addresses are numbered from 1, so this is the first writer found.
        request.address = sdk.DeviceAddress(1);
    }
    if (!sdk.SelectDevice(request.address)) {
        exitCode = FailWithSdk("burn", sdk);
        return false;
    }
    if (!sdk.DeviceReady() || !sdk.MediumInformation(medium)) {
        exitCode = Fail("burn", request.address + ": " + Settings().Text(QStringLiteral("TXT_NoMedium")));
        return false;
    }
    QString problem;
    // Only the first problem is reported, checked in this order: a complete disc, an audio burn on
    // a medium that is not a CD, and a simulation the writer cannot do.
    if (medium.status == MediumStatus::Complete)
        problem = Settings().Text(QStringLiteral("TXT_CompleteDisc"));
    else if (request.settings.kind == BurnKind::Audio && !medium.IsCd())
        problem = QStringLiteral("an audio CD needs a CD; the medium is \"%1\"").arg(medium.type);
    else if (request.settings.simulate && !sdk.Capability(BurnerCapability::WriteTest))
        problem = QStringLiteral("the writer cannot simulate a burn");
    if (!problem.isEmpty()) {
        exitCode = Fail("burn", request.address + ": " + problem);
        return false;
    }
    return true;
}

// Progress in the member's language on stderr; the gauge in steps of 10 %.
BurnProgress StderrProgress(const bool &stopped)
{
    BurnProgress progress;
    // The last printed tenth lives in a shared int, so both callbacks, and any copy of progress,
    // see the same value.
    auto lastTen = std::make_shared<int>(-1);
    // Resetting to -1 makes the next gauge value print again, even if it falls in the tenth
    // already shown.
    progress.OnText = [lastTen](const QString &key, const QVariantList &arguments) {
        *lastTen = -1;
        Err() << "burn: " << TerminalSafe(Settings().FormatText(key, arguments)) << '\n';
        Err().flush();
    };
    progress.OnGauge = [lastTen](int percent) {
        // Example: gauges 3, 7 and 12 print 3 and 12, since 7 is in the same tenth (0) as 3.
        if (percent / 10 == *lastTen)
            return;
        *lastTen = percent / 10;
        Err() << "burn: " << percent << " %\n";
        Err().flush();
    };
    progress.OnError = [](int code, const QString &text) {
        Err() << "burn: "
              << TerminalSafe(BurnController::ErrorMessage(Settings().Text(QStringLiteral("MSG_BurnError")), code, text)
                                  .replace(QLatin1String("\n\r"), QLatin1String(" ")))
              << '\n';
    };
    // stopped is captured by reference, so the flag must outlive the returned progress.
    progress.Cancelled = [&stopped] { return stopped; };
    return progress;
}

} // namespace

int BurnCommand(const QStringList &args)
{
    BurnRequest request;
    int exitCode = 0;
    if (!ParseBurn(args, request, exitCode))
        return exitCode;
    request.settings.listName = request.list.name;
    TPlayList list;
    LoadList(request.list, list, "burn");
    // An empty list fails before the SDK is started.
    if (list.Count() == 0)
        return Fail("burn", request.list.file + ": no songs");
    TBurningSDK sdk;
    sdk.SetActive(true);
    if (!sdk.Active())
        return FailWithSdk("burn", sdk);
    BurnerMedium medium;
    if (!ChooseWriter(sdk, request, medium, exitCode))
        return exitCode;
    const bool image = request.address.startsWith(QLatin1String("stdio:"));
    // Example: --speed 4 on a CD sets 4 × CdSpeedKBps, rounded to an int; with no factor the speed
    // is left alone.
    if (request.speedFactor > 0)
        sdk.SetBurnSpeed(int(
            std::lround(request.speedFactor * (medium.IsCd() ? TBurningSDK::CdSpeedKBps : TBurningSDK::DvdSpeedKBps))));
    sdk.CreateProject(request.settings.kind == BurnKind::Audio ? TBurningSDK::ProjectAudio : TBurningSDK::ProjectData);
    bool stopped = false;
    StopSignals stopSignals;
    stopSignals.Watch();
    // The signal only sets the flag; the controller and the disc wait poll it.
    QObject::connect(&stopSignals, &StopSignals::received, [&stopped] { stopped = true; });
    BurnProgress progress = StderrProgress(stopped);
    QJsonArray addresses {request.address};
    // Called for each further disc: a writer waits for a blank disc, while an image burn selects
    // the next image file and adds its address to the summary's drives.
    progress.NextDisc = [&](int disc) {
        if (!image)
            return WaitForBlankDisc(sdk, stopped);
        const QString next = ImageAddress(request.address, disc);
        addresses.append(next);
        return sdk.SelectDevice(next);
    };
    BurnController controller(sdk);
    // The free space of the first medium, read in ChooseWriter, is what the controller can put on
    // the first disc.
    controller.SetFreeBytes(medium.freeBytes);
    const BurnResult result = controller.Run(list, request.settings, progress);
    QJsonObject summary {{"playlist", request.list.file},
        {"kind", request.settings.kind == BurnKind::Audio ? "audio" : "data"}, {"drives", addresses},
        {"simulated", request.settings.simulate}, {"songs", list.Count()}, {"discs", result.discs},
        {"burnt", result.songs}, {"refused", result.refused}, {"cancelled", result.cancelled},
        {"failed", result.failed}};
    // Decoder figures appear only when the run measured a decode speed; it is rounded to one
    // decimal, e.g. 7.46 becomes 7.5.
    if (result.decodeSpeed > 0) {
        summary.insert("decodeSpeed", std::round(result.decodeSpeed * 10) / 10);
        summary.insert("speedKBps", result.speedKBps);
    }
    Out() << QJsonDocument(summary).toJson(QJsonDocument::Indented);
    // The summary is printed even for a cancelled burn, and the command then exits with failure.
    if (result.cancelled)
        return Fail("burn", QStringLiteral("cancelled"));
    // Any refused song fails the command even when the other songs were burnt.
    return result.failed || result.refused > 0 ? ExitFailure : 0;
}

int DrivesCommand(const QStringList &args)
{
    Options options;
    QString error;
    if (!ParseOptions(args, {}, {}, options, error)) {
        Err() << "drives: " << error << '\n' << DrivesUsage;
        return ExitUsage;
    }
    if (options.help)
        return AnswerHelp(DrivesUsage);
    TBurningSDK sdk;
    sdk.SetActive(true);
    if (!sdk.Active())
        return FailWithSdk("drives", sdk);
    // Addresses given on the command line are used as they stand, without reading the device list.
    QStringList addresses = options.positional;
    if (addresses.isEmpty()) {
        sdk.ReadDevices();
        for (int i = 1; i <= sdk.DeviceCount(); ++i)
            addresses.append(sdk.DeviceAddress(i));
        // With no writers, a message goes to stderr, but an empty JSON array is still printed and
        // the exit code is 0.
        if (addresses.isEmpty())
            Err() << "drives: " << Settings().Text(QStringLiteral("TXT_NoBurningDevice")) << '\n';
    }
    QJsonArray drives;
    for (const QString &address : std::as_const(addresses))
        drives.append(DriveJson(sdk, address));
    Out() << QJsonDocument(drives).toJson(QJsonDocument::Indented);
    return 0;
}

} // namespace wc::cli
