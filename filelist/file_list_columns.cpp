/*
 * Supplies the file list's header titles, each at the index its FileListColumn value gives.
 */
#include "filelist/file_list_columns.h"

const std::array<QString, kFileListColumnCount>& FileListColumnTitles() {
    // Built on the first call and kept, so the returned reference stays valid. Reordering titles
    // without the enum would put them over the wrong columns.
    static const std::array<QString, kFileListColumnCount> titles = {
        QStringLiteral("Name"),      QStringLiteral("Path"),          QStringLiteral("Type"),
        QStringLiteral("Tag"),       QStringLiteral("Artist"),        QStringLiteral("Album Artist"),
        QStringLiteral("Album"),     QStringLiteral("Track"),         QStringLiteral("Title"),
        QStringLiteral("Genre"),     QStringLiteral("Date"),          QStringLiteral("Comment"),
        QStringLiteral("Size(MB)"),  QStringLiteral("Last Modified"), QStringLiteral("Duration"),
        QStringLiteral("Frequency"), QStringLiteral("Channel"),       QStringLiteral("Bitrate"),
    };
    return titles;
}
