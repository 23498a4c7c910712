// CFolderDialog: asks the user for a folder, for the add-folder commands and the output folder of the
// options. A thin wrapper around the toolkit's file dialog, showing folders only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class CFolderDialog {
public:
    // What DoModal returns.
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    // An empty initial folder starts at the user's home folder.
    explicit CFolderDialog(const QString& title, const QString& initialFolder = {},
                           QWidget* parent = nullptr);

    // IDOK with path() set to the chosen folder, or IDCANCEL.
    int DoModal();
    QString path() const { return m_path; }

private:
    QString m_title;
    QString m_initialFolder;
    QPointer<QWidget> m_parent;
    QString m_path;
};
