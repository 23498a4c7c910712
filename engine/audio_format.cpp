/*
 * Answers questions about a format code by looking it up in the format table, where null means
 * unknown.
 */
#include "engine/audio_format.h"

#include "engine/formats/format_table.h"

namespace AudioFormat {

bool isKnown(int32_t code) {
    return FindAudioFormat(code) != nullptr;
}

QString OutputExtension(int32_t code) {
    const AudioFormatEntry* format = FindAudioFormat(code);
    return format && format->writes() ? QString::fromLatin1(format->extension) : QString();
}

} // namespace AudioFormat
