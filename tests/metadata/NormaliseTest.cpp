/*
 * Table-driven tests for the text helpers in Normalise.h: normalising artist and title text,
 * picking dash-separated fields out of names and paths, stripping drives, and building and cutting
 * song file names. Most tests list rows of `TextCase` and run them through `CheckTable`. Small
 * factories bind extra arguments, such as the dash flag or a field number, so that each function
 * under test fits the one-argument `std::function` a row holds. The other tests loop over their
 * own case tables, because they check several functions per input.
 */
#include "metadata/Normalise.h"

#include <functional>

#include <gtest/gtest.h>

using namespace wc;

namespace {

// One row of a table: a label for failure messages, the function under test already bound to its
// extra arguments, its input and the text it must return.
struct TextCase {
    const char *name;
    std::function<QString(const QString &)> function;
    QString input;
    QString expected;
};

// Uses EXPECT rather than ASSERT, so every row runs even after one fails; a failure names the row
// and quotes its input.
void CheckTable(const std::vector<TextCase> &table)
{
    for (const TextCase &c : table)
        EXPECT_EQ(c.function(c.input), c.expected) << c.name << " of \"" << c.input.toStdString() << '"';
}

// `NormaliseWith`, `TokenN` and `CapTokenN` capture their argument by value, so each returned
// lambda keeps working after the factory returns.
auto NormaliseWith(bool dashToSpace)
{
    return [dashToSpace](const QString &t) { return Normalise(t, dashToSpace); };
}

auto TokenN(int n)
{
    return [n](const QString &t) { return Token(t, n); };
}

auto CapTokenN(int n)
{
    return [n](const QString &t) { return CapToken(t, n); };
}

} // namespace

// The dash flag decides what becomes of a dash made from other characters: "Artist___Title" gives
// "Artist - Title" without it and "Artist Title" with it.
TEST(Normalise, KnownCases)
{
    CheckTable({
        {"Normalise", NormaliseWith(false), "AC/DC", "AC-DC"},
        {"Normalise dash to space", NormaliseWith(true), "AC/DC", "AC DC"},
        {"Normalise", NormaliseWith(false), "Artist___Title", "Artist - Title"},
        {"Normalise dash to space", NormaliseWith(true), "Artist___Title", "Artist Title"},
        {"Normalise", NormaliseWith(false), "Mr. Big, Live", "Mr Big Live"},
        {"NormaliseArtist", NormaliseArtist, QStringLiteral("Die Ärzte (live)"), QStringLiteral("DIE ÄRZTE LIVE")},
        {"NormaliseTitle", NormaliseTitle, "hello-world", "Hello World"},
        {"CapitaliseName", CapitaliseName, "rock'n'roll - best of", "Rocknroll - Best Of"},
    });
}

// These rows pin down character by character which input is folded, dropped, replaced or copied
// unchanged, and how runs of blanks shrink.
TEST(Normalise, CharacterPipeline)
{
    CheckTable({
        {"empty", NormaliseWith(true), "", ""},
        // Only the letters of the accent table fold; capitals À Á Â become a small a.
        {"accents", NormaliseWith(false), QStringLiteral("ÀÁÂàáâåÅÇçÈÊèéêÉìíîÑñÒÓÔòóôÙÚÛùúûÿ"),
            "aaaaaaaACceeeeeEiiiNnoooooouuuuuuy"},
        {"letters left alone", NormaliseWith(false), QStringLiteral("ÄÖÜäöüßÃËÌÍÎÏÕÝãëïõý€"),
            QStringLiteral("ÄÖÜäöüßÃËÌÍÎÏÕÝãëïõý€")},
        {"dropped set", NormaliseWith(false), QStringLiteral("a\"%'*,.:<>?`|´b"), "ab"},
        {"control characters copied", NormaliseWith(false), QStringLiteral("a\tb\x01"), QStringLiteral("a\tb\x01")},
        {"backslash", NormaliseWith(false), "a\\b", "a-b"},
        {"underscore", NormaliseWith(false), "a_b", "a b"},
        {"runs of blanks shrink", NormaliseWith(false), "a    b", "a b"},
        {"blanks from several sources shrink", NormaliseWith(true), "a _ - / b", "a b"},
        // The blank test looks at the input's previous character, so a dropped
        // character between two blanks leaves both.
        {"dropped between blanks", NormaliseWith(false), "a . b", "a  b"},
        {"leading and trailing blanks kept", NormaliseWith(false), "  a  ", " a "},
        {"four underscores", NormaliseWith(false), "a____b", "a - b"},
        {"six underscores", NormaliseWith(false), "a______b", "a - - b"},
        {"dash kept", NormaliseWith(false), "a-b", "a-b"},
    });
}

// Artist forms are upper-cased with parentheses removed; title forms capitalise each word,
// including words inside parentheses and non-ASCII letters, and a title of only blanks becomes
// empty.
TEST(Normalise, CaseForms)
{
    CheckTable({
        {"StripParens", StripParens, "(a) b (c", "a b c"},
        {"NormaliseUpper trims", [](const QString &t) { return NormaliseUpper(t, false); }, "  élan-vital ",
            "ELAN-VITAL"},
        {"NormaliseArtist", NormaliseArtist, "  the (new) who/what  ", "THE NEW WHO WHAT"},
        {"NormaliseTitle after parenthesis", NormaliseTitle, "LOVE me (LIVE at rome)", "Love Me (Live At Rome)"},
        {"NormaliseTitle unicode", NormaliseTitle, QStringLiteral("ÜBER älles"), QStringLiteral("Über Älles")},
        {"NormaliseTitle empty", NormaliseTitle, "   ", ""},
        {"CapitaliseName keeps dashes", CapitaliseName, "best-of___1999", "Best-Of - 1999"},
    });
}

// Matching is on the whole string: "Misc" and "V.A." match, but "Miscellaneous Band", "V.A" and
// "VA " with its trailing blank do not.
TEST(Normalise, VariousArtists)
{
    for (const char *yes : {"Various Artists", "Sampler 2006", "va", "V.A.", "Misc", "diverse Interpreten", "Unbekannt",
             "Verschiedene", "gemischt", "Top Artists"})
        EXPECT_TRUE(IsVariousArtists(yes)) << yes;
    for (const char *no : {"Vanessa", "", "V.A", "VA ", "Miscellaneous Band", "V A"})
        EXPECT_FALSE(IsVariousArtists(no)) << no;
    // Only ASCII letters are upper-cased, so a dotless i does not match.
    EXPECT_FALSE(IsVariousArtists(QStringLiteral("varıous")));
}

// Fields are split at dashes and counted from 1, and their text is upper-cased and accent-folded.
// Field 0, or a field past the end, gives "". In "A--BC" the second field is empty but more text
// follows, so it gives "*".
TEST(Token, Fields)
{
    CheckTable({
        {"Token 2", TokenN(2), "Artist - Title", "TITLE"},
        {"Token 2", TokenN(2), "Artist", ""},
        {"Token 2", TokenN(2), "A--BC", "*"},
        {"Token 2", TokenN(2), "A--B", ""},
        {"Token 1", TokenN(1), "Artist - Title", "ARTIST"},
        {"Token 1 parentheses and accents", TokenN(1), "Céline (Dion) - x", "CELINE DION"},
        {"Token 3", TokenN(3), "a - b - c - d", "C"},
        {"Token 2 blank field inside", TokenN(2), "A -  - BC", "*"},
        {"Token 2 empty last field", TokenN(2), "A-", ""},
        {"Token 2 underscores split", TokenN(2), "Artist___the title", "THE TITLE"},
        {"Token 0", TokenN(0), "a - b", ""},
        {"CapToken 2", CapTokenN(2), "ARTIST - the (live) TITLE", "The (Live) Title"},
        {"CapToken 2 gap", CapTokenN(2), "A--BC", "*"},
        {"CapToken 2 missing", CapTokenN(2), "A--B", ""},
    });
}

// File-name fields come from the name without its extension and folders: "AC-DC - highway to hell"
// gives AC, DC and HIGHWAY TO HELL. Path fields count folders after the drive: in
// "/home/ann/music/abba/", field 2 is ANN and field 4 is ABBA. A relative path has no path fields.
TEST(Token, FromFileNamesAndPaths)
{
    // One path and one field number, with the expected result of each of the four functions called
    // on them.
    struct Case {
        QString path;
        int n;
        QString fromFileName, capFromFileName, fromPath, capFromPath;
    };
    const Case table[] = {
        {"C:\\Music\\Rock Classics\\AC-DC - highway to hell.mp3", 1, "AC", "Ac", "MUSIC", "Music"},
        {"C:\\Music\\Rock Classics\\AC-DC - highway to hell.mp3", 3, "HIGHWAY TO HELL", "Highway To Hell", "", ""},
        {"C:\\Music\\Rock Classics\\AC-DC - highway to hell.mp3", 2, "DC", "Dc", "ROCK CLASSICS", "Rock Classics"},
        {"/home/ann/music/abba/Abba - Waterloo.MP3", 2, "WATERLOO", "Waterloo", "ANN", "Ann"},
        {"/home/ann/music/abba/Abba - Waterloo.MP3", 4, "", "", "ABBA", "Abba"},
        {"/srv/x.y/my.song.mp3", 1, "MYSONG", "Mysong", "SRV", "Srv"},
        {"relative/dir/a - b", 2, "B", "B", "", ""},
        {"", 1, "", "", "", ""},
    };
    for (const Case &c : table) {
        // Labels all four expectations below with the path and the field number, so a failure
        // shows which row produced it.
        SCOPED_TRACE(c.path.toStdString() + " field " + std::to_string(c.n));
        EXPECT_EQ(TokenFromFileName(c.path, c.n), c.fromFileName);
        EXPECT_EQ(CapTokenFromFileName(c.path, c.n), c.capFromFileName);
        EXPECT_EQ(TokenFromPath(c.path, c.n), c.fromPath);
        EXPECT_EQ(CapTokenFromPath(c.path, c.n), c.capFromPath);
    }
}

// `StripDrive` removes a drive letter or leading slashes; a UNC path or a relative path gives "".
// `PathWithoutDrive` keeps only the folders, with their trailing separator.
TEST(Normalise, DrivesAndFolders)
{
    struct Case {
        QString path, withoutDrive, folder;
    };
    const Case table[] = {
        {"C:\\Music\\x.mp3", "Music\\x.mp3", "Music\\"},
        {"\\\\server\\share\\x.mp3", "", ""},
        {"C:\\x.mp3", "x.mp3", ""},
        {"D:\\a\\b\\", "a\\b\\", "a\\b\\"},
        {"/a/b/x.mp3", "a/b/x.mp3", "a/b/"},
        {"/x.mp3", "x.mp3", ""},
        {"//a/x.mp3", "a/x.mp3", "a/"},
        {"/", "", ""},
        {"a/b/x.mp3", "", ""},
        {"x.mp3", "", ""},
        {"", "", ""},
    };
    for (const Case &c : table) {
        EXPECT_EQ(StripDrive(c.path), c.withoutDrive) << c.path.toStdString();
        EXPECT_EQ(PathWithoutDrive(c.path), c.folder) << c.path.toStdString();
    }
}

// The number is padded with zeros to three digits, and wider numbers are kept whole. The extension
// defaults to ".MP3", and the default names give "VARIOUS - Unknown Title.MP3".
TEST(Normalise, SongFileNames)
{
    EXPECT_EQ(NumberedSongFileName(7, "ABBA", "Waterloo"), "007 - ABBA - Waterloo.MP3");
    EXPECT_EQ(NumberedSongFileName(123, "ABBA", "Waterloo"), "123 - ABBA - Waterloo.MP3");
    EXPECT_EQ(NumberedSongFileName(1234, "ABBA", "Waterloo"), "1234 - ABBA - Waterloo.MP3");
    EXPECT_EQ(SongFileName("ABBA", "Waterloo"), "ABBA - Waterloo.MP3");
    EXPECT_EQ(SongFileName(QStringLiteral("Ärzte"), "Schrei", ".mp3"), QStringLiteral("Ärzte - Schrei.mp3"));
    EXPECT_EQ(SongFileName(DefaultArtist, DefaultTitle), "VARIOUS - Unknown Title.MP3");
}

// Separators, wildcards and control characters each become "_". Blanks and dots at either end are
// trimmed, an empty or ".." part becomes "_", and non-ASCII letters pass unchanged.
TEST(Normalise, SafeFileNameParts)
{
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {"AC/DC", "AC_DC"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..", "_"},
        {"", "_"},
        {"  . Title .  ", "Title"},
        {"What?*<Now>|", "What___Now__"},
        {"Line\nBreak\tand\x01"
         "control",
            "Line_Break_and_control"},
        {"C:\\Music", "C__Music"},
        {QString::fromUtf8("Björk – Jóga 日本"), QString::fromUtf8("Björk – Jóga 日本")},
        {"Dr. X", "Dr. X"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SafeFileNamePart(c.input), c.expected) << c.input.toStdString();
}

// The second argument counts characters and the optional third counts UTF-8 bytes.
TEST(Normalise, FileStemsAreCutByCharactersAndBytes)
{
    EXPECT_EQ(CutFileStem(QString(200, 'a'), 128).size(), 128);
    EXPECT_EQ(CutFileStem("short", 128), "short");
    // 100 CJK characters are 300 bytes of UTF-8: cut to whole characters
    // within the byte limit.
    const QString cjk(100, QChar(0x65E5));
    const QString cut = CutFileStem(cjk, 128, 200);
    // Each CJK character is 3 bytes: 66 characters make 198 bytes, which is within 200, while 67
    // would make 201.
    EXPECT_EQ(cut.size(), 66);
    EXPECT_LE(cut.toUtf8().size(), 200);
    // A surrogate pair is never split.
    const QString emoji = QString::fromUtf8("😀😀😀");
    // With a limit of 2, two emoji are kept although they are four UTF-16 units, so the limit
    // counts whole code points.
    EXPECT_EQ(CutFileStem(emoji, 2), QString::fromUtf8("😀😀"));
}
