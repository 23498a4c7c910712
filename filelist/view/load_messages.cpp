/*
 * Collects texts through add() until take() moves them into one box, resetting the texts and error
 * flag but not m_shown, so repeats stay suppressed across loads.
 */
#include "filelist/view/load_messages.h"

#include <utility>

void LoadMessages::add(const QString& text, MediaRowWriter::MessageIcon icon, const QString& file) {
    if (!file.isEmpty()) {
        const QString key = file + u'\n' + text;
        if (m_shown.contains(key))
            return;
        m_shown.insert(key);
    }
    m_texts << text;
    // One error marks the whole box, whatever icons the other messages carry.
    m_anyError = m_anyError || icon == MediaRowWriter::MessageIcon::Error;
}

MessageBoxText LoadMessages::take() {
    const QStringList texts = std::exchange(m_texts, {});
    MessageBoxText box;
    box.icon = std::exchange(m_anyError, false) ? QMessageBox::Critical : QMessageBox::NoIcon;
    box.text = texts.mid(0, kShownMessages).join(u'\n');
    // 12 texts show 10, announce 2 more and put all 12 in the details; exactly 10 skip this.
    if (texts.size() > kShownMessages) {
        box.text +=
            QStringLiteral("\n\n%1 more message(s) in the details.").arg(texts.size() - kShownMessages);
        box.details = texts.join(u'\n');
    }
    return box;
}
