// Tooltips guess whether a text is markup. A file name or an address shown in one must appear as it
// is, whatever it looks like.
#pragma once

#include <QString>

// `text` as a tooltip shows it literally: unchanged when it cannot pass for markup, else escaped into
// markup that shows it as it is.
QString PlainTooltip(const QString& text);
