// ReplayGain tags: a track's or an album's gain and peak, in the form each tag kind uses, so players
// level what was converted.
#pragma once

#include "engine/loudness/loudness_meter.h"
#include "engine/pipeline/task_run.h"

#include <optional>

namespace TagLib {
namespace ID3v2 {
class Tag;
}
namespace APE {
class Tag;
}
namespace ASF {
class Tag;
}
namespace MP4 {
class Tag;
}
namespace Ogg {
class XiphComment;
}
} // namespace TagLib

enum class GainScope { Track, Album };

// The figures a track's tags get: the run's measurement, when loudness was measured over the whole
// source (the task still runs and its decoder has ended) and there was some (silence has no gain).
std::optional<LoudnessFigures> TrackLoudnessOf(const TaskRun& run);

// REPLAYGAIN_<SCOPE>_GAIN ("-3.80 dB") and _PEAK ("0.987654"), replacing earlier values of the names.
// An Opus comment holds R128_<SCOPE>_GAIN instead: the gain to -23 LUFS in 1/256 dB, as Opus players
// apply it on top of the header's output gain, which stays 0.
void AddGainToXiph(TagLib::Ogg::XiphComment& comment, GainScope scope, const LoudnessFigures& figures,
                   bool opus);
void AddGainToId3v2(TagLib::ID3v2::Tag& tag, GainScope scope, const LoudnessFigures& figures); // TXXX frames
void AddGainToApe(TagLib::APE::Tag& tag, GainScope scope, const LoudnessFigures& figures);
void AddGainToAsf(TagLib::ASF::Tag& tag, GainScope scope, const LoudnessFigures& figures);
// Freeform items "----:com.apple.iTunes:replaygain_..." as iTunes-era players read them.
void AddGainToMp4(TagLib::MP4::Tag& tag, GainScope scope, const LoudnessFigures& figures);

// Adds an album's gain to the tags the run's tag writer wrote into its output, reopened through the
// descriptor the run kept. True when they were saved.
bool WriteAlbumGainTags(const TaskRun& run, const LoudnessFigures& album);
