// FFmpeg, loaded the first time a file of a format read or written through it (M4A, and the other audio
// that only FFmpeg reads) is met rather than at every start: its libraries pull in over a hundred others,
// which would cost every start of the programs some 80 ms. Shared by every format that uses FFmpeg.
#pragma once

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

// Every FFmpeg function the stages and readers call.
#define SONAVERT_FFMPEG_CALLS(X)                                                                             \
    X(av_channel_layout_copy)                                                                                \
    X(av_channel_layout_default)                                                                             \
    X(av_dict_free)                                                                                          \
    X(av_dict_get)                                                                                           \
    X(av_dict_set)                                                                                           \
    X(av_dict_set_int)                                                                                       \
    X(av_find_best_stream)                                                                                   \
    X(av_find_input_format)                                                                                  \
    X(av_frame_alloc)                                                                                        \
    X(av_frame_free)                                                                                         \
    X(av_frame_get_buffer)                                                                                   \
    X(av_frame_unref)                                                                                        \
    X(av_free)                                                                                               \
    X(av_freep)                                                                                              \
    X(av_get_packed_sample_fmt)                                                                              \
    X(av_interleaved_write_frame)                                                                            \
    X(av_log_set_level)                                                                                      \
    X(av_malloc)                                                                                             \
    X(av_opt_set_double)                                                                                     \
    X(av_opt_set_int)                                                                                        \
    X(av_packet_alloc)                                                                                       \
    X(av_packet_free)                                                                                        \
    X(av_packet_move_ref)                                                                                    \
    X(av_packet_rescale_ts)                                                                                  \
    X(av_packet_unref)                                                                                       \
    X(av_read_frame)                                                                                         \
    X(av_rescale_q)                                                                                          \
    X(av_sample_fmt_is_planar)                                                                               \
    X(av_write_trailer)                                                                                      \
    X(avcodec_alloc_context3)                                                                                \
    X(avcodec_find_decoder)                                                                                  \
    X(avcodec_find_encoder)                                                                                  \
    X(avcodec_free_context)                                                                                  \
    X(avcodec_get_name)                                                                                      \
    X(avcodec_open2)                                                                                         \
    X(avcodec_parameters_from_context)                                                                       \
    X(avcodec_parameters_to_context)                                                                         \
    X(avcodec_receive_frame)                                                                                 \
    X(avcodec_receive_packet)                                                                                \
    X(avcodec_send_frame)                                                                                    \
    X(avcodec_send_packet)                                                                                   \
    X(avformat_alloc_context)                                                                                \
    X(avformat_alloc_output_context2)                                                                        \
    X(avformat_close_input)                                                                                  \
    X(avformat_find_stream_info)                                                                             \
    X(avformat_free_context)                                                                                 \
    X(avformat_new_stream)                                                                                   \
    X(avformat_open_input)                                                                                   \
    X(avformat_write_header)                                                                                 \
    X(avio_alloc_context)                                                                                    \
    X(avio_context_free)                                                                                     \
    X(swr_alloc_set_opts2)                                                                                   \
    X(swr_convert)                                                                                           \
    X(swr_free)                                                                                              \
    X(swr_init)

// A table with one function pointer for each name in SONAVERT_FFMPEG_CALLS, each member named as
// the function it points to, so a call reads as usual with Ffmpeg() in front:
// Ffmpeg().av_packet_free(&packet). The pointers start null and are filled by Load; they stay null
// if a library did not open, and a single one stays null if its name was not found. Nothing checks
// them at the call, which is why LoadFfmpeg has to have returned true before any is used.
struct FfmpegCalls {
// The member's type is taken from FFmpeg's own declaration, so arguments are checked by the
// compiler as in a direct call: av_frame_free becomes a void (*)(AVFrame**) set to nullptr. The
// operand of decltype is not evaluated, so naming the function here makes no reference to its
// symbol and the program needs no linking against FFmpeg for it. The leading :: selects the global
// function rather than the member of the same name being declared.
#define SONAVERT_FFMPEG_FIELD(name) decltype(&::name) name = nullptr;
    // Load expands the same list to look the functions up, so a new call is added in one place and
    // gets both its member and its lookup. The name has to be spelled as the library exports it,
    // and it has to be declared by one of the headers above. A macro or a static inline helper
    // from those headers cannot be listed, as neither has an exported symbol for dlsym to find.
    // One name that cannot be found makes LoadFfmpeg fail as a whole, also for formats that do not
    // use that function.
    SONAVERT_FFMPEG_CALLS(SONAVERT_FFMPEG_FIELD)
#undef SONAVERT_FFMPEG_FIELD
};

// Loads the libraries of the FFmpeg version the program was built with, once per process, and silences
// FFmpeg's own diagnostics (the stages report failures in the program's words). True when every call is
// there; otherwise false, with why in `error` when given, now and on every later call.
bool LoadFfmpeg(QString* error = nullptr);

// The calls, for code that LoadFfmpeg let through.
const FfmpegCalls& Ffmpeg();

// Why LoadFfmpeg failed, as the stages say it.
QString FfmpegMissingText(const QString& error);
