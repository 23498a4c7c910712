// The shell services of a freedesktop.org desktop: QDesktopServices opens, the file manager's
// org.freedesktop.FileManager1 interface on the session bus shows properties, and the user's home trash
// takes what is deleted.
#pragma once

#include "platform/shell/shell_services.h"

class DesktopShell final : public ShellServices {
public:
    bool open(const QUrl& url) override;
    // Without a session bus, or when the file manager refuses or does not answer in time, our own
    // properties window comes up; it never comes up for a parent that is gone by then.
    void showProperties(const QString& path, QWidget* parent) override;
    bool moveToTrash(const QString& path, QString& error) override;
};
