// Shell services that record what the program hands to the desktop instead of handing it on, so a test
// sees what would have been opened, shown or trashed. They are in place for their own lifetime.
#pragma once

#include "platform/shell/shell_services.h"

#include <QStringList>
#include <QUrl>
#include <functional>

class RecordingShell final : public ShellServices {
public:
    QList<QUrl> opened;
    QStringList propertiesShown;
    QStringList trashed;
    // Whether the desktop would have taken an address; every one is taken unless a test says otherwise.
    std::function<bool(const QUrl&)> opens = [](const QUrl&) { return true; };

    RecordingShell() : m_replaced(SetShellServices(this)) {}
    ~RecordingShell() override { SetShellServices(m_replaced); }
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    bool open(const QUrl& url) override {
        opened << url;
        return opens(url);
    }
    void showProperties(const QString& path, QWidget*) override { propertiesShown << path; }
    // Leaves the item where it is and reports success.
    bool moveToTrash(const QString& path, QString&) override {
        trashed << path;
        return true;
    }

private:
    ShellServices* m_replaced;
};
