// The mirror's planner: from the record, the scanned sources and the outputs' stamps, what to do with
// every source and every recorded output, and why. Decided from the record and the files, never from
// names alone: a source whose stamps match the record is up to date without being opened; one whose
// stamps changed is decoded to tell a tag edit from new audio; a new path whose size and audio match a
// source that is gone is that source moved.
#pragma once

#include "batch/mirror/mirror_action.h"
#include "batch/mirror/mirror_record.h"
#include "batch/mirror/mirror_scan.h"
#include "engine/pipeline/conversion_control.h"
#include "settings/settings_store.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

struct MirrorPlanInput {
    QString root;               // absolute, clean
    ConverterSettings settings; // as MirrorSettings made them
    QString fingerprint;        // SettingsFingerprint of the settings
    std::vector<SourceFile> sources;
    QHash<QString, MirrorEntry> entries;
    int threads = 1;
    // Owns the decoding of sources whose audio must be compared; running, with buffers and an observer.
    std::shared_ptr<ConversionControl> control;
};

// The actions in source order, the removals of sources that are gone after them. Every action that
// writes an output has a destination that no other action, no output the mirror keeps and no file of
// anyone else holds. Stops early (the remaining sources left out) once the control stops.
std::vector<MirrorAction> PlanMirror(const MirrorPlanInput& input);
