#include "engine/audio_format.h"

namespace AudioFormat {

bool isKnown(int32_t code) {
    return code >= Wav && code <= Ogg;
}

QString OutputExtension(int32_t code) {
    switch (code) {
    case Wav:
        return QStringLiteral("wav");
    case Mp3:
        return QStringLiteral("mp3");
    case Wma:
        return QStringLiteral("wma");
    case Ogg:
        return QStringLiteral("ogg");
    default:
        return {};
    }
}

} // namespace AudioFormat
