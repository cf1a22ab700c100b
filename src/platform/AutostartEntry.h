#pragma once

#include <QString>

namespace wc {

// The desktop's "start with the session" entry of the program: a desktop
// entry file in the XDG autostart folder ($XDG_CONFIG_HOME/autostart, or
// ~/.config/autostart when that variable is unset or not an absolute path),
// named like the package's desktop entry so the desktop takes both for the
// same program. Nothing is cached: every call looks at the folder as it is
// now. Any thread; the calls block on the file system.
class AutostartEntry {
public:
    static constexpr const char *DefaultFileName = "fm.wavecatchery.Wavecatchery.desktop";

    explicit AutostartEntry(const QString &fileName = QString::fromLatin1(DefaultFileName));

    static QString Folder();
    QString Path() const;
    bool Exists() const;

    // Writes (or replaces) the entry so that it runs `program` with no
    // arguments; the folder is made when missing. The old entry stays as it
    // was when the new one cannot be written whole. False on failure or for
    // an empty program path.
    bool Write(const QString &program) const;
    // True when no entry is left (also when there was none).
    bool Remove() const;

    // The Exec value that runs `program` as it stands, quoted and escaped
    // as desktop entries require.
    static QString ExecValue(const QString &program);

private:
    QString m_fileName;
};

} // namespace wc
