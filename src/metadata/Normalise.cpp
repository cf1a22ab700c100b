#include "metadata/Normalise.h"

#include "metadata/CharacterCase.h"

namespace wc {

namespace {

// Only these accented letters are folded; the umlauts and ß stay, because
// German titles are spelled with them on every source the service sees.
// Note that the capitals À Á Â fold to a small "a".
QChar FoldAccent(QChar c)
{
    // One line per letter family reads as a table.
    // clang-format off
    switch (c.unicode()) {
    case 0x00C0: case 0x00C1: case 0x00C2:                      // À Á Â
    case 0x00E0: case 0x00E1: case 0x00E2: case 0x00E5:         // à á â å
        return u'a';
    case 0x00C5: return u'A';                                    // Å
    case 0x00C7: return u'C';                                    // Ç
    case 0x00E7: return u'c';                                    // ç
    case 0x00C8: case 0x00CA: case 0x00E8: case 0x00E9: case 0x00EA: // È Ê è é ê
        return u'e';
    case 0x00C9: return u'E';                                    // É
    case 0x00EC: case 0x00ED: case 0x00EE: return u'i';         // ì í î
    case 0x00D1: return u'N';                                    // Ñ
    case 0x00F1: return u'n';                                    // ñ
    case 0x00D2: case 0x00D3: case 0x00D4:                      // Ò Ó Ô
    case 0x00F2: case 0x00F3: case 0x00F4:                      // ò ó ô
        return u'o';
    case 0x00D9: case 0x00DA: case 0x00DB:                      // Ù Ú Û
    case 0x00F9: case 0x00FA: case 0x00FB:                      // ù ú û
        return u'u';
    case 0x00FF: return u'y';                                    // ÿ
    default: return c;
    }
    // clang-format on
}

bool IsDropped(QChar c)
{
    switch (c.unicode()) {
    case u'"':
    case u'%':
    case u'\'':
    case u'*':
    case u',':
    case u'.':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'`':
    case u'|':
    case 0x00B4: // ´
        return true;
    default: return false;
    }
}

QString TrimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// The characters of field n of text split at dashes, and whether the scan
// ended with at least two characters left after the dash that closed it.
struct Field {
    QString text;
    bool moreFollows = false;
};

Field FieldOf(const QString &text, int n)
{
    Field field;
    if (n < 1)
        return field;
    int count = 1;
    qsizetype i = 0;
    while (i < text.size() && count <= n) {
        const QChar c = text.at(i);
        if (c == u'-')
            ++count;
        else if (count == n)
            field.text += c;
        ++i;
    }
    // The scan stops just after the closing dash; more than one character
    // behind it means the empty field lies inside the name, not at its end.
    field.moreFollows = count > n && i < text.size() - 1;
    return field;
}

QString FileNameWithoutExt(const QString &path)
{
    const qsizetype slash = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

} // namespace

QString Normalise(const QString &text, bool dashToSpace)
{
    if (text.isEmpty())
        return {};
    QString s = text;
    for (qsizetype at = s.indexOf(QLatin1String("___")); at >= 0; at = s.indexOf(QLatin1String("___")))
        s[at + 1] = u'-';

    QString result;
    result.reserve(s.size());
    QChar previous;
    for (QChar c : std::as_const(s)) {
        if (c.unicode() > 0x80)
            c = FoldAccent(c);
        if (c == u'_')
            c = u' ';
        else if (c == u'/' || c == u'\\')
            c = u'-';
        if (dashToSpace && c == u'-')
            c = u' ';
        // Compared with the previous character of the input, not of the
        // result: a dropped character between two blanks keeps both.
        const bool doubleBlank = c == u' ' && previous == u' ';
        previous = c;
        if (doubleBlank || IsDropped(c))
            continue;
        result += c;
    }
    return result;
}

QString StripParens(const QString &text)
{
    QString result = text;
    result.remove(u'(');
    result.remove(u')');
    return result;
}

QString NormaliseUpper(const QString &text, bool dashToSpace)
{
    return UpperPerCharacter(TrimBlanks(Normalise(text, dashToSpace)));
}

QString Capitalise(const QString &text, bool dashToSpace)
{
    QString s = LowerPerCharacter(TrimBlanks(Normalise(text, dashToSpace)));
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (i == 0 || s.at(i - 1) == u' ' || s.at(i - 1) == u'(' || s.at(i - 1) == u',' || s.at(i - 1) == u'-') {
            const qsizetype width = s.at(i).isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
            s.replace(i, width, UpperPerCharacter(s.mid(i, width)));
        }
    }
    return s;
}

QString NormaliseArtist(const QString &text) { return StripParens(NormaliseUpper(text, true)); }

QString NormaliseTitle(const QString &text) { return Capitalise(text, true); }

QString CapitaliseName(const QString &text) { return Capitalise(text, false); }

bool IsVariousArtists(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    static const char *const contained[]
        = {"VARIOUS", "ARTISTS", "VARIOUS ARTIST", "UNBEKANNT", "VERSCHIEDENE", "DIVERSE", "SAMPLER", "GEMISCHT"};
    for (const char *word : contained) {
        if (upper.contains(QLatin1String(word)))
            return true;
    }
    return upper == QLatin1String("V.A.") || upper == QLatin1String("VA") || upper == QLatin1String("MISC");
}

QString Token(const QString &text, int n)
{
    const Field field = FieldOf(UpperPerCharacter(StripParens(Normalise(text, false))), n);
    const QString result = TrimBlanks(field.text);
    return result.isEmpty() && field.moreFollows ? QStringLiteral("*") : result;
}

QString CapToken(const QString &text, int n)
{
    const Field field = FieldOf(Normalise(text, false), n);
    const QString result = Capitalise(TrimBlanks(field.text), false);
    return result.isEmpty() && field.moreFollows ? QStringLiteral("*") : result;
}

QString TokenFromFileName(const QString &path, int n) { return Token(FileNameWithoutExt(path), n); }

QString TokenFromPath(const QString &path, int n) { return Token(PathWithoutDrive(path), n); }

QString CapTokenFromFileName(const QString &path, int n) { return CapToken(FileNameWithoutExt(path), n); }

QString CapTokenFromPath(const QString &path, int n) { return CapToken(PathWithoutDrive(path), n); }

QString StripDrive(const QString &path)
{
    if (path.startsWith(u'/')) {
        // The root is the drive; extra slashes after it name no folder.
        qsizetype i = 0;
        while (i < path.size() && path.at(i) == u'/')
            ++i;
        return path.mid(i);
    }
    const qsizetype drive = path.indexOf(QLatin1String(":\\"));
    return drive < 0 ? QString() : path.mid(drive + 2);
}

QString PathWithoutDrive(const QString &path)
{
    const QString rest = StripDrive(path);
    const qsizetype slash = qMax(rest.lastIndexOf(u'/'), rest.lastIndexOf(u'\\'));
    return rest.left(slash + 1);
}

QString SafeFileNamePart(const QString &text)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
        safe += (control || refused.contains(c)) ? QLatin1Char('_') : c;
    }
    while (!safe.isEmpty() && (safe.front() == QLatin1Char(' ') || safe.front() == QLatin1Char('.')))
        safe.remove(0, 1);
    while (!safe.isEmpty() && (safe.back() == QLatin1Char(' ') || safe.back() == QLatin1Char('.')))
        safe.chop(1);
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

QString CutFileStem(const QString &stem, int maxChars, int maxUtf8Bytes)
{
    QString cut;
    int bytes = 0;
    int chars = 0;
    for (qsizetype i = 0; i < stem.size() && chars < maxChars; ++chars) {
        const qsizetype width = (stem.at(i).isHighSurrogate() && i + 1 < stem.size()) ? 2 : 1;
        const QString character = stem.mid(i, width);
        bytes += int(character.toUtf8().size());
        if (bytes > maxUtf8Bytes)
            break;
        cut += character;
        i += width;
    }
    return cut;
}

QString SongFileName(const QString &artist, const QString &title, const QString &ext)
{
    return artist + QLatin1String(" - ") + title + ext;
}

QString NumberedSongFileName(int n, const QString &artist, const QString &title, const QString &ext)
{
    return QString::asprintf("%.3d", n) + QLatin1String(" - ") + SongFileName(artist, title, ext);
}

} // namespace wc
