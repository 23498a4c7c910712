/*
 * Shows one path's name, location, type, time and permissions as a form of plain-text rows. The
 * constructor takes the texts from one QFileInfo, so a window that is already open does not follow
 * later changes on disk. Each row's label is also kept in m_values, and values() reads the texts
 * back from there, so the order of the rows is the order that callers get.
 */
#include "platform/shell/properties_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// Gives nine characters for owner, group and other, with a dash for each flag that is not set:
// mode 0750 becomes "rwxr-x---".
QString permissionText(QFile::Permissions permissions) {
    const struct {
        QFile::Permission flag;
        char letter;
    } bits[] = {
        {QFile::ReadOwner, 'r'}, {QFile::WriteOwner, 'w'}, {QFile::ExeOwner, 'x'},
        {QFile::ReadGroup, 'r'}, {QFile::WriteGroup, 'w'}, {QFile::ExeGroup, 'x'},
        {QFile::ReadOther, 'r'}, {QFile::WriteOther, 'w'}, {QFile::ExeOther, 'x'},
    };
    QString text;
    for (const auto& bit : bits)
        text += QLatin1Char(permissions.testFlag(bit.flag) ? bit.letter : '-');
    return text;
}

} // namespace

FolderPropertiesDialog::FolderPropertiesDialog(const QString& path, QWidget* parent) : QDialog(parent) {
    const QFileInfo info(path);
    // fileName() is empty for "/" and for a path that ends in a slash; the path itself then stands
    // in.
    setWindowTitle(QStringLiteral("%1 Properties").arg(info.fileName().isEmpty() ? path : info.fileName()));
    auto* form = new QFormLayout;
    auto addRow = [&](const QString& title, const QString& value) {
        // Folder names are the user's text: never read as markup.
        auto* label = new QLabel(value);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(title, label);
        m_values.append(label);
    };
    addRow(QStringLiteral("Name:"), info.fileName().isEmpty() ? path : info.fileName());
    addRow(QStringLiteral("Location:"), QDir::toNativeSeparators(info.absolutePath()));
    addRow(QStringLiteral("Type:"),
           info.isSymLink() ? QStringLiteral("Link to %1").arg(QDir::toNativeSeparators(info.symLinkTarget()))
                            : QStringLiteral("Folder"));
    addRow(QStringLiteral("Modified:"), QLocale().toString(info.lastModified(), QLocale::LongFormat));
    addRow(QStringLiteral("Permissions:"),
           QStringLiteral("%1 (owner %2, group %3)")
               .arg(permissionText(info.permissions()), info.owner(), info.group()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // Until here the form has no parent. Adding it makes the dialog the owner of the labels, so
    // m_values only borrows them.
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QStringList FolderPropertiesDialog::values() const {
    QStringList texts;
    for (const QLabel* label : m_values)
        texts << label->text();
    return texts;
}
