// The Mendkit dialog: a coloured log and two buttons. "Repair" starts the registration tool silently
// for each known component library that lies in the folder, without waiting for it, and logs whether
// each start succeeded.
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

class CMendkitDlg : public QDialog {
    Q_OBJECT

public:
    // `folder` is where the component files are looked for and `toolPath` the registration tool;
    // by default the folder of the running program and the tool beside it.
    explicit CMendkitDlg(const QString& folder = QString(), const QString& toolPath = QString(),
                         QWidget* parent = nullptr);

    // The component file names, in the order a repair handles them.
    static const QStringList& componentFiles();

public slots:
    void Repair();

private:
    // Appends `text` and the line break after it in `colour`, then scrolls to the end. A line break
    // inside the text starts a new line; a carriage return alone only returns to the start of the
    // (still empty) line, as it did in the log this replaces.
    void appendLine(const QString& text, const QColor& colour);

    QString m_folder;
    QString m_toolPath;
    QPlainTextEdit* m_log = nullptr;
    QPushButton* m_repairButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    bool m_hasLines = false;
};
