// Reopening a finished output with TagLib to add to its tags: the album gain, written once the album's
// last file is done, goes into the file the track's writer left.
#pragma once

#include <QByteArray>

// Opens the file as `File`, lets `add` fill its tag and saves it; false when any step fails.
template <typename File, typename Add> bool AddToTagAndSave(const QByteArray& path, Add add) {
    File file(path.constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    add(*file.tag());
    return file.save();
}
