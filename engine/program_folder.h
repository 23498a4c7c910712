// ProgramFolder: the folder the program runs from, where the libraries that ship beside it are loaded.
#pragma once

#include <QString>

// The folder of the running executable, without a trailing separator, unless SetProgramFolder chose
// another. Started through a symbolic link (an installation's bin/sonavert), it is the folder of the
// file the link leads to: Qt reads the executable from /proc/self/exe, where links are resolved. Safe to
// call from any thread.
QString ProgramFolder();

// For tests and the command line, which may run from elsewhere than the shipped libraries. An empty
// folder returns to the executable's folder.
void SetProgramFolder(const QString& folder);
