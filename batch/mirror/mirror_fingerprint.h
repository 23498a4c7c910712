// What the mirror's record compares to tell what changed: the settings that made an output, the tags a
// source gives its outputs, and the album a source belongs to.
#pragma once

#include "engine/conversion_task.h"
#include "settings/settings_store.h"

#include <QString>
#include <cstdint>

// The output format and every option of it, the layout and its pattern, the loudness mode and the rules
// for devices (lossy sources copied, highest rate, depth and cover): what shapes an output's audio or
// its place. Two runs with equal fingerprints make the same output.
QString SettingsFingerprint(const ConverterSettings& settings);
// What the record holds as the settings of a file copied as it is and of a playlist rewritten: nothing
// but the names of the files shapes them.
QString CopiedFileFingerprint();
QString PlaylistFingerprint();

// The source's eight texts as the task holds them, what its outputs carry beyond them (every value,
// the disc and totals, the composers) and its front cover; reads the source's tags.
uint64_t TagHash(const CConversionTask& task);

// The album a task's loudness is levelled with, as a batch's album gain groups them: its album artist
// (or artist) and album; empty when it has no album.
QString AlbumKey(const CConversionTask& task);
