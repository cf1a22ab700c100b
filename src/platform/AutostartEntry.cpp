#include "platform/AutostartEntry.h"

#include "platform/SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace wc {

namespace {

// Characters that make an Exec argument need quotes; inside the quotes the
// ones of QuotedEscapes get a backslash.
const QString NeedsQuotes = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
const QString QuotedEscapes = QStringLiteral("\"`$\\");

} // namespace

AutostartEntry::AutostartEntry(const QString &fileName)
    : m_fileName(fileName)
{
}

QString AutostartEntry::Folder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory specification ignores relative paths here.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

QString AutostartEntry::Path() const { return Folder() + QLatin1Char('/') + m_fileName; }

bool AutostartEntry::Exists() const { return QFileInfo::exists(Path()); }

QString AutostartEntry::ExecValue(const QString &program)
{
    QString argument = program;
    const bool quoted
        = std::any_of(argument.cbegin(), argument.cend(), [](QChar c) { return NeedsQuotes.contains(c); });
    if (quoted) {
        QString escaped;
        for (const QChar c : std::as_const(argument)) {
            if (QuotedEscapes.contains(c))
                escaped += QLatin1Char('\\');
            escaped += c;
        }
        argument = QLatin1Char('"') + escaped + QLatin1Char('"');
    }
    // Field codes start with '%'; and the value as a whole is a desktop
    // entry string, whose own escape is the backslash.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return argument;
}

bool AutostartEntry::Write(const QString &program) const
{
    if (program.isEmpty() || !QDir().mkpath(Folder()))
        return false;
    QSaveFile file(Path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Wavecatchery.FM\n"
                                         "Exec=%1\n"
                                         "Icon=fm.wavecatchery.Wavecatchery\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(ExecValue(program));
    file.write(entry.toUtf8());
    return CommitWhole(file);
}

bool AutostartEntry::Remove() const { return !Exists() || QFile::remove(Path()); }

} // namespace wc
