// The component registry: which component library provides which class id. The converter creates its
// WMA instances through it. Two files hold it: the user's, which the registration tool writes (and
// Mendkit, by running that tool), and the installation's, which `cmake --install` writes beside the
// program. A lookup asks the user's first, as a user's registration stands before a machine-wide one.
#pragma once

#include <QString>
#include <QStringList>

namespace ComponentRegistry {

// The user's registry file, the one registrations write: Components.ini in the user's Sonavert settings
// folder ($XDG_CONFIG_HOME/Sonavert, usually ~/.config/Sonavert, through QStandardPaths; tests point
// XDG_CONFIG_HOME elsewhere).
QString RegistryFile();

// The installation's registry file: Components.ini in the program folder (the folder of the running
// executable), so that an installed copy converts WMA for users who never registered anything, under
// whatever prefix it was installed. Only read; empty before a QCoreApplication exists.
QString SystemRegistryFile();

// For tests, which run from the build's program folder that every test shares: another file in place of
// the installation's. Empty returns to the program folder's.
void SetSystemRegistryFile(const QString& path);

// The absolute library path registered for a class id; empty when none. The user's entry wins, even one
// whose library is gone: that is a broken registration, which Mendkit repairs. A missing, unreadable or
// damaged installation file only means that it registers nothing.
QString LibraryFor(const QString& classId);

// Loads the library at `libraryPath` (absolute), asks it for its class ids and records each of them
// with that path. False, with a reason, when the file cannot be loaded or exports no classes.
bool Register(const QString& libraryPath, QString* error = nullptr);

// Removes every class registered for that library (or every entry when the path is empty).
void Unregister(const QString& libraryPath);

// Creates an instance of `classId` asking for `interfaceId` from the registered library (loaded by its
// absolute path, never searched for). Null, with a reason, when the class is not registered, the
// library is missing or broken, or it refuses.
void* CreateInstance(const QString& classId, const char* interfaceId, QString* error = nullptr);

} // namespace ComponentRegistry
