// The desktop's shell services as the program uses them: opening a file, a folder or an address with
// the user's program for it, showing a file's or folder's properties, and moving something to the
// trash. Every caller reaches them through Shell(), so that a test can put its own services in place
// and see what would have reached the desktop.
#pragma once

#include <QString>

class QUrl;
class QWidget;

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // With the program the desktop associates with it; false when nothing took it.
    virtual bool open(const QUrl& url) = 0;
    // Returns at once. The file manager shows the properties; when none answers, a window of our own
    // does, a child of `parent`.
    virtual void showProperties(const QString& path, QWidget* parent) = 0;
    // On failure `error` says why, in words for the user.
    virtual bool moveToTrash(const QString& path, QString& error) = 0;
};

// The services in use: the desktop's, unless a test put others in place. GUI thread only.
ShellServices& Shell();

// Puts `services` in place (the caller keeps them alive until they are replaced), or the desktop's
// again for nullptr. Returns the services it replaced.
ShellServices* SetShellServices(ShellServices* services);
