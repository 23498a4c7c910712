// Album gain in a mirror: the record keeps each source's loudness, true peak and length, so an album
// of which one track was converted again gets one album gain on every file, without measuring the
// others again.
#pragma once

#include "batch/mirror/mirror_file_actions.h"
#include "engine/loudness/loudness_meter.h"

#include <QStringList>
#include <vector>

// The album's figures from its tracks' figures: the loudness of their energies together, weighted by
// length (the blocks a meter over the whole album would have gated alike), the highest true peak.
// Unmeasured when any track was not measured.
LoudnessFigures AlbumFiguresOf(const std::vector<MirrorEntry>& tracks);

// Writes each of `albums`' gain into every output of it the record holds, with the output format's
// album-gain writer, and records the outputs' new stamps. Returns how many outputs were written.
int WriteAlbumGains(const MirrorFiles& files, int32_t outputFormat, const QStringList& albums);
