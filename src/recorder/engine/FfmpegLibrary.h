#pragma once

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <utility>

namespace wc::engine {

// The FFmpeg functions the engine calls, each found in its library when
// FFmpeg is first needed rather than when the program starts. FFmpeg as a
// distribution builds it drags in about a hundred libraries (video codecs,
// network protocols, subtitle renderers) that take 20 MB of memory in every
// process that links it. A catcher recording MP3 stations has libmpg123 for
// all it decodes, and so never loads FFmpeg.
//
// Threads: Load and Loaded from any thread; loading happens once.
class FfmpegLibrary {
public:
#define WC_FFMPEG_FUNCTIONS(X)                                                                                         \
    X(av_channel_layout_copy)                                                                                          \
    X(av_channel_layout_default)                                                                                       \
    X(av_channel_layout_uninit)                                                                                        \
    X(av_dict_free)                                                                                                    \
    X(av_dict_set_int)                                                                                                 \
    X(av_frame_alloc)                                                                                                  \
    X(av_frame_free)                                                                                                   \
    X(av_frame_unref)                                                                                                  \
    X(av_free)                                                                                                         \
    X(av_freep)                                                                                                        \
    X(av_log_set_level)                                                                                                \
    X(av_malloc)                                                                                                       \
    X(av_opt_set_double)                                                                                               \
    X(av_strerror)                                                                                                     \
    X(swr_alloc_set_opts2)                                                                                             \
    X(swr_close)                                                                                                       \
    X(swr_convert)                                                                                                     \
    X(swr_free)                                                                                                        \
    X(swr_get_out_samples)                                                                                             \
    X(swr_init)                                                                                                        \
    X(swr_set_matrix)                                                                                                  \
    X(av_get_audio_frame_duration2)                                                                                    \
    X(av_packet_alloc)                                                                                                 \
    X(av_packet_free)                                                                                                  \
    X(av_packet_unref)                                                                                                 \
    X(avcodec_alloc_context3)                                                                                          \
    X(avcodec_flush_buffers)                                                                                           \
    X(avcodec_free_context)                                                                                            \
    X(avcodec_open2)                                                                                                   \
    X(avcodec_parameters_to_context)                                                                                   \
    X(avcodec_receive_frame)                                                                                           \
    X(avcodec_send_packet)                                                                                             \
    X(av_find_best_stream)                                                                                             \
    X(av_read_frame)                                                                                                   \
    X(avformat_alloc_context)                                                                                          \
    X(avformat_close_input)                                                                                            \
    X(avformat_find_stream_info)                                                                                       \
    X(avformat_network_init)                                                                                           \
    X(avformat_open_input)                                                                                             \
    X(avformat_seek_file)                                                                                              \
    X(avio_alloc_context)                                                                                              \
    X(avio_context_free)                                                                                               \
    X(avio_seek)

#define WC_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    WC_FFMPEG_FUNCTIONS(WC_FFMPEG_POINTER)
#undef WC_FFMPEG_POINTER

    // Loads the libraries (the versions the program was built against) and
    // finds every function. False, with LastError Codec saying what is
    // missing, when that fails; the engine then plays and decodes nothing
    // FFmpeg would have to do. Blocks for the loading, a few milliseconds.
    static bool Load();
    // Whether loading has been done and worked, without trying it.
    static bool Loaded();
    // The table; only after Load returned true.
    static const FfmpegLibrary &Functions();
};

// Calls into the table under FFmpeg's own names, so that the code reads like
// any FFmpeg code: ff::avformat_open_input(...). Written qualified, because
// the global declarations would otherwise win by argument-dependent lookup.
namespace ff {
#define WC_FFMPEG_FORWARD(name)                                                                                        \
    template<typename... Args> inline auto name(Args &&...args)                                                        \
    {                                                                                                                  \
        return FfmpegLibrary::Functions().name(std::forward<Args>(args)...);                                           \
    }
WC_FFMPEG_FUNCTIONS(WC_FFMPEG_FORWARD)
#undef WC_FFMPEG_FORWARD

// An inline function of FFmpeg's headers, which calls avio_seek.
inline int64_t avio_tell(AVIOContext *context) { return avio_seek(context, 0, SEEK_CUR); }
} // namespace ff

} // namespace wc::engine
