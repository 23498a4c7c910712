// ToAnsi: a path in the locale's 8-bit encoding, for C libraries that take char paths.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray ToAnsi(const QString& path) {
    return QFile::encodeName(path);
}
