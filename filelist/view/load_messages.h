// The reader's messages of one load, gathered while it runs and shown in one box at its end: a folder
// of a hundred damaged files gives one box to read, not a hundred to close one by one.
#pragma once

#include "controls/text/message_box.h"
#include "filelist/media_row.h"

#include <QSet>
#include <QStringList>

class LoadMessages {
public:
    // The box shows this many messages; all of them are in its details.
    static constexpr int kShownMessages = 10;

    // `file` names the file the message is about as it was read (its path, size and time), or is empty
    // for a message about the load itself. A file's message that was already shown is not shown again
    // while the file stays as it was: loading the same folder twice does not bring the box back.
    void add(const QString& text, MediaRowWriter::MessageIcon icon, const QString& file = {});
    bool empty() const { return m_texts.isEmpty(); }
    // The box for the messages so far, which are then forgotten. A single message reads as it would
    // on its own.
    MessageBoxText take();

private:
    QStringList m_texts;
    bool m_anyError = false;
    QSet<QString> m_shown; // each file with each of its messages shown since the list's window opened
};
