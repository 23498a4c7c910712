// The WMA component tests' shared fixture: the component library loaded from the program folder
// where the build puts it, its instances, and WMA files made and checked by ffmpeg and ffprobe.
#pragma once

#include "platform/wma_component/wma_file_interface.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/tool_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLibrary>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <numbers>
#include <sys/resource.h>
#include <vector>

namespace wmacomponenttest {

using namespace wmafile;

constexpr int kReadFrames = 128; // what the converter asks for per call

const char16_t* Wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

struct ReleaseInstance {
    void operator()(IWmaFile2* instance) const { instance->Release(); }
};
using Instance = std::unique_ptr<IWmaFile2, ReleaseInstance>;

// Everything one ReadSamples loop produced, and how it ended.
struct Decoded {
    Status status = kOk; // kOk when the stream ended with an empty read
    std::vector<int16_t> samples;
    int largestCount = 0;
    bool wholeFrames = true;
};

inline Decoded ReadToEnd(IWmaFile2& wma, int channels) {
    Decoded result;
    std::vector<int16_t> buffer(size_t(kReadFrames * channels));
    for (;;) {
        int32_t count = -1;
        result.status = wma.ReadSamples(kReadFrames, buffer.data(), int32_t(buffer.size()), &count);
        if (result.status != kOk || count == 0)
            return result;
        result.largestCount = std::max(result.largestCount, int(count));
        result.wholeFrames = result.wholeFrames && count % channels == 0;
        result.samples.insert(result.samples.end(), buffer.begin(), buffer.begin() + count);
    }
}

inline std::vector<int32_t> Widen(const std::vector<int16_t>& samples) {
    std::vector<int32_t> wide(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        wide[i] = int32_t(samples[i]) * 65536;
    return wide;
}

// A tone of `hz` at half scale on every channel, interleaved.
inline std::vector<int16_t> Tone(int rate, int channels, double seconds, double hz) {
    const auto frames = size_t(seconds * rate);
    std::vector<int16_t> samples(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f) {
        const auto value =
            int16_t(std::lround(16384.0 * std::sin(2 * std::numbers::pi * hz * double(f) / rate)));
        for (int c = 0; c < channels; ++c)
            samples[f * size_t(channels) + size_t(c)] = value;
    }
    return samples;
}

// Writes samples in one-second chunks, as the encoder stage does.
inline Status WriteInChunks(IWmaFile2& wma, const std::vector<int16_t>& samples, int rate, int channels) {
    const size_t chunk = size_t(rate * channels);
    for (size_t at = 0; at < samples.size(); at += chunk) {
        const Status status =
            wma.WriteSamples(samples.data() + at, int32_t(std::min(chunk, samples.size() - at)));
        if (status != kOk)
            return status;
    }
    return kOk;
}

inline QString ParseDescriptionError(const QString& description, int* kbps, int* rate, int* channels) {
    static const QRegularExpression format(
        QStringLiteral("^ WMA 9\\.2 +(\\d+)kbps; +(\\d+) Hz; +(Mono|Stereo); CBR;$"));
    const QRegularExpressionMatch match = format.match(description);
    if (!match.hasMatch())
        return QStringLiteral("unexpected description \"%1\"").arg(description);
    *kbps = match.captured(1).toInt();
    *rate = match.captured(2).toInt();
    *channels = match.captured(3) == QStringLiteral("Mono") ? 1 : 2;
    return {};
}

// The texts the options list shows for profiles 12 to 55: the rate, channels and bit rate each profile
// must produce.
const char* const kPresetTexts[] = {
    " WMA 9.2    0kbps;  8000 Hz;   Mono; CBR;",
    " WMA 9.2    5kbps;  8000 Hz;   Mono; CBR;",
    " WMA 9.2    6kbps;  8000 Hz;   Mono; CBR;",
    " WMA 9.2    8kbps;  8000 Hz;   Mono; CBR;",
    " WMA 9.2    8kbps; 11025 Hz;   Mono; CBR;",
    " WMA 9.2   10kbps; 11025 Hz;   Mono; CBR;",
    " WMA 9.2   10kbps; 16000 Hz;   Mono; CBR;",
    " WMA 9.2   12kbps; 16000 Hz;   Mono; CBR;",
    " WMA 9.2   12kbps;  8000 Hz; Stereo; CBR;",
    " WMA 9.2   16kbps; 16000 Hz;   Mono; CBR;",
    " WMA 9.2   16kbps; 22050 Hz;   Mono; CBR;",
    " WMA 9.2   16kbps; 16000 Hz; Stereo; CBR;",
    " WMA 9.2   20kbps; 22050 Hz;   Mono; CBR;",
    " WMA 9.2   20kbps; 32000 Hz;   Mono; CBR;",
    " WMA 9.2   20kbps; 44100 Hz;   Mono; CBR;",
    " WMA 9.2   20kbps; 16000 Hz; Stereo; CBR;",
    " WMA 9.2   20kbps; 22050 Hz; Stereo; CBR;",
    " WMA 9.2   22kbps; 22050 Hz; Stereo; CBR;",
    " WMA 9.2   24kbps; 32000 Hz; Stereo; CBR;",
    " WMA 9.2   32kbps; 44100 Hz;   Mono; CBR;",
    " WMA 9.2   32kbps; 22050 Hz; Stereo; CBR;",
    " WMA 9.2   32kbps; 32000 Hz; Stereo; CBR;",
    " WMA 9.2   32kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2   40kbps; 32000 Hz; Stereo; CBR;",
    " WMA 9.2   48kbps; 44100 Hz;   Mono; CBR;",
    " WMA 9.2   48kbps; 32000 Hz; Stereo; CBR;",
    " WMA 9.2   48kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2   63kbps; 48000 Hz; Stereo; Low Delay CBR;",
    " WMA 9.2   64kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2   64kbps; 48000 Hz; Stereo; CBR;",
    " WMA 9.2   80kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2   95kbps; 48000 Hz; Stereo; Low Delay CBR;",
    " WMA 9.2   96kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2   96kbps; 48000 Hz; Stereo; CBR;",
    " WMA 9.2  127kbps; 48000 Hz; Stereo; Low Delay CBR;",
    " WMA 9.2  128kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2  128kbps; 48000 Hz; Stereo; CBR;",
    " WMA 9.2  160kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2  160kbps; 48000 Hz; Stereo; CBR;",
    " WMA 9.2  191kbps; 48000 Hz; Stereo; Low Delay CBR;",
    " WMA 9.2  192kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2  192kbps; 48000 Hz; Stereo; CBR;",
    " WMA 9.2  256kbps; 44100 Hz; Stereo; CBR;",
    " WMA 9.2  320kbps; 44100 Hz; Stereo; CBR;",
};
constexpr int kFirstProfile = 12;

// The loaded library, the profile file, the tools, and the ways to open, decode and write files.
class WmaComponentFixture : public QObject {
protected:
    QTemporaryDir m_dir;
    QLibrary m_library;
    ComponentCreateFunction m_create = nullptr;
    QString m_ffmpeg;
    QString m_ffprobe;
    QString m_profileFile;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    Instance create() {
        void* instance = nullptr;
        if (m_create(kClassId, kInterfaceId, &instance) != kOk)
            return nullptr;
        return Instance(static_cast<IWmaFile2*>(instance));
    }

    // A writing instance with the shipped profiles, as the main window prepares it.
    Instance writer(int profile, int rate, int channels) {
        Instance wma = create();
        if (!wma || wma->SetProfileFile(Wide(m_profileFile)) != kOk ||
            wma->SetProfileIndex(int16_t(profile)) != kOk || wma->SetFormat(rate, channels) != kOk)
            return nullptr;
        return wma;
    }

    bool ffmpegTone(const QString& out, const QString& codec, int rate, int channels, double seconds,
                    double hz, int kbps = 128) {
        // Quiet: refusals of a bit rate are expected answers in the profile checks.
        return RunTool(
            m_ffmpeg,
            {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"),
             QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(hz).arg(rate).arg(seconds),
             QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-c:a"), codec,
             QStringLiteral("-b:a"), QStringLiteral("%1k").arg(kbps), out});
    }

    // ffmpeg's own decode of a file, as interleaved 16-bit samples in the file's format.
    std::vector<int16_t> ffmpegDecode(const QString& in) {
        const QString raw = in + QStringLiteral(".raw");
        QFile::remove(raw);
        if (!RunTool(m_ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), in,
                                QStringLiteral("-f"), QStringLiteral("s16le"), raw}))
            return {};
        QFile file(raw);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        std::vector<int16_t> samples(size_t(bytes.size()) / 2);
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

    // The audio stream's fields as ffprobe reports them ("codec_name", "sample_rate", "duration", ...).
    QHash<QString, QString> probe(const QString& in) {
        const QString report = in + QStringLiteral(".probe");
        QFile::remove(report);
        QHash<QString, QString> fields;
        if (!RunTool(m_ffprobe,
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                      QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                      QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate,duration"),
                      QStringLiteral("-of"), QStringLiteral("default=nw=1"), QStringLiteral("-o"), report,
                      in}))
            return fields;
        QFile file(report);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return fields;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0)
                fields.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        return fields;
    }

    void setUpCase() {
        QVERIFY(m_dir.isValid());
        m_library.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/NCTWMAFile2.dll"));
        QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
        m_create = reinterpret_cast<ComponentCreateFunction>(m_library.resolve(kComponentCreateSymbol));
        const auto classes =
            reinterpret_cast<ComponentClassesFunction>(m_library.resolve(kComponentClassesSymbol));
        QVERIFY(m_create && classes);
        QCOMPARE(QByteArray(classes()), QByteArray(kClassId));
        m_profileFile = QCoreApplication::applicationDirPath() + QStringLiteral("/Sonavert.prx");
        QVERIFY(QFile::exists(m_profileFile));
        m_ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        m_ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        if (m_ffmpeg.isEmpty() || m_ffprobe.isEmpty())
            QSKIP("ffmpeg and ffprobe are needed to make and check WMA files");
    }
};

} // namespace wmacomponenttest
