// A folder's properties: the desktop's file manager shows them when one answers on the session bus;
// otherwise a small window of our own lists the folder's name, place, kind, time and permissions.
#pragma once

#include <QDialog>

class QLabel;

// Returns at once; the fallback window opens when the file manager refuses or there is none.
void showFolderProperties(const QString& path, QWidget* parent);

class FolderPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit FolderPropertiesDialog(const QString& path, QWidget* parent = nullptr);

    // The value shown on each row, in order: name, location, type, modified, permissions.
    QStringList values() const;

private:
    QList<QLabel*> m_values;
};
