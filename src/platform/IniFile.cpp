#include "platform/IniFile.h"

#include "platform/SaveFileCommit.h"
#include "platform/Windows1252.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <SimpleIni.h>

#include <cstring>
#include <list>

#include <sys/stat.h>

namespace wc {

struct IniFile::Data {
    CSimpleIniA ini;
    Data()
        : ini(/*isUtf8*/ true, /*multiKey*/ false, /*multiLine*/ false)
    {
        ini.SetSpaces(false); // key=value, as the platform's own INI files are written
        ini.SetQuotes(false);
    }
};

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// QString::fromUtf8 drops a leading U+FEFF: a key or value that starts with
// one would be listed or read without it, and a key so listed not found.
QString fromUtf8(const char *text)
{
    if (!text)
        return QString();
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(text));
}

// Not by decoding: a decoder takes a sequence cut off at the very end for the
// start of more input, not for an error. Such a file then stayed in its old
// encoding on a write, mixed with UTF-8, and read back as Windows-1252.
bool isValidUtf8(const QByteArray &bytes) { return QByteArrayView(bytes).isValidUtf8(); }

// SimpleIni skips a line that opens a section without closing it ("[Name"),
// but files the keys after it under a section named by the rest of the text
// up to the next key, and every save writes that name back a line longer.
// As a comment the line is skipped the way the parser means to: the keys
// after it stay in the section before, and the line itself is kept.
void commentOutOpenSections(QByteArray &bytes)
{
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        qsizetype first = start;
        while (first < end && (bytes[first] == ' ' || bytes[first] == '\t'))
            ++first;
        if (first < end && bytes[first] == '[' && !std::memchr(bytes.constData() + first, ']', size_t(end - first))) {
            bytes.insert(first, ';');
            ++end;
        }
        start = end + 1;
    }
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
    , m_data(std::make_unique<Data>())
{
}

IniFile::~IniFile() = default;

IniFile::Stamp IniFile::StampOf(const QString &path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
        quint64(status.st_ino)};
}

void IniFile::refresh() const
{
    const Stamp stamp = StampOf(m_path);
    if (stamp == m_loaded)
        return;
    m_loaded = stamp;
    m_data = std::make_unique<Data>();
    if (stamp.size < 0)
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith(kByteOrderMark))
        bytes.remove(0, 3);
    // What follows the mark is text, even a U+FEFF that begins a key: the
    // parser would take it for a second mark and drop it.
    if (bytes.startsWith(kByteOrderMark))
        bytes.prepend('\n');
    if (!isValidUtf8(bytes))
        bytes = Windows1252::decode(bytes).toUtf8();
    commentOutOpenSections(bytes);
    m_data->ini.LoadData(bytes.constData(), size_t(bytes.size()));
}

bool IniFile::save()
{
    std::string out;
    if (m_data->ini.Save(out) < 0)
        return false;
    // A key before any section may come first and begin with U+FEFF; a mark
    // in front keeps it from being read as one.
    if (QByteArrayView(out.data(), qsizetype(out.size())).startsWith(kByteOrderMark))
        out.insert(0, kByteOrderMark);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Before the first byte: a secret is never readable by others, not even
    // in the temporary file.
    if (m_ownerOnly && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    file.write(out.data(), qint64(out.size()));
    if (!CommitWhole(file))
        return false;
    m_loaded = StampOf(m_path);
    return true;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    refresh();
    return m_data->ini.GetValue(utf8(section).c_str(), utf8(key).c_str(), nullptr) != nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &fallback) const
{
    refresh();
    const char *value = m_data->ini.GetValue(utf8(section).c_str(), utf8(key).c_str(), nullptr);
    return value ? fromUtf8(value) : fallback;
}

int IniFile::readInteger(const QString &section, const QString &key, int fallback) const
{
    const QString text = readString(section, key, QString()).trimmed();
    bool ok = false;
    int value = text.toInt(&ok, 10);
    if (!ok && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    return ok ? value : fallback;
}

bool IniFile::readBool(const QString &section, const QString &key, bool fallback) const
{
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    refresh();
    if (m_data->ini.SetValue(utf8(section).c_str(), utf8(key).c_str(), utf8(value).c_str()) < 0)
        return false;
    if (save())
        return true;
    m_loaded.size = -2; // force a re-read so memory matches the file again
    return false;
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeInteger(section, key, value ? 1 : 0);
}

bool IniFile::eraseKey(const QString &section, const QString &key)
{
    refresh();
    if (!m_data->ini.Delete(utf8(section).c_str(), utf8(key).c_str()))
        return true;
    return save();
}

bool IniFile::eraseSection(const QString &section)
{
    refresh();
    if (!m_data->ini.Delete(utf8(section).c_str(), nullptr))
        return true;
    return save();
}

QStringList IniFile::sections() const
{
    refresh();
    CSimpleIniA::TNamesDepend names;
    m_data->ini.GetAllSections(names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList result;
    for (const auto &entry : names)
        result << fromUtf8(entry.pItem);
    return result;
}

QStringList IniFile::keys(const QString &section) const
{
    refresh();
    CSimpleIniA::TNamesDepend names;
    m_data->ini.GetAllKeys(utf8(section).c_str(), names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList result;
    for (const auto &entry : names)
        result << fromUtf8(entry.pItem);
    return result;
}

} // namespace wc
