// sonavert-regsvr: the registration tool. `sonavert-regsvr PATH [/s]` records the classes of the
// component library at PATH in the per-user component registry; `/u` removes them again. Without
// `/s` it says in one line what happened; the exit code says it always.
#include "platform/component_registry/component_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

namespace {

enum ExitCode { kSuccess = 0, kUsage = 1, kFailure = 2 };

struct Request {
    QString path;
    bool unregister = false;
    bool silent = false;
};

// Switches are matched whole ("/s", "/u", also "-s", "-u", any case), so that every other argument,
// including an absolute path that starts with '/', is the library. "--" ends the switches.
bool ParseArguments(const QStringList& arguments, Request* request) {
    bool switches = true;
    int paths = 0;
    for (const QString& argument : arguments) {
        const bool isSwitch =
            switches && argument.size() == 2 && (argument.front() == u'/' || argument.front() == u'-');
        if (switches && argument == QStringLiteral("--")) {
            switches = false;
        } else if (isSwitch && argument.at(1).toLower() == u's') {
            request->silent = true;
        } else if (isSwitch && argument.at(1).toLower() == u'u') {
            request->unregister = true;
        } else {
            request->path = argument;
            ++paths;
        }
    }
    return paths == 1 && !request->path.isEmpty();
}

void Print(FILE* stream, const QString& line) {
    QTextStream(stream) << line << Qt::endl;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    Request request;
    if (!ParseArguments(application.arguments().mid(1), &request)) {
        if (!request.silent)
            Print(stderr, QStringLiteral("Usage: sonavert-regsvr [/u] [/s] \"PATH\""));
        return kUsage;
    }
    const QString path = QDir::cleanPath(QFileInfo(request.path).absoluteFilePath());

    if (request.unregister) {
        ComponentRegistry::Unregister(path);
        if (!request.silent)
            Print(stdout, QStringLiteral("Unregistered %1.").arg(path));
        return kSuccess;
    }

    QString error;
    if (!ComponentRegistry::Register(path, &error)) {
        if (!request.silent)
            Print(stderr, QStringLiteral("Registration of %1 failed: %2").arg(path, error));
        return kFailure;
    }
    if (!request.silent)
        Print(stdout, QStringLiteral("Registered %1 in %2.").arg(path, ComponentRegistry::RegistryFile()));
    return kSuccess;
}
