// What a mirror run does with one source or one output, and why: the planner decides each action, the
// dry run lists them, the run carries them out and counts them.
#pragma once

#include "batch/mirror/mirror_record.h"
#include "batch/mirror/mirror_scan.h"
#include "engine/conversion_task.h"
#include "engine/pipeline/pcm_hash.h"

#include <QString>
#include <array>
#include <cstdint>

enum class MirrorActionKind { Convert, Retag, Move, Remove, Copy, Conflict, UpToDate, Failed };
inline constexpr int kMirrorActionKinds = 8;

enum class MirrorReason {
    None,
    New,             // convert: a source the record does not know
    AudioChanged,    // convert: the source's decoded audio is not what made the output
    SettingsChanged, // convert: the run's settings are not those that made the output
    OutputMissing,   // convert: the output the record names is gone
    TagsChanged,     // retag: same audio, other tags or cover
    SourceMoved,     // move: a new path whose size and audio match a source that is gone
    SourceGone,      // remove
    OutputChanged,   // conflict: the output is not as the mirror left it
    Unreadable,      // failed: the source cannot be read
    Lossy,           // copy: a lossy source copied as it is
    SourceChanged,   // copy: a file copied as it is changed
    AlbumChanged,    // convert: normalised by album, and another track of its album changed
};

struct MirrorAction {
    MirrorActionKind kind = MirrorActionKind::UpToDate;
    MirrorReason reason = MirrorReason::None;
    QString source;    // absolute; for a removal, the source that is gone
    QString output;    // relative to the root: where the output goes (or is, for up to date and removal)
    QString oldOutput; // relative: where the output was, when it moves or a replacement lands elsewhere
    SourceFile file;   // the source as scanned (not for a removal)
    bool recorded = false;
    MirrorEntry entry;       // the record's entry of the source (of the source gone, for a move)
    CConversionTask task;    // the source read, for an action that needs its tags or converts it
    bool audioKnown = false; // `audio` holds the source's decoded audio (a move, a retag)
    PcmHash audio;
    uint64_t tagHash = 0;
    bool retag = false;     // a move whose output's tags also change
    bool converted = false; // a conversion that completed and took its output's name
    QString detail;         // for a failure or conflict, what went wrong
};

struct MirrorCounts {
    std::array<int, kMirrorActionKinds> byKind{};
    int& operator[](MirrorActionKind kind) { return byKind[size_t(kind)]; }
    int operator[](MirrorActionKind kind) const { return byKind[size_t(kind)]; }
};

// "convert", "retag", ... as the listing and the end line name the kind.
QString MirrorKindText(MirrorActionKind kind);
// "new", "audio changed", ...; empty for none.
QString MirrorReasonText(MirrorReason reason);
// One line of the listing: "convert (new): SOURCE -> OUTPUT", paths as the user sees them.
QString MirrorActionLine(const MirrorAction& action, const QString& root);
// "3 convert, 1 retag, 0 move, 0 remove, 0 copy, 0 conflict, 12 up to date" (and failures, when any).
QString MirrorCountsText(const MirrorCounts& counts);
