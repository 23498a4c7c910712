// The colours the program's own lists, log and links draw with, on a light or a dark desktop palette.
//
// On a light palette every colour is the program's own, as it always was. On a dark palette the rows
// take dark backgrounds, and a text colour meant for white (the red of a warning, the blue of a log
// line or a link) is lightened until it reads on the background it is drawn on.
#pragma once

#include <QColor>
#include <QPalette>

namespace theme {

// A palette whose window is darker than mid-grey: the desktop (or the user) chose a dark theme.
bool IsDarkPalette(const QPalette& palette);

// The contrast between two colours, 1 (none) to 21 (black on white), as WCAG measures it.
double ContrastRatio(const QColor& a, const QColor& b);

// `text` itself when it reads on `background` (a contrast of 4.5 or more, what WCAG asks of body
// text); otherwise the same hue made lighter (on a dark background) or darker (on a light one) until it
// does.
QColor ReadableOn(const QColor& text, const QColor& background);

// The row backgrounds of the report lists and the log.
struct RowColours {
    QRgb evenRow;
    QRgb oddRow;
    QRgb evenRowSortColumn;
    QRgb oddRowSortColumn;
    QRgb markedRow; // the tint of an unreadable file's row
    QRgb text;      // the text of a row that asks for no colour of its own
};
const RowColours& RowColoursFor(const QPalette& palette);

} // namespace theme
