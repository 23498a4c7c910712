#include "engine/formats/mp3/mpg123_errors.h"

#include <mpg123.h>

QString Mpg123TroubleText(mpg123_handle* handle, int result) {
    const char* text = nullptr;
    if (result == MPG123_ERR && handle)
        // The handle keeps its last error from stream to stream, so its text describes this failure
        // only when the call itself answered MPG123_ERR.
        text = mpg123_strerror(handle);
    else if (result == MPG123_ERR)
        text = mpg123_plain_strerror(MPG123_BAD_HANDLE);
    else if (result > 0)
        // A positive answer is an error code that carries its meaning itself.
        text = mpg123_plain_strerror(result);
    else
        // MPG123_DONE and the other non-error answers mean the stream ended before its first frame,
        // which mpg123 itself counts as a read error; its texts for them ("No error", "done with this
        // track") would hide why the file cannot be read.
        text = mpg123_plain_strerror(MPG123_ERR_READER);
    return QStringLiteral("Trouble with mpg123: %1").arg(QString::fromLocal8Bit(text));
}
