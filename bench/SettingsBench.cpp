// Start-up cost of the settings store: the whole load (INI files, language
// tables, probes) and message-text lookups, which every window does many of.

#include "config/ZephraSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

wc::SettingsEnvironment environment(const QString &programDir)
{
    auto env = wc::SettingsEnvironment::fromSystem(wc::ProgramFolder {programDir}, {});
    return env;
}

// The data folder of the build, with the real language tables.
QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("WC_DATA_DIR");
    return fromEnvironment.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")
                                     : fromEnvironment;
}

void BM_SettingsLoad(benchmark::State &state)
{
    for (auto _ : state) {
        wc::TZephraSettings settings(environment(dataDir()));
        benchmark::DoNotOptimize(settings.MinDuration());
    }
}
BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMillisecond);

void BM_TextLookup(benchmark::State &state)
{
    wc::TZephraSettings settings(environment(dataDir()));
    const QStringList keys = settings.Messages() ? settings.Messages()->names() : QStringList {QStringLiteral("TXT_X")};
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings.Text(keys.at(i)));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_TextLookup);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
