// What a source's tags hold beyond the eight texts of the file list, read with TagLib on the encoder
// thread of a task when its output's tags are written: every value of the fields that may hold several,
// the disc, the composers, the track total and the front cover. Read then rather than with the list, so
// that a long list holds no picture bytes and loads no slower.
#pragma once

#include "engine/conversion_task.h"
#include "engine/tags/cover_picture.h"

#include <QString>
#include <QStringList>
#include <optional>

struct SourceTags {
    // Every value of the field, in the source's order; as many as the source's tag kind holds.
    QStringList artists;
    QStringList albumArtists;
    QStringList genres;
    QStringList composers;
    QString discNumber; // the number alone, without a total
    QString discTotal;
    QString trackTotal;
    std::optional<CoverPicture> cover;
};

// Reads the task's source, never writing it. Empty for a source without tags, one that cannot be read,
// a WAV source (its tags are not read for the list either) and a task without a source. Without
// `withCover`, the picture bytes are left alone (names made of the numbers need none).
SourceTags ReadSourceTags(const CConversionTask& task, bool withCover = true);
