// Starting the engine's process-wide pieces: the MP3 library, the two WMA instances and their profile
// file. What went wrong comes back as messages, which the window shows as boxes and the terminal as
// lines.
#pragma once

#include <QList>
#include <QString>

class Mpg123Library;
class WmaComponents;

struct StartupMessage {
    enum class Kind {
        Mpg123Trouble,     // the MP3 library did not start: the program goes on without MP3
        WmaInstanceFailed, // one WMA instance could not be created
        WmaControls,       // a WMA instance is missing: the program cannot go on
        ProfileMissing,    // no profile file beside the program: WMA output uses the component's defaults
    };
    Kind kind;
    QString title; // the box's title
    QString text;
};

struct EngineStartReport {
    QList<StartupMessage> messages; // in the order they are shown
    bool canGoOn = true;            // false when the WMA instances are missing
    bool profilesRead = false;      // the writing instance took the profile file
    QString profileFile;            // where the profile file is looked for
};

// Takes stock of the MP3 library and the WMA instances, both created by their owner on this thread,
// and hands the profile file "Sonavert.prx" from the program folder to the writing instance. Without
// `wma` (a front end that does not need it) only the MP3 library is looked at; with `readProfiles`
// false the profile file is left alone. The profile file is not looked for once the WMA instances are
// known to be missing.
EngineStartReport StartEngine(const Mpg123Library& mpg123, WmaComponents* wma, bool readProfiles = true);

// "Warning: WMA profile file %s not found!" for the path.
QString MissingProfileText(const QString& path);
