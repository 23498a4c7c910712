#include "platform/shell/shell_services.h"

#include "platform/shell/desktop_shell.h"

namespace {

ShellServices& Desktop() {
    static DesktopShell desktop;
    return desktop;
}

// Read and written on the GUI thread only, where every shell service is asked for.
ShellServices*& Current() {
    static ShellServices* current = &Desktop();
    return current;
}

} // namespace

ShellServices& Shell() {
    return *Current();
}

ShellServices* SetShellServices(ShellServices* services) {
    ShellServices* previous = Current();
    Current() = services ? services : &Desktop();
    return previous;
}
