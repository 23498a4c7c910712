/*
 * Runs a modal folder chooser and turns its outcome into IDOK or IDCANCEL, keeping the cleaned
 * path for the caller to fetch afterwards.
 */
#include "controls/folder_tree/folder_dialog.h"

#include <QDir>
#include <QFileDialog>

CFolderDialog::CFolderDialog(const QString& title, const QString& initialFolder, QWidget* parent)
    : m_title(title), m_initialFolder(initialFolder), m_parent(parent) {}

int CFolderDialog::DoModal() {
    QFileDialog dialog(m_parent, m_title, m_initialFolder.isEmpty() ? QDir::homePath() : m_initialFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    // Set only on success, so a cancelled dialog leaves the earlier path.
    m_path = QDir::cleanPath(dialog.selectedFiles().constFirst());
    return IDOK;
}
