// What the tag writers share: the encoder text, the hand-over of texts to TagLib (an ID3v2 text frame
// among them) and the failure line. Internal to the engine; it exposes TagLib types.
#pragma once

#include "engine/pipeline/task_run.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <taglib/tstring.h>
#include <taglib/tstringlist.h>

namespace TagLib {
namespace ID3v2 {
class Tag;
}
} // namespace TagLib

// "Sonavert", CR LF and the product's web address: the encoded-by text of every tag kind but ID3v1.
QString EncoderText();

// The exact text, whatever characters it holds.
TagLib::String ToTagString(const QString& text);
TagLib::StringList ToTagStrings(const QStringList& values);

// Replaces the frames of `id` with one new frame holding every value, in UTF-16, so that every text
// survives whatever the version's default encoding; ID3v2.4 separates the values within the frame. No
// values leave no frame, as TagLib's own setters do for an empty text.
void SetId3v2Text(TagLib::ID3v2::Tag& tag, const char* id, const QStringList& values);

// The name TagLib opens the output by: the one that reaches the file the encoder created through the
// descriptor kept since, never the destination's name, which may refer to another file by now. Empty
// when no descriptor is kept; the writer then reports the failure and writes nothing.
QByteArray TagFilePath(const TaskRun& run);

// "Fail to write tag!" immediately followed by the destination as users see it. The status of the task
// is left alone: the audio was written, only the tags are missing.
void PostTagWriteFailure(const TaskRun& run);
