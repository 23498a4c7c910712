// The per-user component registry: which component library provides which class id. The converter
// creates its WMA instances through it; the registration tool writes it; Mendkit runs that tool.
#pragma once

#include <QString>
#include <QStringList>

namespace ComponentRegistry {

// The registry file: Components.ini in the user's Sonavert settings folder ($XDG_CONFIG_HOME/Sonavert,
// usually ~/.config/Sonavert, through QStandardPaths; tests point XDG_CONFIG_HOME elsewhere).
QString RegistryFile();

// The absolute library path registered for a class id; empty when none.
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
