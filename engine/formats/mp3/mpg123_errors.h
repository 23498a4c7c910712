// The system's one text for a failed mpg123 call, used wherever mpg123 reads a stream: the file list's
// reader and the MP3 decoder report the same failure in the same words.
#pragma once

#include <QString>

// libmpg123's own opaque handle type, declared as mpg123.h declares it, so that users of this header
// need not see mpg123.h.
struct mpg123_handle_struct;
using mpg123_handle = mpg123_handle_struct;

// "Trouble with mpg123: …" for a call on `handle` (may be null) that answered `result`.
QString Mpg123TroubleText(mpg123_handle* handle, int result);
