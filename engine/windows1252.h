// Windows-1252, the 8-bit code page of ID3v1 texts in practice, whatever the system's locale.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// One byte per character; a character the code page lacks becomes "?" (one "?" for a surrogate pair).
// The five bytes that Windows-1252 leaves undefined stand for the control characters of the same value,
// as in Windows' own conversion, so they survive a round trip.
QByteArray ToWindows1252(QStringView text);
// The text of Windows-1252 bytes; the five undefined bytes become the control characters of the same
// value, so ToWindows1252 gives the bytes back.
QString FromWindows1252(QByteArrayView bytes);
