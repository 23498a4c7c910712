// What a mirror keeps in step besides converted audio: the other files of a source folder that the user
// asked for (copied as they are), and the folder's playlists (rewritten so each entry points at its
// output). Both are recorded like outputs, so a change is carried, a removal removed, and a file the
// user changed or put there is left alone.
#pragma once

#include "batch/mirror/mirror_file_actions.h"

#include <vector>

// Copies the action's source to its output under a temporary name, renamed over the mirror's own
// earlier copy (or to a free name) once complete, and records it.
bool CopyOtherFile(const MirrorFiles& files, MirrorAction& action);

// Rewrites each playlist action's playlist with the record's sources and outputs, once the outputs are
// in place: a new or changed one, and an unchanged one whose entries now point elsewhere (an output
// moved, converted or removed). Entries without an output are dropped with a line each.
void WriteMirrorPlaylists(const MirrorFiles& files, std::vector<MirrorAction>& actions);
