// The line a file that cannot be opened is reported with: the source as the decoders and the properties
// readers name it, the output as the encoders do when they cannot create it. One text for all, so that
// the log and the list say it alike whichever format failed.
#pragma once

#include <QDir>
#include <QString>

inline QString CouldNotOpenFileText(const QString& path) {
    return QStringLiteral("Error : could not open file : %1").arg(QDir::toNativeSeparators(path));
}
