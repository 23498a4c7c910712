// The program's message boxes. Their texts often carry a file name, a folder or a reason from the
// system, which Qt would read as markup whenever it looks like some; here they are always plain text.
#pragma once

#include <QMessageBox>

struct MessageBoxText {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title = QStringLiteral("Sonavert");
    QString text = {};
    // Behind the box's "Show Details..." button; none when empty.
    QString details = {};
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Without one, Qt picks the button that Enter presses.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Modal to `parent`'s window; returns once the box is closed, with the button that closed it.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const MessageBoxText& message);

// Shown without waiting, for reports made from code that must not run an event loop (an editor's
// commit, a click handler): modal to `parent`'s window, and deleted once closed.
QMessageBox* OpenMessageBox(QWidget* parent, const MessageBoxText& message);
