// The damages a compressed source is tried against: another format's file under its name, nothing at
// all, a file cut inside its headers or its audio, and noise written over its middle.
#pragma once

#include <QString>
#include <QtGlobal>

namespace fixture {

// Damages the file at `path` as `damage` names it: "wav" puts a copy of the file at `wav` in its place,
// "empty" cuts it to nothing, "cut-headers" to its first `headerBytes` bytes, "cut-audio" to six tenths
// of its size, and "garbage" writes 3,000 bytes of noise at its middle. Any other name leaves it whole.
// False when a step fails.
bool DamageFile(const QString& path, const QString& damage, const QString& wav, qint64 headerBytes);

} // namespace fixture
