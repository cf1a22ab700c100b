/*
 * Each test gets its own temporary program folder and fake user folders from SettingsFixture,
 * prepares INI or other files there, then builds a TZephraSettings from the fixture's environment
 * and checks its getters, setters and the files it writes. A second load on the same fixture reads
 * what the first object wrote, and that is how persistence is checked. Program lookups go through
 * the fixture's installed list, so a test changes that list and calls Reprobe to change probe
 * results without touching PATH.
 */
#include "config/PathHelpers.h"
#include "config/SettingsFixture.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using wc::TZephraSettings;
using wc::test::SettingsFixture;
using wc::test::TempDir;

// With no INI file and no arguments every value is a built-in default. The INI, music, playlist
// and language paths all sit in the program folder because the fixture's program folder exists and
// is not marked installed.
TEST(Settings, DefaultsWithoutIniFileOrArguments)
{
    SettingsFixture fx;
    const auto s = fx.load();
    EXPECT_EQ(s->AppName(), "Wavecatchery.FM");
    EXPECT_EQ(s->IniFile(), fx.programDir() + "Wavecatchery.Ini");
    EXPECT_EQ(s->IniDir(), fx.programDir());
    EXPECT_EQ(s->MinDuration(), 120);
    EXPECT_EQ(s->Stillness(), 4000);
    EXPECT_EQ(s->NetBuffer(), 5000);
    EXPECT_EQ(s->Bitrate(), 3);
    EXPECT_EQ(s->LineInput(), -1);
    EXPECT_EQ(s->InputLevel(), -1);
    // The export default is the real home directory, not the fixture's fake home.
    EXPECT_EQ(s->ExportDir(), QDir::homePath());
    EXPECT_EQ(s->MusicDir(), fx.programDir());
    EXPECT_EQ(s->PlaylistDir(), fx.programDir());
    EXPECT_EQ(s->LanguagePath(), fx.programDir() + "Languages/");
    EXPECT_EQ(s->HelpIniFile(), fx.programDir() + "Help.ini");
    EXPECT_EQ(s->ShortDateFormat(), "dd.mm.yyyy");
    EXPECT_EQ(s->ProxyPort(), 80);
    EXPECT_TRUE(s->AutoUpdate());
    EXPECT_TRUE(s->FirstStart());
    EXPECT_TRUE(s->AutoSearch());
    EXPECT_TRUE(s->AutoRecord());
    EXPECT_TRUE(s->SongExists());
    EXPECT_FALSE(s->RecCancel());
    EXPECT_EQ(s->PlaylistExt(), ".M3U");
    EXPECT_EQ(s->MusicExt(), ".MP3");
    EXPECT_EQ(s->LockFile(), fx.programDir() + "Lock.TXT");
    EXPECT_TRUE(QDir(s->BackupFolder()).exists());
    // Defaults are held in memory only; the file first appears when a setter changes a value.
    EXPECT_FALSE(QFile::exists(s->IniFile())) << "loading alone writes nothing";
    // Only the tails of the addresses are checked, with their printf-style placeholders left for
    // the caller to fill.
    EXPECT_TRUE(s->LoginUrl().endsWith("/com/wcf/_public/client/login.cfm?u=%s&p=%s&t=%s&l=%d"));
    EXPECT_TRUE(s->TopBannerUrl().endsWith("/client/topbanner.cfm?u=%s&p=%s&l=%d&f=%s"));
}

TEST(Settings, ReadsEveryApplicationKey)
{
    SettingsFixture fx;
    // One file sets a key in every section. Stillness holds a non-number, AutoRecord a value the
    // loader does not take, and PlayLists uses a macro.
    fx.writeProgramFile("Wavecatchery.Ini",
        "[GLOBAL]\nFirstStart=0\nCheckConnect=0\nLanguage=1\n"
        "[DIALOGS]\nWelcome=1\nFirstSong=1\nRecCancel=5\nSongExists=0\n"
        "[PATHES]\nMusic=Songs\nPlayLists={mymusic}/Lists\nExport=/mnt/out\n"
        "[PLAYLIST]\nFormat=4\nDuplicates=1\n[SETTINGS]\nAutoWish=1\nAutoRecord=0\n"
        "[RECORDER]\nAutoBitrate=0\nVirtualDevice=0\nDevice=Line\nLineInput=2\nInputLevel=80\n"
        "Bitrate=5\nEncoder=1\nMinDuration=90\nStillness=abc\nNetBuffer=8000\n"
        "[LOGIN]\nAutoLogin=1\nName=anna\nStartWithOS=1\nStartMinimized=1\nStartMainPage=1\nStartRecSongs=1\n"
        "[PLAYER]\nDevice=Speakers\nPreview=1\n");
    const auto s = fx.load();
    EXPECT_FALSE(s->FirstStart());
    EXPECT_FALSE(s->CheckConnect());
    EXPECT_EQ(s->Language(), 1);
    EXPECT_TRUE(s->Welcome());
    EXPECT_TRUE(s->FirstSong());
    EXPECT_TRUE(s->RecCancel());
    EXPECT_FALSE(s->SongExists());
    // A relative folder is placed below the program folder, and {mymusic} expands to the fixture's
    // user music folder.
    EXPECT_EQ(s->MusicDir(), fx.programDir() + "Songs");
    EXPECT_EQ(s->PlaylistDir(), fx.home("Music/Lists"));
    EXPECT_EQ(s->ExportDir(), "/mnt/out");
    EXPECT_EQ(s->PlaylistFormat(), 4);
    EXPECT_TRUE(s->PlaylistDuplicates());
    EXPECT_TRUE(s->AutoWish());
    EXPECT_TRUE(s->AutoRecord()) << "AutoRecord is never read back";
    EXPECT_FALSE(s->AutoBitrate());
    EXPECT_FALSE(s->VirtualDevice());
    EXPECT_EQ(s->RecDevice(), "Line");
    EXPECT_EQ(s->LineInput(), 2);
    EXPECT_EQ(s->InputLevel(), 80);
    EXPECT_EQ(s->Bitrate(), 5);
    EXPECT_EQ(s->Encoder(), 1);
    EXPECT_EQ(s->MinDuration(), 90);
    EXPECT_EQ(s->Stillness(), 4000) << "a non-numeric integer gives the default";
    EXPECT_EQ(s->NetBuffer(), 8000);
    EXPECT_TRUE(s->AutoLogin());
    EXPECT_EQ(s->LoginName(), "anna");
    EXPECT_TRUE(s->StartWithOS());
    EXPECT_TRUE(s->StartMinimized());
    EXPECT_TRUE(s->StartMainPage());
    EXPECT_TRUE(s->StartRecSongs());
    EXPECT_EQ(s->PlayerDevice(), "Speakers");
    EXPECT_TRUE(s->Preview());
    EXPECT_TRUE(QDir(fx.programDir() + "Songs").exists()) << "the music folder is created at start";
    // Loading also creates a Backup folder inside the playlist folder.
    EXPECT_TRUE(QDir(fx.home("Music/Lists/Backup")).exists());
}

TEST(Settings, IniPathArgumentInAnyCaseLoadsAfterTheDefaultIni)
{
    SettingsFixture fx;
    fx.writeProgramFile(
        "Wavecatchery.Ini", "[GLOBAL]\nLastSkin=Blue\nShortDate=yyyy-mm-dd\n[WWW-INTERNET]\nProxyPort=3128\n");
    fx.writeProgramFile("other.ini", "[GLOBAL]\nAutoUpdate=0\n[RECORDER]\nMinDuration=30\n");
    // The switch matches in any letter case, and "{app}\\other.ini" expands to the program folder
    // plus "other.ini", as the IniFile check shows.
    const auto s = fx.load({"-inipath", "{app}\\other.ini"});
    EXPECT_EQ(s->IniFile(), fx.programDir() + "other.ini");
    // The default INI is read first and the argument's file after it, so keys the later file sets
    // win (AutoUpdate, MinDuration). ShortDate and the proxy keys do not carry over from the
    // earlier file.
    EXPECT_FALSE(s->AutoUpdate());
    EXPECT_EQ(s->LastSkin(), "Blue") << "GLOBAL keys absent from the later file keep their values";
    EXPECT_EQ(s->ShortDateFormat(), "dd.mm.yyyy") << "ShortDate takes its fixed default";
    EXPECT_EQ(s->ProxyPort(), 80) << "proxy keys take their fixed defaults";
    EXPECT_EQ(s->MinDuration(), 30);
}

TEST(Settings, RepeatedIniPathArgumentsLoadInTurnAndTheLastWins)
{
    SettingsFixture fx;
    fx.writeProgramFile("a.ini", "[GLOBAL]\nLastSkin=A\n[RECORDER]\nBitrate=1\n");
    fx.writeProgramFile("b.ini", "[RECORDER]\nBitrate=2\n");
    // The trailing "-INIPATH" has no value and changes nothing. a.ini and b.ini load in turn, so
    // Bitrate ends as 2, LastSkin (set only in a.ini) stays "A", and IniFile names the last file
    // read.
    const auto s = fx.load({"-INIPATH", "a.ini", "-IniPath", "b.ini", "-INIPATH"});
    EXPECT_EQ(s->IniFile(), fx.programDir() + "b.ini");
    EXPECT_EQ(s->LastSkin(), "A");
    EXPECT_EQ(s->Bitrate(), 2);
}

TEST(Settings, GlobalInifileKeyRedirectsReadingAndWriting)
{
    SettingsFixture fx;
    fx.writeProgramFile("Wavecatchery.Ini", "[GLOBAL]\nInifile={commonappdata}/wc/shared.ini\n");
    // The folder must exist first because QFile::open does not create folders.
    QDir().mkpath(fx.home(".local/share/wc"));
    QFile shared(fx.home(".local/share/wc/shared.ini"));
    ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
    shared.write("[RECORDER]\nMinDuration=200\n");
    shared.close();

    const auto s = fx.load();
    EXPECT_EQ(s->IniFile(), fx.home(".local/share/wc/shared.ini"));
    EXPECT_EQ(s->MinDuration(), 200);
    s->SetMinDuration(210);
    EXPECT_TRUE(TempDir::read(fx.home(".local/share/wc/shared.ini")).contains("MinDuration=210"));
    // Once redirected, setters write to the shared file only; the program folder's file never
    // gains the key.
    EXPECT_FALSE(TempDir::read(fx.programDir() + "Wavecatchery.Ini").contains("MinDuration"));
}

TEST(Settings, ExpandPath)
{
    SettingsFixture fx;
    const auto s = fx.load();
    const QString prog = fx.programDir();
    const QString progNoSlash = prog.chopped(1);
    // ExpandPath replaces one lower-case macro per call, trying {app} first, and drops the program
    // folder's trailing slash before a following "/x". If the result is still relative, the
    // program folder is put in front. Example: "{mymusic}/{app}" becomes "{mymusic}/" plus the
    // program folder without its slash, and that relative result then gets the program folder
    // prefixed. Drive-letter and UNC paths count as absolute and pass unchanged.
    const struct {
        QString in, out;
    } cases[] = {
        {"Music", prog + "Music"},
        {"{app}/x", progNoSlash + "/x"},
        {"{app}\\Languages\\", prog + "Languages/"},
        {"{mymusic}/WC", fx.home("Music") + "/WC"},
        {"{commondocs}", fx.home("Documents")},
        {"{commonappdata}/x", fx.home(".local/share") + "/x"},
        {"/abs/path", "/abs/path"},
        {"D:\\Music", "D:\\Music"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"{APP}/x", prog + "{APP}/x"},                          // macros are recognised in lower case only
        {"{APP}/{app}", progNoSlash + "/{app}"},                // ... then the first one in any case is replaced
        {"{mymusic}/{app}", prog + "{mymusic}/" + progNoSlash}, // one macro per call, {app} first
        {"~/x", QDir::homePath() + "/x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s->ExpandPath(c.in), c.out) << c.in.toStdString();
}

// Each setter compares against the current value and writes the INI only when the value differs.
TEST(Settings, SettersWriteThroughOnlyOnChange)
{
    SettingsFixture fx;
    const auto s = fx.load();
    const QString ini = s->IniFile();
    s->SetAutoRecord(false);
    EXPECT_TRUE(TempDir::read(ini).contains("[SETTINGS]\nAutoRecord=0"));
    // 120 is the default MinDuration, so this call is no change and leaves the key out of the
    // file.
    s->SetMinDuration(120);
    EXPECT_FALSE(TempDir::read(ini).contains("MinDuration")) << "unchanged value writes nothing";
    s->SetRecCancel(true);
    s->SetFirstStart(false);
    s->SetLoginName("bob");
    s->SetStartWithOS(true);
    // Surrounding blanks and the trailing slash are removed before the value is stored and
    // written.
    s->SetExportDir("  /mnt/usb/  ");
    EXPECT_EQ(s->ExportDir(), "/mnt/usb");
    const QByteArray text = TempDir::read(ini);
    for (const char *line : {"RecCancel=1", "FirstStart=0", "Name=bob", "StartWithOS=1", "Export=/mnt/usb"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.constData();

    const auto again = fx.load();
    // AutoRecord was written as 0, yet a fresh load starts with it on.
    EXPECT_TRUE(again->AutoRecord()) << "every start begins with AutoRecord on";
    EXPECT_TRUE(again->RecCancel());
    EXPECT_FALSE(again->FirstStart());
    EXPECT_EQ(again->LoginName(), "bob");
}

TEST(Settings, PlayerReplayGainStaysWithinItsRanges)
{
    // A mode outside 0..2, or one that is not a number, loads as 0. The preamp is clamped to
    // -15..15, and a non-number gives 0, as in the case with 40 becoming 15 and -99 becoming -15.
    const struct {
        const char *lines;
        int mode, preamp;
    } cases[] = {{"", 0, 0}, {"ReplayGain=1\nReplayGainPreamp=3\n", 1, 3},
        {"ReplayGain=2\nReplayGainPreamp=-6\n", 2, -6}, {"ReplayGain=3\nReplayGainPreamp=40\n", 0, 15},
        {"ReplayGain=-1\nReplayGainPreamp=-99\n", 0, -15}, {"ReplayGain=album\nReplayGainPreamp=loud\n", 0, 0}};
    for (const auto &c : cases) {
        // A new fixture per case keeps one case's INI from leaking into the next.
        SettingsFixture fx;
        fx.writeProgramFile("Wavecatchery.Ini", QByteArray("[PLAYER]\n") + c.lines);
        const auto s = fx.load();
        EXPECT_EQ(s->ReplayGain(), c.mode) << c.lines;
        EXPECT_EQ(s->ReplayGainPreamp(), c.preamp) << c.lines;
    }

    SettingsFixture fx;
    const auto s = fx.load();
    s->SetReplayGain(2);
    s->SetReplayGainPreamp(20);
    // The setter clamps as well: 20 is stored as 15.
    EXPECT_EQ(s->ReplayGainPreamp(), 15);
    EXPECT_TRUE(TempDir::read(s->IniFile()).contains("ReplayGain=2")) << TempDir::read(s->IniFile()).constData();
    s->SetReplayGain(5);
    EXPECT_EQ(s->ReplayGain(), 0) << "an unknown mode is off";
    // The reload reads 0 and 15, showing that the clamped values, not the requested ones, reach
    // the file.
    const auto again = fx.load();
    EXPECT_EQ(again->ReplayGain(), 0);
    EXPECT_EQ(again->ReplayGainPreamp(), 15);
}

TEST(Settings, PasswordIsStoredScrambled)
{
    SettingsFixture fx;
    {
        const auto s = fx.load();
        s->SetLoginPassword(QStringLiteral("geheim-ü"));
        const QByteArray text = TempDir::read(s->IniFile());
        EXPECT_FALSE(text.contains("geheim"));
        // The PW value is exactly Scramble of the password under the same key the program uses, so
        // the plain text never appears in the file.
        EXPECT_TRUE(text.contains("PW=" + wc::Scramble(QStringLiteral("geheim-ü"), "Lumo-Bridge").toLatin1()));
    }
    const auto s = fx.load();
    EXPECT_EQ(s->LoginPassword(), QStringLiteral("geheim-ü"));
    s->SetLoginPassword("");
    // An empty password is written as an empty PW value, since Scramble of "" is "".
    EXPECT_TRUE(TempDir::read(s->IniFile()).contains("PW=\n"));
}

TEST(Settings, SetMusicDirCreatesWritesAndNotifiesOnce)
{
    SettingsFixture fx;
    const auto s = fx.load();
    QSignalSpy notes(s.get(), &TZephraSettings::MainWindowNotification);
    const QString target = fx.home("Music/New/Deep/");
    // The second call names the same folder without its trailing slash, so it counts as no change:
    // there is no second signal and no second Music= line.
    s->SetMusicDir(target);
    s->SetMusicDir(target.chopped(1));
    EXPECT_EQ(s->MusicDir(), target.chopped(1));
    EXPECT_TRUE(QDir(target).exists());
    ASSERT_EQ(notes.size(), 1);
    // The first signal argument is a fixed code for the music folder (the playlist setter below
    // sends 1431), and the second argument is 0.
    EXPECT_EQ(notes.first().at(0).toInt(), 1430);
    EXPECT_EQ(notes.first().at(1).toInt(), 0);
    EXPECT_EQ(TempDir::read(s->IniFile()).count("Music="), 1);
}

TEST(Settings, SetPlaylistDirCreatesBackupAndIgnoresImpossibleFolders)
{
    SettingsFixture fx;
    const auto s = fx.load();
    QSignalSpy notes(s.get(), &TZephraSettings::MainWindowNotification);
    s->SetPlaylistDir(fx.home("Lists"));
    EXPECT_TRUE(QDir(fx.home("Lists/Backup")).exists());
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().at(0).toInt(), 1431);

    const QString before = s->PlaylistDir();
    // A folder that cannot be created and an empty string are both refused, leaving the value, the
    // signal count and the file as they were.
    s->SetPlaylistDir("/proc/cannot/create");
    s->SetPlaylistDir("");
    EXPECT_EQ(s->PlaylistDir(), before);
    EXPECT_EQ(notes.size(), 1);
    EXPECT_FALSE(TempDir::read(s->IniFile()).contains("/proc/"));
}

TEST(Settings, UserPlacementRule)
{
    // Exercised without relying on file permissions: a program folder that is
    // not a folder at all is not writable.
    SettingsFixture fx;
    auto env = fx.environment();
    // A program folder that does not exist is not writable, which switches everything to the user
    // folders: the INI goes under the config folder in a subfolder named after AppName, and music
    // goes under the music folder with Playlists below it.
    env.programDir = fx.home("no-such-program-dir/");
    TZephraSettings s(env);
    EXPECT_TRUE(s.UsesUserConfig());
    EXPECT_EQ(s.IniFile(), fx.home(".config/Wavecatchery.FM/Wavecatchery.Ini"));
    EXPECT_EQ(s.MusicDir(), fx.home("Music/Wavecatchery.FM/"));
    EXPECT_EQ(s.PlaylistDir(), fx.home("Music/Wavecatchery.FM/Playlists/"));
    s.SetMinDuration(60);
    // The user INI file is created on the first write.
    EXPECT_TRUE(QFile::exists(fx.home(".config/Wavecatchery.FM/Wavecatchery.Ini")));
}

// An installed program folder is never written, though the user may be
// allowed to (root is allowed anywhere): the settings and the recordings
// live in the user's folders, and an INI file lying in the installed folder
// is not taken for the user's.
TEST(Settings, AnInstalledProgramFolderIsNeverWritten)
{
    SettingsFixture fx;
    fx.writeProgramFile("Wavecatchery.Ini", "[RECORDER]\nMinDuration=99\n");
    auto env = fx.environment();
    // Marked installed, the folder is passed over even though it is writable, and its INI with
    // MinDuration=99 is not read, so the default of 120 stays.
    env.programDirInstalled = true;
    TZephraSettings s(env);
    EXPECT_TRUE(s.UsesUserConfig());
    EXPECT_EQ(s.IniFile(), fx.home(".config/Wavecatchery.FM/Wavecatchery.Ini"));
    EXPECT_EQ(s.MinDuration(), 120);
    EXPECT_EQ(s.MusicDir(), fx.home("Music/Wavecatchery.FM/"));
    s.SetMinDuration(60);
    EXPECT_TRUE(TempDir::read(fx.home(".config/Wavecatchery.FM/Wavecatchery.Ini")).contains("MinDuration=60"));
    // After the write, the program folder still holds only its original file, with its contents
    // unchanged.
    EXPECT_EQ(
        QDir(fx.programDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {"Wavecatchery.Ini"});
    EXPECT_TRUE(TempDir::read(fx.programDir() + "Wavecatchery.Ini").contains("MinDuration=99"));
}

TEST(Settings, LanguageTablesLoadForTheFirstIniAndOnSetLanguage)
{
    SettingsFixture fx;
    // Tables live at Languages/<number>/Variables.xml. The table for the loaded Language (0 by
    // default) is read at start.
    fx.writeProgramFile("Languages/0/Variables.xml",
        "<V><Item Name=\"TXT_A\" Value=\"deutsch\"/><Item Name=\"TXT_B\" Value=\"nur deutsch\"/></V>");
    fx.writeProgramFile("Languages/1/Variables.xml", "<V><Item Name=\"TXT_A\" Value=\"english\"/></V>");
    const auto s = fx.load();
    // Names are looked up without regard to letter case.
    EXPECT_EQ(s->Text("txt_a"), "deutsch");
    s->SetLanguage(1);
    EXPECT_EQ(s->Text("TXT_A"), "english");
    // SetLanguage loads the new table over the old one, so names the new table lacks keep their
    // earlier text. An unknown name comes back as itself, and the new Language is written.
    EXPECT_EQ(s->Text("TXT_B"), "nur deutsch") << "names missing in the new language keep their text";
    EXPECT_EQ(s->Text("TXT_Missing"), "TXT_Missing");
    EXPECT_TRUE(TempDir::read(s->IniFile()).contains("Language=1"));
}

TEST(Settings, ServiceAddressFilesAndProbes)
{
    SettingsFixture fx;
    fx.installed = {"lame", "mpd"};
    fx.writeProgramFile(
        "Wavecatchery.srv", wc::Scramble("http://example.test/base", "Lumo-Bridge").toLatin1() + "\nsecond line\n");
    fx.writeProgramFile("Update.Srv", "");
    const auto s = fx.load();
    EXPECT_EQ(s->ReadAddressFile("Wavecatchery.srv"), "http://example.test/base");
    EXPECT_EQ(s->ReadAddressFile("Update.Srv"), "");
    EXPECT_EQ(s->ReadAddressFile("Missing.srv"), "");
    EXPECT_TRUE(s->LameExists());
    EXPECT_EQ(s->LameProgram(), "/usr/bin/lame");
    EXPECT_TRUE(s->HasITunes());
    fx.installed.clear();
    // Reprobe repeats the program lookups through findProgram, so the cleared installed list now
    // finds nothing.
    s->Reprobe();
    EXPECT_FALSE(s->LameExists());
}

TEST(Settings, TheCutterIsTheMembersOrTheFirstInstalled)
{
    SettingsFixture fx;
    const auto s = fx.load();
    // With no candidate installed, the cutter is the bare default name and CutterExists is false.
    EXPECT_EQ(s->CutterFile(), "audacity");
    EXPECT_FALSE(s->CutterExists());
    fx.installed = {"mp3splt-gtk"};
    s->Reprobe();
    EXPECT_EQ(s->CutterFile(), "/usr/bin/mp3splt-gtk") << "installed meanwhile, found on the next probe";
    EXPECT_TRUE(s->CutterExists());
    fx.installed = {"mp3splt-gtk", "audacity"};
    s->Reprobe();
    // With both installed, the default wins over the other one whatever the order of the installed
    // list, so candidates are tried in a fixed preference order.
    EXPECT_EQ(s->CutterFile(), "/usr/bin/audacity");

    fx.writeProgramFile("Wavecatchery.Ini", "[CUTTER]\nFileName=mp3splt-gtk\n");
    const auto chosen = fx.load();
    // A FileName under CUTTER overrides that order, and the name is resolved through the program
    // lookup.
    EXPECT_EQ(chosen->CutterFile(), "/usr/bin/mp3splt-gtk") << "the member's choice stays, run from PATH";
}
