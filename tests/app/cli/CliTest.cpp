/*
 * Runs the wavecatchery-cli program as a child process through the cli helper and checks its exit
 * code, stdout and stderr for the scramble, settings, help, tag, info, playlist, text, record,
 * play and devices commands. Songs come from TempDir folders and the tinySong builder. Stations
 * come from a TestRadioServer fed by threeSongs, or from a MiniServer that trickles junk. The exit
 * codes checked are 0 for success or help, 2 for a malformed command line and 1 for a well-formed
 * command that fails. Each test starts its own processes, so tests share nothing but the files
 * each one writes.
 */
#include "config/PathHelpers.h"
#include "recorder/engine/EngineTestKit.h"
#include "support/CliRun.h"
#include "support/Signals.h"
#include "support/TempDir.h"
#include "support/TestRadioServer.h"

#include <QFileInfo>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using wc::test::CliRun;

// Runs the program with `arguments`. An empty programDir passes an empty environment; otherwise
// WithProgramDir points the program at that folder, which is where the settings tests put their
// Wavecatchery.Ini.
CliRun cli(const QStringList &arguments, const QString &programDir = QString())
{
    return wc::test::RunCli(
        arguments, programDir.isEmpty() ? QProcessEnvironment() : wc::test::WithProgramDir(programDir), 20000);
}

} // namespace

TEST(Cli, ScrambleAndUnscramble)
{
    // The command's output must equal wc::Scramble with the key "Lumo-Bridge" run in this process,
    // and unscrambling that output must give the input back, so each direction is checked against
    // the other and against the library.
    const CliRun scrambled = cli({"scramble", "http://service.example/wcf"});
    ASSERT_EQ(scrambled.code, 0) << scrambled.err.toStdString();
    EXPECT_EQ(scrambled.out.trimmed(), wc::Scramble("http://service.example/wcf", "Lumo-Bridge"));
    const CliRun plain = cli({"unscramble", scrambled.out.trimmed()});
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(plain.out.trimmed(), "http://service.example/wcf");
}

TEST(Cli, SettingsAfterTheFullLoad)
{
    wc::test::TempDir dir;
    // The program folder's own INI sets MinDuration=99, while extra.ini, the file named by
    // -inipath, holds only a login name; the expectations below show which file supplies each
    // value.
    dir.write("Wavecatchery.Ini", "[RECORDER]\nMinDuration=99\n");
    dir.write("extra.ini", "[LOGIN]\nName=anna\n");
    // "{app}" in the path must resolve to the program folder, since IniFile below has to equal
    // dir.file("extra.ini").
    const CliRun run = cli({"settings", "-inipath", "{app}/extra.ini"}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(json.value("IniFile").toString(), dir.file("extra.ini"));
    EXPECT_EQ(json.value("LoginName").toString(), "anna");
    // 120, not 99: once -inipath names another file, the program folder's INI no longer supplies
    // MinDuration.
    EXPECT_EQ(json.value("MinDuration").toInt(), 120) << "the last INI file holds no MinDuration";
    EXPECT_TRUE(json.value("AutoUpdate").toBool());
    // MusicDir is the program folder with a trailing slash.
    EXPECT_EQ(json.value("MusicDir").toString(), dir.path() + "/");
    // These keys only have to be present; their values are not checked.
    for (const char *key :
        {"AutoRecord", "Stillness", "NetBuffer", "ExportDir", "LanguagePath", "LoginUrl", "LameExists"})
        EXPECT_TRUE(json.contains(key)) << key;
}

// A set password shows as "(set)", never as itself or its stored form.
TEST(Cli, SettingsShowNoPassword)
{
    wc::test::TempDir dir;
    // The stored password is the scrambled form under [LOGIN] PW, and the test later checks that
    // neither the plain text nor this stored form appears in the output.
    const QByteArray scrambled = wc::Scramble("geheim", "Lumo-Bridge").toUtf8();
    // ProxyPW is written in plain text; it too must appear only as "(set)".
    dir.write("Wavecatchery.Ini",
        "[LOGIN]\nName=anna\nPW=" + scrambled + "\n[WWW-INTERNET]\nProxyUser=p\nProxyPW=proxy-geheim\n");
    const CliRun run = cli({"settings"}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(json.value("LoginPassword").toString(), "(set)");
    EXPECT_EQ(json.value("ProxyPassword").toString(), "(set)");
    EXPECT_EQ(json.value("PasswordsKept").toString(), "the settings file, readable only by you");
    // Both streams are searched, so a password leaking through a message on stderr also fails the
    // test.
    for (const QString &text : {run.out, run.err})
        EXPECT_FALSE(text.contains("geheim") || text.contains(scrambled)) << text.toStdString();

    // The file is rewritten without PW: an unset password shows as an empty string, not "(set)".
    dir.write("Wavecatchery.Ini", "[LOGIN]\nName=anna\n");
    const CliRun unset = cli({"settings"}, dir.path());
    EXPECT_EQ(QJsonDocument::fromJson(unset.out.toUtf8()).object().value("LoginPassword").toString(), "");
}

TEST(Cli, BadInputGivesAMessageAndNonZeroExit)
{
    // Exit 2 covers the usage errors: no command, an unknown command, a missing argument, the
    // option spelt in upper case and a stray argument. Exit 1 covers "unscramble" given text that
    // does not unscramble.
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"scramble"}, 2},
        {{"unscramble", "XYZ1"}, 1},
        {{"settings", "-INIPATH"}, 2},
        {{"settings", "other.ini"}, 2},
    };
    for (const auto &c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << c.args.join(' ').toStdString();
        // A failing run writes nothing to stdout; every message goes to stderr.
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// Every command answers --help and -h with its usage on stdout and exit 0,
// as Linux programs do, however its other arguments look; so do the program
// itself and "help COMMAND".
TEST(Cli, HelpOnStdoutForEveryCommand)
{
    // Every command is listed here, and the top-level help must name each of them too.
    const QStringList commands = {"scramble", "unscramble", "settings", "info", "scan", "tag", "playlist", "text",
        "devices", "play", "record", "catch"};
    for (const QString &command : commands) {
        // The fourth form puts --help after a song argument, so help has to take precedence over
        // the rest of the line.
        for (const QStringList &args : {QStringList {command, "--help"}, QStringList {command, "-h"},
                 QStringList {"help", command}, QStringList {command, "x.mp3", "--help"}}) {
            const std::string name = args.join(' ').toStdString();
            const CliRun run = cli(args);
            EXPECT_EQ(run.code, 0) << name << ": " << run.err.toStdString();
            // The command name must be followed by a space or a line end, so the usage of
            // "playlist" cannot pass for "play".
            EXPECT_TRUE(run.out.startsWith("usage: wavecatchery-cli " + command + " ")
                || run.out.startsWith("usage: wavecatchery-cli " + command + "\n"))
                << name << ": " << run.out.toStdString();
            EXPECT_TRUE(run.err.isEmpty()) << name << ": " << run.err.toStdString();
        }
    }
    for (const QStringList &args : {QStringList {"--help"}, QStringList {"-h"}, QStringList {"help"}}) {
        const CliRun run = cli(args);
        EXPECT_EQ(run.code, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.startsWith("usage: wavecatchery-cli COMMAND")) << run.out.toStdString();
        for (const QString &command : commands)
            EXPECT_TRUE(run.out.contains("\n  " + command + " ")) << command.toStdString();
    }
    // A wrong command line still gets the usage on stderr, with exit 2.
    const CliRun wrong = cli({"catch", "--minutes"});
    // --minutes is given no value, which counts as a malformed command line.
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.out.isEmpty());
    EXPECT_TRUE(wrong.err.contains("usage: wavecatchery-cli catch")) << wrong.err.toStdString();
}

namespace {

// A minimal MPEG 1 Layer III song: two 417-byte frames, the first with a
// Xing header stating 60 seconds.
QByteArray tinySong()
{
    // Each frame is 417 bytes and zero apart from its first header bytes; info later reads 128
    // kbit/s and 44100 Hz from this song.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    QByteArray song = frame;
    // 2297 frames of 1152 samples at 44100 Hz make 2297 × 1152 / 44100 ≈ 60.0 seconds, the length
    // the Xing header states; bytes is the matching stream size.
    const quint32 frames = 2297, bytes = frames * 417;
    // "Xing" is followed by a big-endian flag word of 3, which marks that the frame count and the
    // byte count fields follow.
    QByteArray xing("Xing\0\0\0\3", 8);
    // Both counts are appended most significant byte first, as the Xing header stores them.
    for (quint32 value : {frames, bytes})
        for (int shift = 24; shift >= 0; shift -= 8)
            xing += char((value >> shift) & 0xFF);
    // Offset 36 lies just past the 4-byte header and the 32 bytes of side information of an MPEG 1
    // stereo frame (the fourth header byte is zero), which is where readers look for the Xing tag.
    song.replace(36, xing.size(), xing);
    // The second frame is a plain one and follows the frame that holds the Xing header.
    return song + frame;
}

} // namespace

TEST(Cli, TagThenInfoRoundTrip)
{
    wc::test::TempDir dir;
    const QString song = dir.write("Abba - Waterloo.mp3", tinySong());
    // The title has a non-ASCII character, so the test checks that it survives the write and the
    // read back.
    const CliRun tagged = cli({"tag", song, "--title", QStringLiteral("Waterloo ☃"), "--artist", "ABBA", "--year",
        "1974", "--genre", "Pop", "--encoder", "recorded by Wavecatchery.FM"});
    ASSERT_EQ(tagged.code, 0) << tagged.err.toStdString();
    // A second run sets only the album; the Artist check below shows that the values from the
    // first run are kept.
    const CliRun kept = cli({"tag", song, "--album", "Waterloo"});
    ASSERT_EQ(kept.code, 0) << kept.err.toStdString();

    const CliRun info = cli({"info", song});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    // info prints a JSON array with one object per file given, each holding ID3v2, MPEG and Entry
    // parts.
    const QJsonArray all = QJsonDocument::fromJson(info.out.toUtf8()).array();
    ASSERT_EQ(all.size(), 1);
    const QJsonObject v2 = all.at(0)["ID3v2"].toObject();
    EXPECT_TRUE(v2["Exists"].toBool());
    EXPECT_EQ(v2["Title"].toString(), QStringLiteral("Waterloo ☃"));
    EXPECT_EQ(v2["Artist"].toString(), "ABBA") << "a value not given keeps what the file holds";
    EXPECT_EQ(v2["Album"].toString(), "Waterloo");
    EXPECT_EQ(v2["Year"].toString(), "1974");
    EXPECT_EQ(v2["Genre"].toString(), "Pop");
    EXPECT_EQ(v2["Encoder"].toString(), "recorded by Wavecatchery.FM");
    const QJsonObject mpeg = all.at(0)["MPEG"].toObject();
    EXPECT_EQ(mpeg["BitRate"].toInt(), 128);
    EXPECT_EQ(mpeg["SampleRate"].toInt(), 44100);
    EXPECT_TRUE(mpeg["VBR"].toObject()["Found"].toBool());
    EXPECT_TRUE(mpeg["Frame"].toObject()["Found"].toBool());
    const QJsonObject entry = all.at(0)["Entry"].toObject();
    EXPECT_EQ(entry["Artist"].toString(), "ABBA");
    // The duration of 60 comes from the Xing header's frame count, not from the two frames
    // actually present.
    EXPECT_EQ(entry["Duration"].toInt(), 60);
    EXPECT_EQ(entry["Gain"].toInt(), 256);
    EXPECT_TRUE(entry["DisplayLine"].toString().contains("01:00")) << entry["DisplayLine"].toString().toStdString();
}

// "-h" as an option's value is that value, not a question for help.
TEST(Cli, HelpWordsAsValuesAreValues)
{
    wc::test::TempDir dir;
    const QString song = dir.write("song.mp3", tinySong());
    // "-h" and "--help" each follow an option that takes a value, so they are read as that value;
    // the empty stdout shows that no usage was printed.
    const CliRun tagged = cli({"tag", song, "--title", "-h", "--artist", "--help"});
    ASSERT_EQ(tagged.code, 0) << tagged.err.toStdString();
    EXPECT_TRUE(tagged.out.isEmpty());
    const CliRun info = cli({"info", song});
    const QJsonObject v2 = QJsonDocument::fromJson(info.out.toUtf8()).array().at(0)["ID3v2"].toObject();
    EXPECT_EQ(v2["Title"].toString(), "-h");
    EXPECT_EQ(v2["Artist"].toString(), "--help");
}

TEST(Cli, PlaylistSortedAsJson)
{
    wc::test::TempDir dir;
    // The files are written out of order, so the sort has work to do.
    for (const char *name : {"C - Three.mp3", "A - One.mp3", "B - Two.mp3"})
        dir.write(name, tinySong());
    // The list has CRLF line ends and names relative to its own folder.
    dir.write("list.m3u", "#EXTM3U\r\nC - Three.mp3\r\nA - One.mp3\r\nB - Two.mp3\r\n");
    // Sort key 1 with --descending must put artist C first and A last; artist and title come from
    // the "Artist - Title" file names.
    const CliRun run = cli({"playlist", dir.file("list.m3u"), "--sort", "1", "--descending"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonArray entries = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(0)["Artist"].toString(), "C");
    EXPECT_EQ(entries.at(2)["Artist"].toString(), "A");
    // The 01:00 in this line is the 60 seconds from tinySong's Xing header.
    EXPECT_EQ(entries.at(0)["DisplayLine"].toString(), "  1 -01:00 Three -> C");
}

TEST(Cli, TextForms)
{
    const struct {
        QStringList args;
        QString out;
    } cases[] = {
        {{"text", "normalise", "AC/DC"}, "AC-DC"},
        {{"text", "normalise-dash", "AC/DC"}, "AC DC"},
        {{"text", "artist", QStringLiteral("Die Ärzte (live)")}, QStringLiteral("DIE ÄRZTE LIVE")},
        {{"text", "title", "hello-world"}, "Hello World"},
        {{"text", "name", "rock'n'roll - best of"}, "Rocknroll - Best Of"},
        {{"text", "various", "Sampler 2006"}, "true"},
        {{"text", "various", "Vanessa"}, "false"},
        {{"text", "token", "2", "Artist - Title"}, "TITLE"},
        {{"text", "captoken", "2", "artist - the title"}, "The Title"},
    };
    for (const auto &c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.code, 0) << c.args.join(' ').toStdString();
        // The output must match exactly: one line, the expected text and a newline.
        EXPECT_EQ(run.out, c.out + "\n") << c.args.join(' ').toStdString();
    }
}

TEST(Cli, BadSongsAreRefusedAndLeftAlone)
{
    wc::test::TempDir dir;
    // A file of 4000 'x' bytes that has an .mp3 name but holds no audio.
    const QString text = dir.write("notes.mp3", QByteArray(4000, 'x'));
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{"info", dir.file("missing.mp3")}, 1},
        {{"info", text}, 1},
        {{"tag", text, "--title", "x"}, 1},
        {{"tag", dir.file("missing.mp3"), "--title", "x"}, 1},
        {{"tag", text, "--bogus", "x"}, 2},
        {{"playlist", dir.file("missing.m3u")}, 1},
        {{"playlist", text, "--format", "7"}, 2},
        {{"text", "token", "x", "abc"}, 2},
    };
    for (const auto &c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << c.args.join(' ').toStdString();
    }
    // This is checked after all the cases, including the refused tag run on this same file.
    EXPECT_EQ(wc::test::TempDir::read(text), QByteArray(4000, 'x')) << "a refused file is not changed";
}

namespace {

QList<wc::test::TestRadioServer::Song> threeSongs()
{
    // Each song is one second of a sine wave, stereo at 44100 Hz, encoded at 128 kbit/s, with a
    // different tone per song. The third title holds '/', which cannot appear in a file name.
    QList<wc::test::TestRadioServer::Song> songs;
    const struct {
        const char *title;
        double hz;
    } tones[] = {{"Alpha - One", 440}, {"Beta - Two", 660}, {"Gamma/Three - Four", 880}};
    for (const auto &t : tones)
        songs.append({QString::fromLatin1(t.title),
            wc::test::EncodeMp3(wc::test::Sine(t.hz, 1.0, 44100, 2, 0.4), 44100, 2, 128)});
    return songs;
}

} // namespace

TEST(CliPlayer, RecordCopySplitsTheStreamAtTitles)
{
    wc::test::TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetRadio(threeSongs(), 4000, 128, wc::test::TestRadioServer::Pacing::AsFastAsPossible);
    wc::test::TempDir dir;
    // Copy mode with a 30 second limit; stdout lists one written file per line.
    const CliRun run = cli({"record", server.Url("/radio"), "--mode", "copy", "--dir", dir.path(), "--seconds", "30"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList files = run.out.split('\n', Qt::SkipEmptyParts);
    // There must be at least two files, so the stream has to have been split at a change of title.
    ASSERT_GE(files.size(), 2) << run.out.toStdString() << run.err.toStdString();
    const QStringList titles = server.SentTitles();
    const QList<QByteArray> sent = server.SentPerTitle();
    for (const QString &file : files) {
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(dir.path()).absoluteFilePath())
            << "no file outside the folder";
        // Titles become file names with their separators replaced.
        const QString stem = QFileInfo(file).completeBaseName();
        qsizetype index = -1;
        // The file's base name is matched against every title sent, with '/' turned into '_'; if
        // several titles match, the last one wins.
        for (qsizetype i = 0; i < titles.size(); ++i)
            if (QString(titles.at(i)).replace('/', '_') == stem)
                index = i;
        ASSERT_GE(index, 0) << stem.toStdString();
        // The file must hold exactly the bytes the server sent under that title.
        EXPECT_EQ(wc::test::TempDir::read(file), sent.at(index)) << stem.toStdString();
    }
}

TEST(CliPlayer, RecordEncodeAndPlay)
{
    wc::test::TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetRadio(threeSongs(), 4000, 128, wc::test::TestRadioServer::Pacing::AsFastAsPossible);
    wc::test::TempDir dir;
    // Without --mode the recording is encoded, here at 96 kbit/s, and it must give exactly one
    // file of more than 10000 bytes.
    const CliRun recorded = cli({"record", server.Url("/radio"), "--dir", dir.path(), "--bitrate", "96"});
    ASSERT_EQ(recorded.code, 0) << recorded.err.toStdString();
    const QStringList files = recorded.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(files.size(), 1) << recorded.out.toStdString();
    EXPECT_GT(QFileInfo(files.first()).size(), 10000);

    // play prints station, state and title lines on stdout, and its output must end with the
    // closed state.
    const CliRun played = cli({"play", server.Url("/radio")});
    ASSERT_EQ(played.code, 0) << played.err.toStdString();
    EXPECT_TRUE(played.out.contains("station: Test Radio")) << played.out.toStdString();
    EXPECT_TRUE(played.out.contains("state 1: playing"));
    EXPECT_TRUE(played.out.contains("title: Gamma/Three - Four"));
    EXPECT_TRUE(played.out.trimmed().endsWith("state 1: closed"));

    // An unknown path on the server gives exit 1 with "error" on stderr.
    const CliRun missing = cli({"play", server.Url("/missing")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("error")) << missing.err.toStdString();
    const CliRun devices = cli({"devices"});
    EXPECT_EQ(devices.code, 0);
    // The device list must include entry 0, "No sound".
    EXPECT_TRUE(devices.out.contains("0: No sound"));
}

// Titles from a station are outside input: names that collide once made
// safe, names longer than a file system allows, escape sequences.
TEST(CliPlayer, RecordCopyNeverReplacesAFileAndShowsTitlesEscaped)
{
    // The title starts with the ESC character, followed by "[31m".
    const QString escape = QString(QChar(0x1b)) + "[31mRed - Alert";
    // "A/B", "A:B" and "A?B" all become the safe name "A_B". The fourth title is 300 CJK
    // characters, which take 900 bytes in UTF-8 (3 bytes each), well over the 255-byte file name
    // limit checked below.
    const QStringList titles {"A/B", "A:B", "A?B", QString(300, QChar(0x4E2D)), escape};
    QList<wc::test::TestRadioServer::Song> songs;
    for (const QString &title : titles)
        songs.append({title, wc::test::EncodeMp3(wc::test::Sine(440, 1.0, 44100, 2, 0.4), 44100, 2, 128)});
    wc::test::TestRadioServer server;
    ASSERT_TRUE(server.Start());
    server.SetRadio(songs, 4000, 128, wc::test::TestRadioServer::Pacing::AsFastAsPossible);
    wc::test::TempDir dir;
    const CliRun run = cli({"record", server.Url("/radio"), "--mode", "copy", "--dir", dir.path(), "--seconds", "30"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList files = run.out.split('\n', Qt::SkipEmptyParts);
    // There must be one file per title, with none merged and none dropped.
    ASSERT_EQ(files.size(), titles.size()) << run.out.toStdString() << run.err.toStdString();
    QStringList names;
    for (const QString &file : files) {
        EXPECT_GT(QFileInfo(file).size(), 1000) << file.toStdString();
        EXPECT_LE(QFileInfo(file).fileName().toUtf8().size(), 255);
        names << QFileInfo(file).completeBaseName();
    }
    // The three colliding names get numbered suffixes in the order they arrive, so none overwrites
    // another.
    EXPECT_EQ(names.mid(0, 3), QStringList({"A_B", "A_B_1", "A_B_2"})) << "no recording replaces another";
    EXPECT_TRUE(names.at(3).startsWith(QString(10, QChar(0x4E2D)))) << "a long title is cut, not lost";
    // In the file name ESC becomes '_'; on stderr and stdout it appears as the four characters
    // "\x1b".
    EXPECT_EQ(names.at(4), "_[31mRed - Alert");
    EXPECT_FALSE(run.err.contains(QChar(0x1b))) << "nothing from the station reaches the terminal raw";
    EXPECT_TRUE(run.err.contains("title: \\x1b[31mRed - Alert")) << run.err.toStdString();

    const CliRun played = cli({"play", server.Url("/radio")});
    EXPECT_FALSE(played.out.contains(QChar(0x1b)));
    EXPECT_TRUE(played.out.contains("title: \\x1b[31mRed - Alert")) << played.out.toStdString();
}

// A playlist line naming a FIFO must not hold the program for ever, nor
// must a FIFO given as a song or as the list itself.
TEST(Cli, FifosAreRefusedInsteadOfWaitedFor)
{
    wc::test::TempDir dir;
    const QString fifo = dir.file("fifo.mp3");
    // mkfifo creates a named pipe. Opening it for reading blocks until a writer opens it, and no
    // writer ever does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString list = dir.write("list.m3u", ("#EXTM3U\n" + fifo + "\n").toUtf8());
    // One timer spans all four runs, so the 15 second bound covers them together.
    QElapsedTimer timer;
    timer.start();
    const CliRun playlist = cli({"playlist", list});
    // The list names the FIFO on one of its lines, yet the run must still succeed.
    EXPECT_EQ(playlist.code, 0) << playlist.err.toStdString();
    const CliRun info = cli({"info", fifo});
    EXPECT_NE(info.code, 0);
    const CliRun listItself = cli({"playlist", fifo});
    EXPECT_NE(listItself.code, -1) << "the program ended";
    const CliRun play = cli({"play", fifo});
    // play on a FIFO must fail with exit 1.
    EXPECT_EQ(play.code, 1);
    EXPECT_LT(timer.elapsed(), 15000) << "nothing waited for a writer";
}

TEST(Cli, AnOverlongPlaylistLineIsToldAndLeftOut)
{
    wc::test::TempDir dir;
    // The list has three lines, and the middle one is 5000 'x' characters long.
    const QString list = dir.write("list.m3u", "/m/A - B.mp3\n" + QByteArray(5000, 'x') + "\n/m/C - D.mp3\n");
    const CliRun run = cli({"playlist", list});
    EXPECT_EQ(run.code, 0);
    // The message gives the line's 1-based number and its length.
    EXPECT_TRUE(run.err.contains("line 2 is 5000 characters long")) << run.err.toStdString();
    // The two normal lines remain in the output.
    EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).array().size(), 2);
}

// --seconds bounds the whole run, also when the station never gets going:
// bytes that are not audio, trickling in.
TEST(CliPlayer, SecondsBoundTheWholeRunOnAJunkStation)
{
    // The server answers as an ICY audio/mpeg stream, then sends 200 bytes of 0x01 every 100 ms
    // until it is stopping or a send fails; none of these bytes is MPEG audio.
    wc::test::MiniServer trickle([](wc::test::MiniServer::Connection &c) {
        c.Send("ICY 200 OK\r\nicy-name: Junk\r\ncontent-type: audio/mpeg\r\n\r\n");
        while (!c.Stopping() && c.Send(QByteArray(200, '\x01')))
            c.Idle(100);
    });
    wc::test::TempDir dir;
    // Encode mode, copy mode and play each get a 3 second limit.
    for (const QStringList &args : {QStringList {"record", trickle.Url("/"), "--dir", dir.path(), "--seconds", "3"},
             QStringList {"record", trickle.Url("/"), "--mode", "copy", "--dir", dir.path(), "--seconds", "3"},
             QStringList {"play", trickle.Url("/"), "--seconds", "3"}}) {
        QElapsedTimer timer;
        timer.start();
        const CliRun run = cli(args);
        // Each run must give up with exit 1 and end within 8 seconds of starting.
        EXPECT_EQ(run.code, 1) << args.join(' ').toStdString() << run.err.toStdString();
        EXPECT_LT(timer.elapsed(), 8000) << args.join(' ').toStdString();
    }
}
