/*
 * Runs the command-line front end. Run takes the arguments after the program name, turns "help
 * COMMAND" into "COMMAND --help", picks a command by its first word and returns that command's
 * exit code. The scramble, unscramble and settings commands are here; the others are called
 * through their headers. The file also holds the plumbing every command shares: one process-wide
 * stream each for stdout and stderr, the option parser, the help check and TerminalSafe for
 * outside text. The streams buffer, so Run flushes both before returning, and the paths that
 * return early flush on their own.
 */
#include "app/cli/CliCommands.h"

#include "app/cli/BurnCommands.h"
#include "app/cli/CatchCommand.h"
#include "app/cli/CliSupport.h"
#include "app/cli/ExportCommands.h"
#include "app/cli/GainCommand.h"
#include "app/cli/LibraryCommands.h"
#include "app/cli/PlayerCommands.h"
#include "app/cli/ScanCommand.h"
#include "app/cli/ScriptCommand.h"

#include "config/PathHelpers.h"
#include "config/ZephraSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace wc::cli {

namespace {

QTextStream &out() { return Out(); }
QTextStream &err() { return Err(); }

// Printed on stdout when help is asked for and on stderr for a wrong command line; drives has no
// entry of its own here and is only mentioned inside the burn entry.
constexpr const char *ProgramUsage
    = "usage: wavecatchery-cli COMMAND [ARGUMENTS]\n"
      "       wavecatchery-cli COMMAND --help   (or -h, or: wavecatchery-cli help COMMAND)\n"
      "commands:\n"
      "  scramble TEXT              scrambled form of TEXT (service address files, stored passwords)\n"
      "  unscramble HEX             plain text of a scrambled value\n"
      "  settings [-INIPATH FILE]...  every setting after the full load, as JSON\n"
      "  info FILE...               tags, MPEG data and playlist entry of songs, as JSON\n"
      "  scan FOLDER|FILE... [--jsonl]  one line per song (path, tags, duration, bit and sample rate),\n"
      "                             folders read with all below them; scan --help tells more\n"
      "  tag FILE [--title T] [--artist A] [--album A] [--year Y] [--genre G] [--comment C] [--encoder E]\n"
      "                             writes the tags of a song; values not given keep what the file holds\n"
      "  playlist FILE [--format 0|4] [--sort KEY [--descending]]  the entries of a playlist, as JSON\n"
      "  text normalise|normalise-dash|artist|title|name|various TEXT\n"
      "  text token|captoken N TEXT  the normalised forms of a text\n"
      "  devices                    output and capture devices with their numbers\n"
      "  play FILE|URL [--device N] [--seconds S]  plays, printing state changes and titles\n"
      "  record URL [--mode encode|copy] [--dir DIR] [--seconds S] [--bitrate K]\n"
      "                             records a stream, printing each finished file\n"
      "  catch [-INIPATH FILE]... [--minutes N] [--json]\n"
      "                             signs in with the stored member, records and files wished\n"
      "                             songs without a window, one line (or JSON object) per event\n"
      "  export PLAYLIST --to DIR [--split-mb N | --split-minutes N] [--m3u] [--plain]\n"
      "                             copies a list's songs into DIR/<list>, numbered, in parts if asked\n"
      "  burn PLAYLIST --data|--audio [--drive ADDRESS] [--speed N] [--dummy]\n"
      "                             burns a list as a data disc or an audio CD (ADDRESS may be\n"
      "                             stdio:/path/image.iso); drives [ADDRESS...] lists writers and media\n"
      "  sync PLAYLIST... --device ROOT [--flat] [--numbers]\n"
      "                             keeps a player mounted at ROOT in step with the lists (DeVoL.dpl)\n"
      "  handover PLAYLIST [--album NAME] [--add]\n"
      "                             hands a list to the music server (MPD_HOST, MPD_PORT, MPD_MUSIC_DIR)\n"
      "  gain FILE|PLAYLIST... [--undo] [--analyse] [--replaygain [--album]]\n"
      "                             evens out (or takes back, or measures) the songs' loudness; one JSON\n"
      "                             line per song\n"
      "  script FILE [--param NAME=VALUE]... [--time-limit S]\n"
      "                             runs a download-finder script as the program does, printing its log,\n"
      "                             notifications and result list\n";

constexpr const char *ScrambleUsage = "usage: wavecatchery-cli scramble TEXT\n"
                                      "  prints the scrambled form of TEXT, as the service address files\n"
                                      "  (first line) and the stored password hold it\n";
constexpr const char *UnscrambleUsage = "usage: wavecatchery-cli unscramble HEX\n"
                                        "  prints the plain text of a scrambled value\n";
constexpr const char *SettingsUsage
    = "usage: wavecatchery-cli settings [-INIPATH FILE]...\n"
      "  prints every setting after the full load (the settings file, then each FILE in turn), as JSON;\n"
      "  a set password shows as \"(set)\"\n";

// Flushes stderr itself because Run returns at once when no command is given, before it reaches
// its own flushes at the end.
int usage()
{
    err() << ProgramUsage;
    err().flush();
    return ExitUsage;
}

int usage(const char *text)
{
    err() << text;
    return ExitUsage;
}

int scramble(const QStringList &args)
{
    if (AsksForHelp(args))
        return AnswerHelp(ScrambleUsage);
    if (args.size() != 1)
        return usage(ScrambleUsage);
    // Scramble and Unscramble use the same ScrambleKey, so unscramble takes back what scramble
    // printed.
    out() << Scramble(args.first(), TZephraSettings::ScrambleKey()) << '\n';
    return 0;
}

int unscramble(const QStringList &args)
{
    if (AsksForHelp(args))
        return AnswerHelp(UnscrambleUsage);
    if (args.size() != 1)
        return usage(UnscrambleUsage);
    const QString text = args.first();
    for (QChar ch : text) {
        // Only 0-9, a-f and A-F get through to Unscramble, in any mix of case; a value such as
        // "zz" exits with 1 and a message instead of being unscrambled.
        if (!ch.isDigit() && !QStringLiteral("abcdefABCDEF").contains(ch)) {
            err() << "unscramble: not a hexadecimal text: " << text << '\n';
            return 1;
        }
    }
    out() << Unscramble(text, TZephraSettings::ScrambleKey()) << '\n';
    return 0;
}

int settings(const QStringList &args)
{
    if (AsksForHelp(args))
        return AnswerHelp(SettingsUsage);
    for (qsizetype i = 0; i < args.size(); ++i) {
        // The arguments must come as strict pairs: "-inipath a.ini -INIPATH b.ini" passes, since
        // the flag is matched without case, while a lone trailing -INIPATH or any other word is a
        // usage error with exit code 2.
        if (args.at(i).compare(QLatin1String("-INIPATH"), Qt::CaseInsensitive) != 0 || i + 1 >= args.size()) {
            err() << "settings: expected -INIPATH FILE pairs, got: " << args.at(i) << '\n' << SettingsUsage;
            return ExitUsage;
        }
        ++i;
    }
    // The checked argument list is handed to the settings environment unchanged, so each -INIPATH
    // file it names is part of the load.
    TZephraSettings store(SettingsEnvironment::fromSystem(FindProgramFolder(), args));
    QJsonObject object;
    const auto all = store.AllSettings();
    // Each setting becomes one JSON member under its name; QJsonObject keeps its keys sorted, so
    // the printed order is alphabetical.
    for (const auto &[name, value] : all)
        object.insert(name, QJsonValue::fromVariant(value));
    out() << QJsonDocument(object).toJson(QJsonDocument::Indented);
    return 0;
}

} // namespace

// Each UTF-16 unit below 0x20, or from 0x7F to 0x9F, becomes a backslash, an x and two lowercase
// hex digits: ESC (0x1B) gives \x1b and a tab gives \x09. Every other unit passes unchanged,
// surrogate halves included, so the result is never shorter than the input.
QString TerminalSafe(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            safe += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            safe += c;
    }
    return safe;
}

QTextStream &Out()
{
    // A function-local static, so every command writes through this one stream; it buffers, which
    // is why Run and usage() flush.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &Err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Walks the arguments once. Anything not starting with "--" is positional, except "-h", so "-x"
// counts as positional. A value option always takes the next argument: "--to --help" sets to
// "--help" and does not ask for help. A repeated value option keeps its last value, and a repeated
// flag is listed twice. The first unknown option or missing value stops the walk with false;
// whatever was read before it stays in options.
bool ParseOptions(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions,
    Options &options, QString &error)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            options.positional << arg;
            continue;
        }
        const QString name = arg.mid(2);
        if (name == QLatin1String("help")) {
            options.help = true;
        } else if (flagOptions.contains(name)) {
            options.flags << name;
        } else if (valueOptions.contains(name)) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("option %1 needs a value").arg(arg);
                return false;
            }
            options.values.insert(name, args.at(++i));
        } else {
            error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        }
    }
    return true;
}

// The argument after -INIPATH (matched without case) is skipped, so a settings file named "--help"
// is loaded and not taken as a request for help.
bool AsksForHelp(const QStringList &args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i).compare(QLatin1String("-INIPATH"), Qt::CaseInsensitive) == 0)
            ++i;
        else if (args.at(i) == QLatin1String("--help") || args.at(i) == QLatin1String("-h"))
            return true;
    }
    return false;
}

int AnswerHelp(const char *usage)
{
    Out() << usage;
    return 0;
}

int Run(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return usage();
    QString command = arguments.first();
    QStringList rest = arguments.mid(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        if (rest.isEmpty()) {
            // Bare help goes to stdout and is flushed here, because this path returns before the
            // flushes at the end.
            AnswerHelp(ProgramUsage);
            out().flush();
            return 0;
        }
        // "help COMMAND" is "COMMAND --help".
        command = rest.first();
        rest = {QStringLiteral("--help")};
    }
    int code = 0;
    // The command word must match exactly, case included; an unknown word prints its name and the
    // program usage and gives exit code 2.
    if (command == QLatin1String("scramble"))
        code = scramble(rest);
    else if (command == QLatin1String("unscramble"))
        code = unscramble(rest);
    else if (command == QLatin1String("settings"))
        code = settings(rest);
    else if (command == QLatin1String("info"))
        code = InfoCommand(rest);
    else if (command == QLatin1String("scan"))
        code = ScanCommand(rest);
    else if (command == QLatin1String("tag"))
        code = TagCommand(rest);
    else if (command == QLatin1String("playlist"))
        code = PlaylistCommand(rest);
    else if (command == QLatin1String("text"))
        code = TextCommand(rest);
    else if (command == QLatin1String("devices"))
        code = DevicesCommand(rest);
    else if (command == QLatin1String("play"))
        code = PlayCommand(rest);
    else if (command == QLatin1String("record"))
        code = RecordCommand(rest);
    else if (command == QLatin1String("catch"))
        code = CatchCommand(rest);
    else if (command == QLatin1String("export"))
        code = ExportCommand(rest);
    else if (command == QLatin1String("burn"))
        code = BurnCommand(rest);
    else if (command == QLatin1String("drives"))
        code = DrivesCommand(rest);
    else if (command == QLatin1String("sync"))
        code = SyncCommand(rest);
    else if (command == QLatin1String("handover"))
        code = HandoverCommand(rest);
    else if (command == QLatin1String("gain"))
        code = GainCommand(rest);
    else if (command == QLatin1String("script"))
        code = ScriptCommand(rest);
    else {
        err() << "unknown command: " << command << '\n';
        code = usage();
    }
    // Both streams are flushed once per run so that buffered output is written before main returns
    // the code.
    out().flush();
    err().flush();
    return code;
}

} // namespace wc::cli
