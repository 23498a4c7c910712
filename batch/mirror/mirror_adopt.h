// Adopting a folder as a mirror: the outputs already there that match their sources by name and length
// are recorded as the mirror's own, so the first run converts only what is missing; every other file
// stays the user's.
#pragma once

#include "batch/mirror/mirror_record.h"
#include "batch/mirror/mirror_scan.h"
#include "settings/settings_store.h"

#include <functional>
#include <vector>

// The entries for `sources` whose output, where the layout of `settings` (as MirrorSettings made them)
// places it, is a complete file of the source's length. Their audio is not known (an adopted output
// is converted again when its source changes); their tags are.
std::vector<MirrorEntry> AdoptOutputs(const QString& root, const std::vector<SourceFile>& sources,
                                      const ConverterSettings& settings, const QString& fingerprint,
                                      int threads, const std::function<bool()>& keepGoing);
