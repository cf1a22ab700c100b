#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace wc {

namespace {
QString withSlash(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

// Every program folder has its language tables; the build tree and an
// unpacked folder hold them beside the programs, an installation does not.
bool holdsData(const QString &folder) { return QFileInfo(folder + QStringLiteral("Languages")).isDir(); }
} // namespace

ProgramFolder LocateProgramFolder(const QString &programFileDir, const QString &named)
{
    if (!named.isEmpty())
        return {withSlash(named), false};
    const QString beside = withSlash(programFileDir);
    if (holdsData(beside))
        return {beside, false};
    const QString shared = withSlash(programFileDir + QStringLiteral("/../share/wavecatchery"));
    if (QFileInfo(shared).isDir())
        return {shared, true};
    return {beside, false};
}

ProgramFolder FindProgramFolder()
{
    return LocateProgramFolder(
        QCoreApplication::applicationDirPath(), qEnvironmentVariable("WAVECATCHERY_PROGRAM_DIR"));
}

} // namespace wc
