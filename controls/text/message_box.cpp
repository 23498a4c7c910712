/*
 * Builds a QMessageBox from a MessageBoxText and shows it in one of two ways: on the stack,
 * blocking until it is closed, or on the heap, returning at once. Both go through Configure, so
 * text format and optional parts are set alike.
 */
#include "controls/text/message_box.h"

namespace {

void Configure(QMessageBox& box, const MessageBoxText& message) {
    box.setTextFormat(Qt::PlainText);
    if (!message.details.isEmpty())
        box.setDetailedText(message.details);
    if (message.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(message.defaultButton);
}

} // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const MessageBoxText& message) {
    QMessageBox box(message.icon, message.title, message.text, message.buttons, parent);
    Configure(box, message);
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox* OpenMessageBox(QWidget* parent, const MessageBoxText& message) {
    auto* box = new QMessageBox(message.icon, message.title, message.text, message.buttons, parent);
    Configure(*box, message);
    // The returned pointer dangles once the box has been closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}
