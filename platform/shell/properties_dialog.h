// Our own properties window, shown when no file manager answers: it lists the item's name, place,
// kind, time and permissions.
#pragma once

#include <QDialog>

class QLabel;

class FolderPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit FolderPropertiesDialog(const QString& path, QWidget* parent = nullptr);

    // The value shown on each row, in order: name, location, type, modified, permissions.
    QStringList values() const;

private:
    QList<QLabel*> m_values;
};
