// wavecatchery-demo-service: the local stand-in for the Wavecatchery.FM
// service, for trying the program without an account. Runs until SIGINT or
// SIGTERM.
#include "DemoService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Two pipe ends: the signal handler writes to [1] and the event loop watches [0]; both stay -1
// until QuitOnSignals opens them.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, so it only writes one byte to the pipe. The result is ignored because a
// full non-blocking pipe already holds a pending wake-up.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = write(g_signalPipe[1], &byte, 1);
}

// Signals only write to a pipe; the event loop reads it and quits, so the
// shutdown itself runs in normal code.
bool QuitOnSignals(QCoreApplication &app)
{
    // Non-blocking, so the handler never stalls on a full pipe and the drain loop below stops once
    // the pipe is empty. O_CLOEXEC keeps the pipe out of any child processes.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        // Reads every queued byte, so several signals in a row still cause a single quit and leave
        // nothing behind to wake the notifier again.
        while (read(g_signalPipe[0], &byte, 1) > 0) { }
        app.quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

// An absent option keeps the default already in `out` and counts as success. A given value must
// parse as a number above zero: "--lead 0" or "--lead x" returns false and leaves `out` unchanged.
bool ReadSeconds(const QCommandLineParser &parser, const QString &name, double &out)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const double value = parser.value(name).toDouble(&ok);
    if (!ok || value <= 0)
        return false;
    out = value;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wavecatchery-demo-service"));
    QCoreApplication::setApplicationVersion(QStringLiteral(WC_VERSION_STRING));

    wc::demo::DemoServiceConfig config;
    config.port = 18930;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local demo of the Wavecatchery.FM service (127.0.0.1 only)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("Port to listen on (default 18930, 0 = any free one)."),
            QStringLiteral("N")},
        {QStringLiteral("lead"), QStringLiteral("Seconds a station plays before the wished song (default 8)."),
            QStringLiteral("S")},
        {QStringLiteral("song"), QStringLiteral("Length of each wished song in seconds (default 45)."),
            QStringLiteral("S")},
        {QStringLiteral("filler"), QStringLiteral("Length of the songs after it in seconds (default 30)."),
            QStringLiteral("S")},
        {QStringLiteral("member"), QStringLiteral("Member name (default demo)."), QStringLiteral("NAME")},
        {QStringLiteral("password"), QStringLiteral("Password (default catcher)."), QStringLiteral("PW")},
        {QStringLiteral("offer-update"), QStringLiteral("The update server offers a demo update.")},
        {QStringLiteral("verbose"), QStringLiteral("Log every request.")},
    });
    parser.process(app);

    bool portOk = true;
    // toUShort rejects anything non-numeric or outside 0..65535, such as "70000", by clearing
    // portOk; the program then exits below.
    if (parser.isSet(QStringLiteral("port")))
        config.port = parser.value(QStringLiteral("port")).toUShort(&portOk);
    if (!portOk || !ReadSeconds(parser, QStringLiteral("lead"), config.leadSeconds)
        || !ReadSeconds(parser, QStringLiteral("song"), config.songSeconds)
        || !ReadSeconds(parser, QStringLiteral("filler"), config.fillerSeconds)) {
        std::fprintf(stderr, "wavecatchery-demo-service: bad number; see --help\n");
        return 2;
    }
    if (parser.isSet(QStringLiteral("member")))
        config.memberName = parser.value(QStringLiteral("member"));
    if (parser.isSet(QStringLiteral("password")))
        config.password = parser.value(QStringLiteral("password"));
    config.logRequests = parser.isSet(QStringLiteral("verbose"));
    config.offerUpdate = parser.isSet(QStringLiteral("offer-update"));

    // Handlers go in before the service starts, so a signal that arrives during Start waits in the
    // pipe and quits the loop as soon as exec runs.
    if (!QuitOnSignals(app)) {
        std::fprintf(stderr, "wavecatchery-demo-service: cannot install signal handlers\n");
        return 1;
    }
    wc::demo::DemoService service(config);
    if (!service.Start()) {
        std::fprintf(stderr, "wavecatchery-demo-service: %s\n", qUtf8Printable(service.ErrorString()));
        return 1;
    }
    // Flushed at once because stdout is fully buffered when it is a pipe or file, and the line
    // would otherwise wait until exit.
    std::printf("Wavecatchery.FM demo service on %s/\n", qUtf8Printable(service.BaseUrl()));
    std::fflush(stdout);
    const int status = app.exec();
    // Runs after the loop ends, including after SIGINT or SIGTERM, so shutdown happens in normal
    // code and not in the handler.
    service.Stop();
    return status;
}
