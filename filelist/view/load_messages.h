// The reader's messages of one load, gathered while it runs and shown in one box at its end: a folder
// of a hundred damaged files gives one box to read, not a hundred to close one by one.
#pragma once

#include "controls/text/message_box.h"
#include "filelist/media_row.h"

#include <QStringList>

class LoadMessages {
public:
    // The box shows this many messages; all of them are in its details.
    static constexpr int kShownMessages = 10;

    void add(const QString& text, MediaRowWriter::MessageIcon icon);
    bool empty() const { return m_texts.isEmpty(); }
    // The box for the messages so far, which are then forgotten. A single message reads as it would
    // on its own.
    MessageBoxText take();

private:
    QStringList m_texts;
    bool m_anyError = false;
};
