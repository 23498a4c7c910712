// The eighteen columns of the file list, in their order.
#pragma once

#include <QString>
#include <array>

enum FileListColumn : int {
    ColumnName = 0,
    ColumnPath,
    ColumnType,
    ColumnTag,
    ColumnArtist,
    ColumnAlbumArtist,
    ColumnAlbum,
    ColumnTrack,
    ColumnTitle,
    ColumnGenre,
    ColumnDate,
    ColumnComment,
    ColumnSize,
    ColumnLastModified,
    ColumnDuration,
    ColumnFrequency,
    ColumnChannel,
    ColumnBitrate,
    kFileListColumnCount
};

// The column titles as the list's header shows them.
const std::array<QString, kFileListColumnCount>& FileListColumnTitles();
