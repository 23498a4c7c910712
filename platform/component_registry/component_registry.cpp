#include "platform/component_registry/component_registry.h"

#include "platform/overridable_path.h"
#include "platform/wma_component/wma_file_interface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

// Every call opens the file afresh through its own QSettings, so the functions may be called from
// any thread, and registration tools running side by side (Mendkit starts up to 18 at once) merge
// their entries: QSettings locks the file while it writes and rewrites it through a temporary file.

namespace ComponentRegistry {
namespace {

const QString kClassesGroup = QStringLiteral("Classes");

// Class ids are COM-style GUIDs in braces. Anything else is refused: a '/' would become a nested
// QSettings group, and a library that lists junk is broken.
bool IsClassId(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return pattern.match(text).hasMatch();
}

// GUIDs compare without regard to case, as in the system registry this stands in for; the file keeps
// one spelling so that a lookup is a single key.
QString KeyOf(const QString& classId) {
    return classId.toUpper();
}

void SetError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// The checks before QLibrary sees a path: it must be absolute and name an existing regular file.
// Given a file that exists, QLibrary loads exactly that file; given a missing one it would go on to
// try "lib" prefixes and ".so" suffixes, which is how a library other than the registered one gets in.
bool CheckLibraryFile(const QString& path, QString* error) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        SetError(error, QStringLiteral("\"%1\" is not an absolute path.").arg(path));
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        SetError(error, QStringLiteral("\"%1\" does not exist.").arg(path));
        return false;
    }
    if (!info.isFile()) {
        SetError(error, QStringLiteral("\"%1\" is not a regular file.").arg(path));
        return false;
    }
    return true;
}

QString CleanPath(const QString& path) {
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

OverridablePath& SystemFile() {
    // Without an application object Qt cannot name the program's folder; guessing would read some
    // other folder's Components.ini.
    static OverridablePath file([] {
        const QString folder =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        return folder.isEmpty() ? QString() : folder + QStringLiteral("/Components.ini");
    });
    return file;
}

QString RecordedLibrary(const QString& registryFile, const QString& classId) {
    if (registryFile.isEmpty())
        return {};
    const QSettings settings(registryFile, QSettings::IniFormat);
    return settings.value(kClassesGroup + u'/' + KeyOf(classId)).toString();
}

} // namespace

QString RegistryFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Sonavert/Components.ini");
}

QString SystemRegistryFile() {
    return SystemFile().path();
}

void SetSystemRegistryFile(const QString& path) {
    SystemFile().choose(path);
}

QString LibraryFor(const QString& classId) {
    if (!IsClassId(classId))
        return {};
    const QString user = RecordedLibrary(RegistryFile(), classId);
    return user.isEmpty() ? RecordedLibrary(SystemRegistryFile(), classId) : user;
}

bool Register(const QString& libraryPath, QString* error) {
    const QString path = CleanPath(libraryPath);
    if (!CheckLibraryFile(path, error))
        return false;

    QStringList classIds;
    {
        QLibrary library(path);
        if (!library.load()) {
            SetError(error, QStringLiteral("Cannot load \"%1\": %2").arg(path, library.errorString()));
            return false;
        }
        const auto classes =
            reinterpret_cast<ComponentClassesFunction>(library.resolve(kComponentClassesSymbol));
        // A library that lists classes it cannot create would only fail later, in the converter.
        const bool creates = library.resolve(kComponentCreateSymbol) != nullptr;
        // The list lives in the library: copy it before unloading.
        const char* list = classes ? classes() : nullptr;
        const QString listed = list ? QString::fromLatin1(list) : QString();
        library.unload();
        if (!classes || !creates) {
            SetError(error, QStringLiteral("\"%1\" is not a component library: it does not export %2.")
                                .arg(path, QLatin1StringView(classes ? kComponentCreateSymbol
                                                                     : kComponentClassesSymbol)));
            return false;
        }
        for (const QString& part : listed.split(u';')) {
            const QString classId = part.trimmed();
            if (classId.isEmpty())
                continue;
            if (!IsClassId(classId)) {
                SetError(error,
                         QStringLiteral("\"%1\" lists an invalid class id \"%2\".").arg(path, classId));
                return false;
            }
            classIds.append(KeyOf(classId));
        }
    }
    if (classIds.isEmpty()) {
        SetError(error, QStringLiteral("\"%1\" provides no classes.").arg(path));
        return false;
    }

    const QString file = RegistryFile();
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        SetError(error, QStringLiteral("Cannot create the folder of \"%1\".").arg(file));
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        // Writing over a file we could not read would drop every other registration in it.
        SetError(error, QStringLiteral("Cannot read \"%1\".").arg(file));
        return false;
    }
    settings.beginGroup(kClassesGroup);
    // A re-registration describes the library as it is now: classes it no longer lists go.
    for (const QString& key : settings.childKeys()) {
        if (settings.value(key).toString() == path && !classIds.contains(key))
            settings.remove(key);
    }
    for (const QString& classId : std::as_const(classIds))
        settings.setValue(classId, path);
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        SetError(error, QStringLiteral("Cannot write \"%1\".").arg(file));
        return false;
    }
    return true;
}

void Unregister(const QString& libraryPath) {
    const QString path = CleanPath(libraryPath);
    QSettings settings(RegistryFile(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return;
    if (path.isEmpty()) {
        settings.remove(kClassesGroup);
    } else {
        settings.beginGroup(kClassesGroup);
        for (const QString& key : settings.childKeys()) {
            if (settings.value(key).toString() == path)
                settings.remove(key);
        }
        settings.endGroup();
    }
    settings.sync();
}

void* CreateInstance(const QString& classId, const char* interfaceId, QString* error) {
    const QString path = LibraryFor(classId);
    if (path.isEmpty()) {
        SetError(error, QStringLiteral("Class %1 is not registered.").arg(classId));
        return nullptr;
    }
    if (!CheckLibraryFile(path, error))
        return nullptr;
    // Never unloaded: the instances live in the library's code, and the converter keeps them until it
    // ends.
    QLibrary library(path);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        SetError(error, QStringLiteral("Cannot load \"%1\": %2").arg(path, library.errorString()));
        return nullptr;
    }
    const auto create = reinterpret_cast<ComponentCreateFunction>(library.resolve(kComponentCreateSymbol));
    if (!create) {
        SetError(error, QStringLiteral("\"%1\" does not export %2.")
                            .arg(path, QLatin1StringView(kComponentCreateSymbol)));
        return nullptr;
    }
    void* instance = nullptr;
    const QByteArray classText = classId.toLatin1();
    const wmafile::Status status = create(classText.constData(), interfaceId, &instance);
    if (status != wmafile::kOk || !instance) {
        SetError(error, QStringLiteral("\"%1\" could not create class %2 (status %3).")
                            .arg(path, classId, QString::number(status)));
        return nullptr;
    }
    return instance;
}

} // namespace ComponentRegistry
