/*
 * Turns the arguments into a CommandLineResult: the settings of this run, the paths and the mode,
 * or one error text. Parser starts from the user's settings and walks the arguments once, setting
 * flags and collecting option values without applying them. applyValues then applies the format
 * first and the name pattern last, whatever their places in the arguments, and checks the
 * combinations; checkPaths follows. Errors meet in fail, which keeps the first, and an empty error
 * text means success. The usage text is built here too, from the format table and the format
 * options' help.
 */
#include "cli/command_line.h"

#include "batch/batch_runner.h"
#include "batch/name_pattern.h"
#include "cli/format_options.h"
#include "engine/audio_format.h"
#include "engine/formats/format_table.h"
#include "filelist/file_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

// Options that take a value, besides the formats' own (cli/format_options.h), and the flags.
const QStringList kValueOptions = {
    QStringLiteral("format"),    QStringLiteral("out"),        QStringLiteral("jobs"),
    QStringLiteral("layout"),    QStringLiteral("pattern"),    QStringLiteral("replaygain"),
    QStringLiteral("normalize"), QStringLiteral("lossy"),      QStringLiteral("max-rate"),
    QStringLiteral("max-bits"),  QStringLiteral("cover-size"), QStringLiteral("copy-also"),
    QStringLiteral("stream"),    QStringLiteral("chunked")};
// A name here is only recognised; setFlag gives it its effect, and a name without a branch there
// would be accepted and do nothing. A new flag therefore needs both, and its line in UsageText.
const QStringList kFlags = {
    QStringLiteral("same-as-source"), QStringLiteral("recursive"), QStringLiteral("info"),
    QStringLiteral("quiet"),          QStringLiteral("help"),      QStringLiteral("version"),
    QStringLiteral("portable-names"), QStringLiteral("dry-run"),   QStringLiteral("skip-existing"),
    QStringLiteral("verify"),         QStringLiteral("loudness"),  QStringLiteral("keep-going"),
    QStringLiteral("mirror"),         QStringLiteral("adopt"),     QStringLiteral("delete-removed"),
    QStringLiteral("create"),         QStringLiteral("playlists")};

// toInt reports text that is not wholly a number and values outside int through ok, so "", "12k"
// and "9999999999" all give nullopt rather than a usable 0.
std::optional<int> ParseInteger(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Parses one command line. The flags and values it gathers are never reset, so a Parser serves a
// single parse call, as ParseCommandLine uses it.
class Parser {
public:
    explicit Parser(const ConverterSettings& settings) { m_result.commandLine.settings = settings; }

    // nativeArguments runs parallel to arguments and may be shorter or empty. The loop stops at
    // the first error, and the later steps run only while there is none; a result with ok false
    // can still hold paths and settings gathered before the error.
    CommandLineResult parse(const QStringList& arguments, const QList<QByteArray>& nativeArguments) {
        QStringList values;
        for (qsizetype i = 0; i < arguments.size() && m_result.error.isEmpty(); ++i) {
            const QString& argument = arguments[i];
            // A lone "-" counts as a path, and after "--" so does everything, a second "--"
            // included.
            if (!argument.startsWith(u'-') || argument == u'-' || m_onlyPaths) {
                m_result.commandLine.paths.append(argument);
                // One native name is added for each path, so both lists keep the same length and
                // order. Where the caller gave no bytes for this argument, the text is encoded
                // instead. The index stays right after an option took the next argument, because
                // both lists are read with the same i.
                m_result.commandLine.nativePaths.append(
                    i < nativeArguments.size() ? nativeArguments[i] : QFile::encodeName(argument));
                continue;
            }
            if (argument == QStringLiteral("--")) {
                m_onlyPaths = true;
                continue;
            }
            // Two characters are cut whatever they are; an argument with a single dash, such as
            // -q, is refused by the test for "--" below.
            QString name = argument.mid(2);
            QString value;
            // Only the first equals sign splits, so --pattern=a=b gives the name pattern and the
            // value a=b. "--out=" has an inline value that is empty, and does not take the next
            // argument.
            const qsizetype equals = name.indexOf(u'=');
            const bool inlineValue = argument.startsWith(QStringLiteral("--")) && equals >= 0;
            if (inlineValue) {
                value = name.mid(equals + 1);
                name = name.left(equals);
            }
            if (!argument.startsWith(QStringLiteral("--")) ||
                !(kValueOptions.contains(name) || kFlags.contains(name) || m_formatOptions.contains(name))) {
                fail(QStringLiteral("unknown option %1").arg(argument));
                break;
            }
            if (kFlags.contains(name)) {
                if (inlineValue)
                    fail(QStringLiteral("--%1 takes no value").arg(name));
                else
                    setFlag(name);
                continue;
            }
            if (!inlineValue) {
                if (i + 1 >= arguments.size()) {
                    fail(QStringLiteral("--%1 needs a value").arg(name));
                    break;
                }
                // The next argument is taken as the value even when it starts with a dash, so
                // "--jobs -1" reaches applyJobs and is refused there by its range.
                value = arguments[++i];
            }
            // Kept in the order given: where an option may be repeated, the later value replaces
            // the earlier, as in "--jobs 2 --jobs 4", which ends at 4.
            m_values.append({name, value});
        }
        if (m_result.error.isEmpty())
            applyValues();
        if (m_result.error.isEmpty())
            checkPaths();
        m_result.ok = m_result.error.isEmpty();
        return m_result;
    }

private:
    struct OptionValue {
        QString name;
        QString value;
    };

    CommandLine& line() { return m_result.commandLine; }
    OutputSettings& output() { return m_result.commandLine.settings.output; }

    // Keeps the first error and ignores an empty text. The second rule lets a caller pass on a
    // helper's answer unchecked, as applyValues does with ApplyFormatOption, where empty stands
    // for no problem.
    void fail(const QString& error) {
        if (m_result.error.isEmpty() && !error.isEmpty())
            m_result.error = error;
    }

    // Some flags go straight into the command line, others into members first. The members wait
    // until applyValues has seen the values, so that conflicts can be judged by what was given
    // here and not by what the user's settings already said.
    void setFlag(const QString& name) {
        if (name == QStringLiteral("same-as-source"))
            m_sameAsSource = true;
        else if (name == QStringLiteral("recursive"))
            line().recursive = true;
        else if (name == QStringLiteral("quiet"))
            line().quiet = true;
        else if (name == QStringLiteral("info"))
            setMode(CommandLine::Mode::Info);
        else if (name == QStringLiteral("help"))
            m_help = true;
        else if (name == QStringLiteral("version"))
            m_version = true;
        else if (name == QStringLiteral("portable-names"))
            m_portableNames = true;
        else if (name == QStringLiteral("dry-run"))
            line().dryRun = true;
        else if (name == QStringLiteral("skip-existing"))
            m_skipExisting = true;
        else if (name == QStringLiteral("verify"))
            m_verify = true;
        else if (name == QStringLiteral("loudness"))
            line().infoLoudness = true;
        else if (name == QStringLiteral("keep-going"))
            m_keepGoing = true;
        else if (name == QStringLiteral("mirror"))
            line().mirror = true;
        else if (name == QStringLiteral("adopt"))
            line().adopt = true;
        else if (name == QStringLiteral("delete-removed"))
            line().deleteRemoved = true;
        else if (name == QStringLiteral("create"))
            line().createMirror = true;
        else if (name == QStringLiteral("playlists"))
            m_playlists = true;
    }

    void setMode(CommandLine::Mode mode) { line().mode = mode; }

    // The format comes first: the other values apply to the format in force after it.
    void applyValues() {
        // Help and version end the work here, help first when both are given, and override a mode
        // set by --info. Values are then left unapplied, so "--help --jobs x" shows the help,
        // while an unknown option has already failed in parse.
        if (m_help || m_version) {
            setMode(m_help ? CommandLine::Mode::Help : CommandLine::Mode::Version);
            return;
        }
        for (const OptionValue& option : m_values) {
            if (option.name == QStringLiteral("format"))
                applyFormat(option.value);
        }
        for (const OptionValue& option : m_values) {
            if (!m_result.error.isEmpty())
                return;
            // What no branch claims ends in applyDeviceRule, format and pattern among them; it has
            // no branch for these two and leaves them alone, since they are handled before and
            // after this loop.
            if (option.name == QStringLiteral("out"))
                applyOutputFolder(option.value);
            else if (option.name == QStringLiteral("jobs"))
                applyJobs(option.value);
            else if (option.name == QStringLiteral("stream"))
                applyStream(option.value);
            else if (option.name == QStringLiteral("chunked"))
                applyChunked(option.value);
            else if (option.name == QStringLiteral("layout"))
                applyLayout(option.value);
            else if (option.name == QStringLiteral("replaygain") ||
                     option.name == QStringLiteral("normalize"))
                applyLoudness(option.name, option.value);
            else if (m_formatOptions.contains(option.name))
                fail(ApplyFormatOption(output(), option.name, option.value));
            else
                applyDeviceRule(option.name, option.value);
        }
        // A pattern of its own chooses names from tags unless --layout says otherwise.
        for (const OptionValue& option : m_values) {
            // Runs after the loop above, so m_layoutGiven is final even when --layout stands
            // behind --pattern.
            if (option.name == QStringLiteral("pattern"))
                applyPattern(option.value);
        }
        if (m_portableNames)
            line().settings.portableNames = true;
        if (m_skipExisting)
            line().settings.existingOutputs = ConverterSettings::SkipUpToDate;
        if (m_verify)
            line().settings.verifyOutputs = true;
        if (m_keepGoing)
            line().settings.onFailure = ConverterSettings::GoOnWithTheNext;
        if (m_playlists)
            line().settings.writePlaylists = true;
        // Compared through the members, because applyOutputFolder has already cleared
        // settings.sameAsSource, and a saved sameAsSource must not clash with --out.
        if (m_sameAsSource && m_outputFolderGiven)
            fail(QStringLiteral("--out and --same-as-source exclude each other"));
        if (m_sameAsSource)
            line().settings.sameAsSource = true;
        // --jobs also sets how many files --info reads at once, and --stream which stream it reads.
        const bool conversionValues =
            std::any_of(m_values.begin(), m_values.end(), [](const OptionValue& option) {
                return option.name != QStringLiteral("jobs") && option.name != QStringLiteral("stream");
            });
        // m_values holds the options that take a value, so --info with --format is refused, while
        // --jobs, --stream, --recursive and --quiet remain usable. Saved settings do not count,
        // since the test reads what was given and not what is in force.
        if (line().mode == CommandLine::Mode::Info &&
            (m_outputFolderGiven || m_sameAsSource || conversionValues || m_portableNames || m_skipExisting ||
             m_verify || m_keepGoing || m_playlists || line().dryRun))
            fail(QStringLiteral("--info takes no conversion options"));
        if (line().infoLoudness && line().mode != CommandLine::Mode::Info)
            fail(QStringLiteral("--loudness goes with --info"));
        // What goes beside the outputs needs folders of their own, as the folder's covers do.
        const bool copyAlsoGiven =
            std::any_of(m_values.begin(), m_values.end(), [](const OptionValue& option) {
                // A blank list asks for no copies, so it is let through with any layout; it still
                // clears a list from the user's settings in applyDeviceRule.
                return option.name == QStringLiteral("copy-also") && !option.value.trimmed().isEmpty();
            });
        // The options count only when given on this command line, but the layout is the one in
        // force, saved or given, after --pattern may have changed it. So --playlists with
        // --pattern alone passes, unless outputs go next to their sources. A mirror is exempt.
        if ((copyAlsoGiven || m_playlists) && line().mode != CommandLine::Mode::Info && !line().mirror &&
            (line().settings.sameAsSource || line().settings.outputLayout == ConverterSettings::Flat))
            fail(QStringLiteral("--copy-also and --playlists need --layout tree or tags"));
        checkMirror();
    }

    // A mirror's folder is never taken from Config.ini: it is named on the command line each time.
    void checkMirror() {
        if (!line().mirror) {
            if (line().adopt || line().deleteRemoved || line().createMirror)
                fail(QStringLiteral("--adopt, --delete-removed and --create go with --mirror"));
            return;
        }
        // Only the first clash in this chain is reported. RunMirror takes its root from
        // settings.OutputFolder without asking where it came from, so the test of
        // m_outputFolderGiven is what ties that root to --out.
        if (line().mode == CommandLine::Mode::Info)
            fail(QStringLiteral("--info and --mirror exclude each other"));
        else if (!m_outputFolderGiven)
            fail(QStringLiteral("--mirror needs --out, the mirror's folder"));
        else if (m_sameAsSource)
            fail(QStringLiteral("--mirror and --same-as-source exclude each other"));
        else if (m_skipExisting)
            fail(QStringLiteral("--mirror decides what is up to date by itself; leave out --skip-existing"));
    }

    // Matches the name without regard to case against the formats that can be written; one the
    // table only reads is refused like an unknown name.
    void applyFormat(const QString& value) {
        for (const AudioFormatEntry& format : AudioFormats()) {
            if (format.writes() && value.compare(QLatin1String(format.cliName), Qt::CaseInsensitive) == 0) {
                output().outputFormat = format.code;
                return;
            }
        }
        QStringList names;
        for (const AudioFormatEntry& format : AudioFormats()) {
            if (format.writes())
                names << QString::fromLatin1(format.cliName).toLower();
        }
        // The last name is split off to read "a, b or c". takeLast needs a list that is not empty,
        // so the table must hold at least one format that can be written.
        const QString last = names.takeLast();
        // All three texts go in through one arg call, so a %1 typed in the value is shown as it is
        // and not filled in.
        fail(QStringLiteral("--format must be %1 or %2, not \"%3\"")
                 .arg(names.join(QStringLiteral(", ")), last, value));
    }

    void applyOutputFolder(const QString& value) {
        if (value.isEmpty()) {
            fail(QStringLiteral("--out needs a folder"));
            return;
        }
        // Caught here, before any file is read, rather than once for every output.
        if (QFileInfo(value).exists() && !QFileInfo(value).isDir()) {
            fail(QStringLiteral("--out must name a folder; \"%1\" is a file").arg(value));
            return;
        }
        // Relative folders are resolved against the current directory at once. cleanPath drops a
        // trailing slash, then one is put back, so OutputFolder ends in exactly one: "out/" in
        // /home/u gives /home/u/out/, and the root / is not doubled.
        QString folder = QDir::cleanPath(QFileInfo(value).absoluteFilePath());
        if (!folder.endsWith(u'/'))
            folder += u'/';
        line().settings.OutputFolder = folder;
        // Clears a saved choice to write next to the sources, which would otherwise stand beside
        // the folder just given.
        line().settings.sameAsSource = false;
        m_outputFolderGiven = true;
    }

    void applyLayout(const QString& value) {
        static const QStringList layouts = {QStringLiteral("flat"), QStringLiteral("tree"),
                                            QStringLiteral("tags")};
        // The position in the list is the stored number: flat 0, tree 1, tags 2, and -1 for no
        // match. The order must therefore agree with the layout constants of ConverterSettings,
        // such as Flat and NameFromTags, which applyValues and applyPattern use for the same
        // setting.
        const auto layout = static_cast<int32_t>(layouts.indexOf(value.toLower()));
        if (layout < 0) {
            fail(QStringLiteral("--layout must be flat, tree or tags, not \"%1\"").arg(value));
            return;
        }
        line().settings.outputLayout = layout;
        // Tells applyPattern to leave the layout alone, so "--layout tree --pattern P" stays tree.
        m_layoutGiven = true;
    }

    // --replaygain writes the gain as tags, --normalize applies it to the samples: one or the other.
    void applyLoudness(const QString& option, const QString& value) {
        const bool tags = option == QStringLiteral("replaygain");
        // One member serves both options, so a second one of either kind is refused, whatever its
        // value.
        if (m_loudnessGiven) {
            fail(QStringLiteral("--replaygain and --normalize exclude each other"));
            return;
        }
        m_loudnessGiven = true;
        if (value.compare(QStringLiteral("track"), Qt::CaseInsensitive) == 0)
            line().settings.loudness =
                tags ? ConverterSettings::ReplayGainTrack : ConverterSettings::NormalizeTrack;
        else if (value.compare(QStringLiteral("album"), Qt::CaseInsensitive) == 0)
            line().settings.loudness =
                tags ? ConverterSettings::ReplayGainAlbum : ConverterSettings::NormalizeAlbum;
        else
            fail(QStringLiteral("--%1 must be track or album, not \"%2\"").arg(option, value));
    }

    void applyPattern(const QString& value) {
        // The loop that calls this does not stop at an error, so the check is made here; a command
        // line that already failed is left as it is.
        if (!m_result.error.isEmpty())
            return;
        if (const QString problem = PatternProblem(value); !problem.isEmpty()) {
            fail(QStringLiteral("--pattern: %1").arg(problem));
            return;
        }
        line().settings.namePattern = value;
        // Without --layout the pattern brings its own layout, also over a saved one.
        if (!m_layoutGiven)
            line().settings.outputLayout = ConverterSettings::NameFromTags;
    }

    // The rules for devices: lossy sources copied, and limits that only ever lower what is written.
    void applyDeviceRule(const QString& name, const QString& value) {
        ConverterSettings& settings = line().settings;
        // Parsed for each option that comes here, though only the number limits use it; for lossy
        // and copy-also it may be empty and is not looked at.
        const std::optional<int> number = ParseInteger(value);
        if (name == QStringLiteral("lossy")) {
            if (value.compare(QStringLiteral("convert"), Qt::CaseInsensitive) == 0)
                settings.lossySources = ConverterSettings::ConvertLossy;
            else if (value.compare(QStringLiteral("copy"), Qt::CaseInsensitive) == 0)
                settings.lossySources = ConverterSettings::CopyLossy;
            else
                fail(QStringLiteral("--lossy must be convert or copy, not \"%1\"").arg(value));
        } else if (name == QStringLiteral("max-rate")) {
            // The empty case is tested first, as the value may be read only when there is one. 0
            // passes on its own and lifts a saved limit; any other number must lie between the two
            // bounds, both included.
            if (!number || (*number != 0 && (*number < kLowestRateLimit || *number > kHighestRateLimit)))
                fail(QStringLiteral("--max-rate must be 0 (no limit) or %1 to %2 Hz, not \"%3\"")
                         .arg(kLowestRateLimit)
                         .arg(kHighestRateLimit)
                         .arg(value));
            else
                output().maxSampleRate = *number;
        } else if (name == QStringLiteral("max-bits")) {
            // A set of depths and not a range: 0, 16 and 24 pass, while 20 and 32 are refused.
            if (!number || (*number != 0 && *number != 16 && *number != 24))
                fail(QStringLiteral("--max-bits must be 0 (no limit), 16 or 24, not \"%1\"").arg(value));
            else
                output().maxBits = *number;
        } else if (name == QStringLiteral("cover-size")) {
            // In the message the typed value is filled in last, after both bounds, so percent
            // signs in it are not taken for placeholders.
            if (!number || (*number != 0 && (*number < kSmallestCoverLimit || *number > kLargestCoverLimit)))
                fail(QStringLiteral("--cover-size must be 0 (no limit) or %1 to %2 pixels, not \"%3\"")
                         .arg(kSmallestCoverLimit)
                         .arg(kLargestCoverLimit)
                         .arg(value));
            else
                output().maxCoverSize = *number;
        } else if (name == QStringLiteral("copy-also")) {
            settings.copyAlso = value.trimmed();
        }
    }

    void applyJobs(const QString& value) {
        const std::optional<int> jobs = ParseInteger(value);
        // 0 is a valid value with a meaning of its own, so the range starts at 0 here and at 1 in
        // applyStream. A number out of range and text that is no number share one message.
        if (!jobs || *jobs < 0 || *jobs > kMostJobs)
            fail(QStringLiteral("--jobs must be 0 (one per core) or 1 to %1, not \"%2\"")
                     .arg(kMostJobs)
                     .arg(value));
        else
            line().settings.jobs = *jobs;
    }

    // The audio stream of files with several, counted from 1 as the row's menu counts them.
    void applyStream(const QString& value) {
        const std::optional<int> stream = ParseInteger(value);
        // 0 is refused and not read as the default; leaving the option out is how audioStream
        // keeps its initial value.
        if (!stream || *stream < 1 || *stream > kMostAudioStreams)
            fail(QStringLiteral("--stream must be an audio stream's number, 1 to %1, not \"%2\"")
                     .arg(kMostAudioStreams)
                     .arg(value));
        else
            line().audioStream = *stream;
    }

    void applyChunked(const QString& value) {
        // Compared exactly, so "ON" is refused, unlike the words of --lossy or --layout, which
        // ignore case.
        if (value == QStringLiteral("on") || value == QStringLiteral("off"))
            line().settings.chunked = value == QStringLiteral("on");
        else
            fail(QStringLiteral("--chunked must be on or off, not \"%1\"").arg(value));
    }

    void checkPaths() {
        // Help and version are the modes that work without paths; --info and a mirror need at
        // least one, like a conversion.
        if (line().mode == CommandLine::Mode::Help || line().mode == CommandLine::Mode::Version)
            return;
        if (line().paths.isEmpty()) {
            fail(QStringLiteral("no files or folders given"));
            return;
        }
        // Tested by native bytes, so a file whose name does not survive conversion to text can
        // still be found. The first missing path ends the check, and its name is shown through
        // EscapedNativeText. Existence is checked at this moment only; a file may still vanish
        // before it is read.
        for (const QByteArray& path : std::as_const(line().nativePaths)) {
            if (KindOfPath(path) == PathKind::Missing) {
                fail(QStringLiteral("no such file or folder: %1").arg(EscapedNativeText(path)));
                return;
            }
        }
    }

    CommandLineResult m_result;
    // Asked once and kept: the names decide whether parse accepts an option and whether
    // applyValues sends it to ApplyFormatOption.
    const QStringList m_formatOptions = FormatOptionNames();
    QList<OptionValue> m_values;
    bool m_onlyPaths = false;
    // Given in this run, unlike settings.sameAsSource, which may be true from the saved settings.
    bool m_sameAsSource = false;
    bool m_outputFolderGiven = false;
    bool m_layoutGiven = false;
    bool m_portableNames = false;
    bool m_skipExisting = false;
    bool m_verify = false;
    bool m_keepGoing = false;
    bool m_playlists = false;
    bool m_loudnessGiven = false;
    bool m_help = false;
    bool m_version = false;
};

} // namespace

CommandLineResult ParseCommandLine(const QStringList& arguments, const ConverterSettings& userSettings,
                                   const QList<QByteArray>& nativeArguments) {
    return Parser(userSettings).parse(arguments, nativeArguments);
}

namespace {

// "wav|mp3|..." and "WAV, MP3, ...": the formats in the table's order.
QString FormatNames(const QString& separator, bool lower) {
    QStringList names;
    for (const AudioFormatEntry& format : AudioFormats()) {
        // Formats that can only be read are left out, as applyFormat refuses them, so the help and
        // the parser agree on the names.
        if (!format.writes())
            continue;
        const QString name = QString::fromLatin1(format.cliName);
        names << (lower ? name.toLower() : name);
    }
    return names.join(separator);
}

} // namespace

// The placeholders go by number, not by place: %1 is Config.ini's path though %2 stands before it.
// A single arg call fills all five, so percent signs in a folder name are not expanded again. The
// text of %5 sits directly before the --layout line, so it must end with its own line break.
// Limits spelled out here, such as 16 jobs, are plain text: a change to kMostJobs does not reach
// them.
QString UsageText() {
    return QStringLiteral(
               "Usage: sonavert-cli [options] FILE|FOLDER...\n"
               "       sonavert-cli --info FILE|FOLDER...\n"
               "       sonavert-cli --mirror --out DIR [options] FOLDER...\n"
               "\n"
               "Converts audio files (%3) with the\n"
               "settings of Sonavert's Config.ini;\n"
               "the options below override them for this run. Folders add the files the file-type filter\n"
               "allows. An existing file is never overwritten: the output gets a free name instead.\n"
               "A cue sheet (.cue), given or found in a folder, stands for its album's tracks: each is\n"
               "listed and converted as a file of its own, cut from the image the sheet names, and the\n"
               "image is not converted again as a whole.\n"
               "\n"
               "Without --out or --same-as-source, the outputs go where Config.ini says: into its output\n"
               "folder, or next to each source. Without a Config.ini, or without a folder in it, that\n"
               "folder is %2\n"
               "Config.ini: %1\n"
               "\n"
               "  --format %4\n"
               "                               output format\n"
               "  --out DIR                    write the outputs into DIR (created when missing)\n"
               "  --same-as-source             write each output next to its source\n"
               "  --recursive                  include the subfolders of the folders given\n"
               "%5"
               "  --layout flat|tree|tags      where outputs go in the output folder: all in it, below\n"
               "                               the folders given (keeping their tree), or named by\n"
               "                               --pattern from their tags\n"
               "  --pattern PATTERN            e.g. '{albumartist|artist}/{album}/{track:02} - {title}';\n"
               "                               tags: artist albumartist album title track tracktotal\n"
               "                               disc disctotal genre year name folder; track and disc\n"
               "                               are the number alone; a part whose tags are all empty\n"
               "                               becomes the source's name (file) or \"Unknown Artist\",\n"
               "                               \"Unknown Album\" (folders); implies --layout tags\n"
               "  --portable-names             replace \\ : * ? \" < > | in names (always on FAT and exFAT)\n"
               "  --skip-existing              skip a source whose output is there, complete and no\n"
               "                               older than the source, instead of making a new name\n"
               "  --verify                     decode each output in full once written; a lossless one\n"
               "                               must give back the samples written, a lossy one the\n"
               "                               source's length; a bad output fails its file and is\n"
               "                               removed\n"
               "  --replaygain track|album     measure each source's loudness while converting and write\n"
               "                               ReplayGain tags (R128 gains in Opus files): the track's,\n"
               "                               or with album also each album's (same album artist or\n"
               "                               artist, and album)\n"
               "  --normalize track|album      measure each source first and convert it at -18 LUFS, by\n"
               "                               the track's loudness or its album's, the true peak kept\n"
               "                               at or under -1 dBTP; writes no gain tags\n"
               "  --keep-going                 go on with the next file when one fails, and list the\n"
               "                               failed files at the end (by default the first failure\n"
               "                               ends the run)\n"
               "  --lossy convert|copy         a source whose stream is lossy (MP3, Ogg Vorbis, Opus,\n"
               "                               AAC, WMA) is converted (the default) or copied as it is,\n"
               "                               byte for byte, under its own extension\n"
               "  --max-rate HZ                lower a higher output rate to the highest common one not\n"
               "                               above HZ, in the rate's own family where it can (96 kHz\n"
               "                               to 48 kHz, 88.2 kHz to 44.1 kHz under 48000); never raises\n"
               "  --max-bits 16|24             write lossless and WAV outputs with at most these bits\n"
               "  --cover-size PX              scale an embedded cover larger than PX on either side\n"
               "                               down to fit and store it as JPEG (quality 90)\n"
               "  --copy-also PATTERNS         e.g. '*.pdf,*.txt': copy a source folder's files that\n"
               "                               match beside its outputs (with --layout tree or tags),\n"
               "                               never over a file that is there\n"
               "  --playlists                  write a source folder's .m3u and .m3u8 playlists beside\n"
               "                               its outputs (with --layout tree or tags), each entry\n"
               "                               pointing at its output\n"
               "  --dry-run                    print each source and the output it would get; convert\n"
               "                               nothing\n"
               "  --mirror                     keep --out DIR in step with the source FOLDERs given (with\n"
               "                               their subfolders): convert what is new or changed, retag\n"
               "                               what only changed its tags, move what moved, remove what\n"
               "                               is gone (to the trash); a record in DIR says what the\n"
               "                               mirror made, and no other file in DIR is ever touched.\n"
               "                               The folders' playlists are written too, pointing at the\n"
               "                               outputs. Goes on after a failed file. With --dry-run,\n"
               "                               lists each action and why\n"
               "  --adopt                      with --mirror: take in a folder that has no record yet,\n"
               "                               recording the outputs that match their sources\n"
               "  --delete-removed             with --mirror: delete outputs of sources that are gone\n"
               "                               instead of moving them to the trash\n"
               "  --create                     with --mirror: make DIR when it does not exist (by\n"
               "                               default a missing DIR, e.g. an unmounted device, is\n"
               "                               refused)\n"
               "  --jobs N                     convert N files at once, 1 to 16; 0: one per core "
               "(Config.ini's\n"
               "                               Jobs key, automatic by default)\n"
               "  --stream N                   convert the Nth audio stream of each video or other file\n"
               "                               read through FFmpeg (1 is the first; by default the file's\n"
               "                               own default stream); a file with fewer is unreadable\n"
               "  --chunked on|off             with fewer files left than jobs, encode a FLAC, Opus, MP3\n"
               "                               or AAC output in chunks on the idle jobs too (Config.ini's\n"
               "                               Chunked key, on by default)\n"
               "  --info                       print the file list's columns for each file, tab-separated\n"
               "                               (a line for each track of a cue sheet)\n"
               "  --loudness                   with --info: decode each file and add its integrated\n"
               "                               loudness (LUFS), loudness range (LU) and true peak (dBTP)\n"
               "  --quiet                      print errors only\n"
               "  --help                       show this text\n"
               "  --version                    show the version\n"
               "  --                           what follows is files and folders, even when it starts with "
               "-\n"
               "\n"
               "Ctrl-C cancels the conversion. Exit status: 0 when every file was converted; 1 when a file\n"
               "was skipped as unreadable (the others are still converted), a conversion failed (with\n"
               "--keep-going: any of them), or nothing\n"
               "could be converted; 2 for a usage error; 130 when cancelled.\n")
        .arg(QDir::toNativeSeparators(ConfigFilePath()), QDir::toNativeSeparators(DefaultOutputFolder()),
             FormatNames(QStringLiteral(", "), false), FormatNames(QStringLiteral("|"), true),
             FormatOptionsHelp());
}
