// Texts that come from files (names, tags, the engine's log lines about them) made safe to print on a
// terminal: a crafted name or tag cannot send escape sequences, move the cursor or end a line.
#pragma once

#include <QString>

// Every control character (C0, DEL and C1) written as the four characters "\xHH", lower-case hex, so
// that "\x1b" shows where an escape character was. Tabs and line breaks too: the result is one line and,
// in a tab-separated table, one cell.
QString VisibleText(const QString& text);
