// The command line of sonavert-cli: options, their values, and the settings they override.
#pragma once

#include "settings/settings_store.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Mode { Convert, Info, Help, Version };

    Mode mode = Mode::Convert;
    QStringList paths; // files and folders, in the order given
    // The same paths as the file system spells them: the bytes of the program's arguments, which a
    // name that is not valid UTF-8 keeps and its text does not.
    QList<QByteArray> nativePaths;
    bool recursive = false;
    bool quiet = false;
    bool dryRun = false;        // print the outputs a conversion would write, and write nothing
    bool infoLoudness = false;  // --info also decodes each file and prints its loudness
    bool mirror = false;        // keep the output folder in step with the folders given
    bool adopt = false;         // a mirror folder without a record is taken in
    bool deleteRemoved = false; // a mirror deletes outputs of gone sources rather than trashing them
    bool createMirror = false;  // a missing mirror folder is made
    int audioStream = 0;        // --stream: the audio stream of files that hold several; 0 the default
    ConverterSettings settings; // the user's settings with this run's overrides
};

// The highest audio stream number --stream takes.
inline constexpr int kMostAudioStreams = 99;

struct CommandLineResult {
    bool ok = false;
    QString error; // a usage error: nothing is converted
    CommandLine commandLine;
};

// Parses the arguments (without the program name) over the user's settings. A value that does not fit
// the output format it applies to is a usage error, never silently ignored. `nativeArguments`, when
// given, holds the arguments' bytes, one per argument; otherwise the texts stand for them.
CommandLineResult ParseCommandLine(const QStringList& arguments, const ConverterSettings& userSettings,
                                   const QList<QByteArray>& nativeArguments = {});

QString UsageText();
