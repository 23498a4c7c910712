// Fuzzes the component registry file (Components.ini): each input is the user's registry when the
// converter looks up and creates the WMA component, and when the registration tool registers the
// component over it and removes it again. Whatever the file held, a registration must be found
// afterwards and be gone after its removal.
#include "fuzz/fuzz_support.h"
#include "platform/component_registry/component_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

namespace {

// The registry lives in a configuration folder of this process, never the user's.
QTemporaryDir& ConfigFolder() {
    static QTemporaryDir folder;
    return folder;
}

const QString kClassId = QString::fromLatin1(wmafile::kClassId);

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLibraries();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigFolder().path()));
    Require(QDir().mkpath(QFileInfo(ComponentRegistry::RegistryFile()).absolutePath()),
            "the registry folder could not be made");
    // Registering loads and unloads the library; held loaded here, it is never unmapped while the fuzzer
    // watches its coverage counters.
    static QLibrary component(QStringLiteral(COMPONENT_LIBRARY));
    component.setLoadHints(QLibrary::PreventUnloadHint);
    Require(component.load(), "the built component library did not load");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString file = ComponentRegistry::RegistryFile();
    QFile::remove(file);
    QFile registry(file);
    Require(registry.open(QIODevice::WriteOnly) &&
                registry.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
            "the input could not be written to the registry");
    registry.close();

    ComponentRegistry::LibraryFor(kClassId);
    if (void* instance = ComponentRegistry::CreateInstance(kClassId, wmafile::kInterfaceId))
        static_cast<wmafile::IWmaFile2*>(instance)->Release();

    const QString library = QStringLiteral(COMPONENT_LIBRARY);
    QString error;
    if (ComponentRegistry::Register(library, &error))
        Require(ComponentRegistry::LibraryFor(kClassId) == library, "a registration was not found");
    ComponentRegistry::Unregister(library);
    Require(ComponentRegistry::LibraryFor(kClassId) != library, "a removed registration was found");
    return 0;
}
