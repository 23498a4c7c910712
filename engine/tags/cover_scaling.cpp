#include "engine/tags/cover_scaling.h"

#include "engine/formats/ffmpeg/ffmpeg_library.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <vector>

extern "C" {
#include <jpeglib.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kJpegQuality = 90;

// libswscale, loaded beside the FFmpeg libraries the M4A stages load.
struct ScaleCalls {
    decltype(&::sws_getContext) getContext = nullptr;
    decltype(&::sws_scale) scale = nullptr;
    decltype(&::sws_freeContext) freeContext = nullptr;
};

const ScaleCalls* Scaler() {
    static const ScaleCalls calls = [] {
        ScaleCalls loaded;
        const QByteArray name = "libswscale.so." + QByteArray::number(LIBSWSCALE_VERSION_MAJOR);
        void* library = LoadFfmpeg() ? dlopen(name.constData(), RTLD_NOW) : nullptr;
        if (!library)
            return loaded;
        loaded.getContext = reinterpret_cast<decltype(&::sws_getContext)>(dlsym(library, "sws_getContext"));
        loaded.scale = reinterpret_cast<decltype(&::sws_scale)>(dlsym(library, "sws_scale"));
        loaded.freeContext =
            reinterpret_cast<decltype(&::sws_freeContext)>(dlsym(library, "sws_freeContext"));
        return loaded;
    }();
    return calls.getContext && calls.scale && calls.freeContext ? &calls : nullptr;
}

AVCodecID DecoderOf(const QByteArray& data) {
    const QString type = SniffImageMimeType(data);
    if (type == u"image/jpeg")
        return AV_CODEC_ID_MJPEG;
    if (type == u"image/png")
        return AV_CODEC_ID_PNG;
    if (type == u"image/gif")
        return AV_CODEC_ID_GIF;
    if (type == u"image/bmp")
        return AV_CODEC_ID_BMP;
    if (type == u"image/webp")
        return AV_CODEC_ID_WEBP;
    if (type == u"image/tiff")
        return AV_CODEC_ID_TIFF;
    return AV_CODEC_ID_NONE;
}

// One decoded picture, freed with its decoder.
class DecodedImage {
public:
    explicit DecodedImage(const QByteArray& data) {
        const AVCodecID id = DecoderOf(data);
        if (id == AV_CODEC_ID_NONE || !LoadFfmpeg())
            return;
        const FfmpegCalls& ff = Ffmpeg();
        const AVCodec* codec = ff.avcodec_find_decoder(id);
        m_context = codec ? ff.avcodec_alloc_context3(codec) : nullptr;
        m_frame = ff.av_frame_alloc();
        AVPacket* packet = ff.av_packet_alloc();
        // Decoders read a little past the end of a packet: the bytes are copied into a padded buffer.
        QByteArray padded = data;
        padded.append(QByteArray(AV_INPUT_BUFFER_PADDING_SIZE, '\0'));
        if (m_context && m_frame && packet && ff.avcodec_open2(m_context, codec, nullptr) == 0) {
            packet->data = reinterpret_cast<uint8_t*>(padded.data());
            packet->size = int(data.size());
            if (ff.avcodec_send_packet(m_context, packet) == 0) {
                ff.avcodec_send_packet(m_context, nullptr);
                m_decoded = ff.avcodec_receive_frame(m_context, m_frame) == 0 && m_frame->width > 0 &&
                            m_frame->height > 0;
            }
            packet->data = nullptr;
            packet->size = 0;
        }
        ff.av_packet_free(&packet);
    }
    ~DecodedImage() {
        if (!LoadFfmpeg())
            return;
        Ffmpeg().av_frame_free(&m_frame);
        Ffmpeg().avcodec_free_context(&m_context);
    }
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;

    const AVFrame* frame() const { return m_decoded ? m_frame : nullptr; }

private:
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    bool m_decoded = false;
};

// The frame scaled to width x height as packed RGB; empty when the scaler cannot do it.
std::vector<uint8_t> ScaledRgb(const AVFrame& frame, int width, int height) {
    const ScaleCalls* scaler = Scaler();
    if (!scaler)
        return {};
    // Area averaging: every source pixel counts, as a large reduction needs.
    SwsContext* context = scaler->getContext(frame.width, frame.height, AVPixelFormat(frame.format), width,
                                             height, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
    if (!context)
        return {};
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 3, 0, 0, 0};
    const int rows = scaler->scale(context, frame.data, frame.linesize, 0, frame.height, planes, strides);
    scaler->freeContext(context);
    if (rows != height)
        return {};
    return rgb;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Plain C data only between setjmp and a longjmp: nothing here has a destructor to skip.
QByteArray EncodeJpeg(const uint8_t* rgb, int width, int height) {
    jpeg_compress_struct info{};
    JpegError error{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(info.next_scanline) * size_t(width) * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}

// What a cover's image became under a limit: a JPEG of its own size, or nothing when it fits (or cannot
// be decoded), so the cover stays as it is.
struct ScaledImage {
    QByteArray jpeg;
    int width = 0;
    int height = 0;
};

// The images scaled last, by the cover's bytes and the limit: the tracks of an album share one cover, and
// each of them would otherwise decode, scale and encode it again. Written and read by the encoder threads
// of a batch, under its lock; a handful of entries, so it never holds much.
class ScaledImages {
public:
    bool find(const QByteArray& key, ScaledImage& image) {
        std::lock_guard lock(m_mutex);
        for (const auto& [entryKey, entry] : m_entries) {
            if (entryKey == key) {
                image = entry;
                return true;
            }
        }
        return false;
    }
    void keep(const QByteArray& key, const ScaledImage& image) {
        std::lock_guard lock(m_mutex);
        if (m_entries.size() >= kEntries)
            m_entries.erase(m_entries.begin());
        m_entries.emplace_back(key, image);
    }

private:
    static constexpr size_t kEntries = 8;
    std::mutex m_mutex;
    std::vector<std::pair<QByteArray, ScaledImage>> m_entries;
};

ScaledImages& ScaledImageCache() {
    static ScaledImages images;
    return images;
}

ScaledImage ScaledToFit(const QByteArray& data, int maxSide) {
    const DecodedImage image(data);
    const AVFrame* frame = image.frame();
    if (!frame || (frame->width <= maxSide && frame->height <= maxSide))
        return {};
    const double scale = double(maxSide) / double(std::max(frame->width, frame->height));
    const int width = std::clamp(int(std::lround(frame->width * scale)), 1, maxSide);
    const int height = std::clamp(int(std::lround(frame->height * scale)), 1, maxSide);
    const std::vector<uint8_t> rgb = ScaledRgb(*frame, width, height);
    if (rgb.empty())
        return {};
    return {EncodeJpeg(rgb.data(), width, height), width, height};
}

} // namespace

std::optional<CoverSize> DecodedCoverSize(const QByteArray& data) {
    const DecodedImage image(data);
    if (const AVFrame* frame = image.frame())
        return CoverSize{frame->width, frame->height};
    return std::nullopt;
}

CoverPicture FittedCover(CoverPicture cover, int maxSide) {
    if (maxSide <= 0 || cover.data.isEmpty())
        return cover;
    const QByteArray key =
        QCryptographicHash::hash(cover.data, QCryptographicHash::Sha256) + QByteArray::number(maxSide);
    ScaledImage image;
    if (!ScaledImageCache().find(key, image)) {
        image = ScaledToFit(cover.data, maxSide);
        ScaledImageCache().keep(key, image);
    }
    if (image.jpeg.isEmpty())
        return cover;
    cover.data = image.jpeg;
    cover.mimeType = QStringLiteral("image/jpeg");
    cover.width = image.width;
    cover.height = image.height;
    cover.colorDepth = 24;
    cover.colorCount = 0;
    return cover;
}
