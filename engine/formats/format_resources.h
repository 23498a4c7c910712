// What a format may need beyond its stages: process-wide resources that the engine's start-up creates
// (a library to initialise, component instances, a profile file), the messages of that start-up, and
// the reading context a thread leases to read the format's files. The format table's entries create
// both; nothing outside a format's folder knows what they hold.
#pragma once

#include <QList>
#include <QString>
#include <memory>

// One thread's hold on what reading a format's files takes (a library handle, a component instance).
// Leased through the format's entry, used by the leasing thread alone, given back when destroyed.
class FormatReadingContext {
public:
    virtual ~FormatReadingContext() = default;
};

// What a format's start-up created, owned by whoever started the engine and destroyed when it ends.
// The format's stages and its reading contexts find it process-wide, as its folder arranges.
class FormatResources {
public:
    virtual ~FormatResources() = default;
};

struct StartupMessage {
    enum class Kind {
        LibraryTrouble, // a format's library did not start: the program goes on without the format
        InstanceFailed, // one instance of a format's component could not be created
        CannotGoOn,     // a format's component is missing: the program cannot go on
        OutputWarning,  // outputs of the format miss something (WMA's profiles): they use defaults
    };
    Kind kind;
    QString title; // the box's title
    QString text;
};

// What one format's start-up has to say.
struct FormatStartReport {
    QList<StartupMessage> messages; // in the order they are shown
    bool canGoOn = true;            // false when the program cannot go on
    // The line a front end that writes the format prints before it converts; empty when there is none.
    QString outputWarning;
};

// How a front end will use a format: `writes` false (files of the format are only read) lets the
// start-up leave out what only outputs need.
struct FormatStartRequest {
    bool writes = true;
};
