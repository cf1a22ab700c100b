// The settings file is also written by older versions, by other programs and
// by hand. Whatever it holds, reading it must not fail, every key it lists
// must be readable, and a write of one value must keep every other section
// and key with its value.
#include "platform/IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Value {
    QString section;
    QString key;
    QString text;
};

QList<Value> Everything(const wc::IniFile &ini)
{
    QList<Value> values;
    for (const QString &section : ini.sections()) {
        for (const QString &key : ini.keys(section)) {
            if (!ini.hasKey(section, key))
                std::abort();
            const QString text = ini.readString(section, key, QString());
            // The number readers must cope with any text.
            (void)ini.readInteger(section, key, -1);
            (void)ini.readBool(section, key, true);
            values.append({section, key, text});
        }
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }

    const QString section = QStringLiteral("Fuzz Ä");
    const QString key = QStringLiteral("Written");
    QList<Value> before;
    {
        wc::IniFile ini(path);
        before = Everything(ini);
        if (!ini.writeString(section, key, QStringLiteral("value ü")))
            std::abort();
    }

    wc::IniFile after(path);
    if (after.readString(section, key, QString()) != QStringLiteral("value ü"))
        std::abort();
    for (const Value &value : std::as_const(before)) {
        const bool written = value.section.compare(section, Qt::CaseInsensitive) == 0
            && value.key.compare(key, Qt::CaseInsensitive) == 0;
        if (written)
            continue;
        if (!after.hasKey(value.section, value.key)
            || after.readString(value.section, value.key, QString()) != value.text)
            std::abort();
    }
    return 0;
}
