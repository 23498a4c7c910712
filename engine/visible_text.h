// Texts that come from files (names, tags, the engine's log lines about them) made safe to show: on a
// terminal a crafted name or tag cannot send escape sequences, move the cursor or end a line, and in
// the window's list and log it cannot start a line that looks like one of the program's own.
#pragma once

#include <QString>

// Every control character (C0, DEL and C1) written as the four characters "\xHH", lower-case hex, so
// that "\x1b" shows where an escape character was. Tabs and line breaks too: the result is one line and,
// in a tab-separated table, one cell.
QString VisibleText(const QString& text);
