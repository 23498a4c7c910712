// The other audio's tests' shared fixture: one small file of each kind made by an independent tool
// (ffmpeg, wavpack, mpcenc, sox) from one WAV tone, a DSF file of the fixture's own 1-bit modulator
// (no Debian tool writes DSD), and the file list's reading and a conversion of one file.
#pragma once

#include "batch/conversion_request.h"
#include "engine/formats/format_table.h"
#include "engine/formats/reading_contexts.h"
#include "filelist/file_entries.h"
#include "filelist/media_row.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <sndfile.h>

namespace othertest {

using namespace fixture;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int64_t kFrames = 44100;

// One kind of file: how a tool makes it from the tone (with its tags and cover) and what the list
// should then show.
struct Kind {
    const char* file;    // the fixture's name, whose extension is the kind's
    const char* type;    // the Type cell
    const char* tagKind; // the Tag cell, trimmed; empty for no tag
    bool lossless;       // converts to FLAC sample for sample
    bool exactLength;    // the container names the length to the sample
    bool cover;          // the front cover is carried
    int rate;            // the rate the list shows
    const char* tool;    // the program that makes it
    QStringList (*arguments)(const QString& tone, const QString& cover, const QString& out);
};

inline QStringList FfmpegArguments(const QString& tone, const QStringList& codec, const QString& out) {
    return QStringList{QStringLiteral("-v"),        QStringLiteral("error"),
                       QStringLiteral("-i"),        tone,
                       QStringLiteral("-metadata"), QStringLiteral("artist=Kind Artist"),
                       QStringLiteral("-metadata"), QStringLiteral("title=Kind Title")} +
           codec + QStringList{out};
}

// With the cover as an attached picture of the tag ffmpeg writes.
inline QStringList FfmpegCoverArguments(const QString& tone, const QString& cover, const QStringList& codec,
                                        const QString& out) {
    return QStringList{QStringLiteral("-v"),
                       QStringLiteral("error"),
                       QStringLiteral("-i"),
                       tone,
                       QStringLiteral("-i"),
                       cover,
                       QStringLiteral("-map"),
                       QStringLiteral("0"),
                       QStringLiteral("-map"),
                       QStringLiteral("1"),
                       QStringLiteral("-c:v"),
                       QStringLiteral("copy"),
                       QStringLiteral("-disposition:v"),
                       QStringLiteral("attached_pic"),
                       QStringLiteral("-metadata"),
                       QStringLiteral("artist=Kind Artist"),
                       QStringLiteral("-metadata"),
                       QStringLiteral("title=Kind Title")} +
           codec + QStringList{out};
}

inline const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"wavpack.wv", "WavPack", "APEv2", true, true, true, kRate, "wavpack",
         [](const QString& tone, const QString& cover, const QString& out) {
             return QStringList{QStringLiteral("-q"),
                                QStringLiteral("-w"),
                                QStringLiteral("Artist=Kind Artist"),
                                QStringLiteral("-w"),
                                QStringLiteral("Title=Kind Title"),
                                QStringLiteral("--write-binary-tag"),
                                QStringLiteral("Cover Art (Front)=@") + cover,
                                tone,
                                QStringLiteral("-o"),
                                out};
         }},
        // FFmpeg's TTA muxer holds one stream: no cover.
        {"tta.tta", "TTA", "APEv2", true, true, false, kRate, "ffmpeg",
         [](const QString& tone, const QString&, const QString& out) {
             return FfmpegArguments(tone, {QStringLiteral("-c:a"), QStringLiteral("tta")}, out);
         }},
        {"aiff.aiff", "AIFF", "ID3v2.4", true, true, true, kRate, "ffmpeg",
         [](const QString& tone, const QString& cover, const QString& out) {
             return FfmpegCoverArguments(tone, cover, {QStringLiteral("-write_id3v2"), QStringLiteral("1")},
                                         out);
         }},
        {"musepack.mpc", "Musepack", "APEv2", false, true, false, kRate, "mpcenc",
         [](const QString& tone, const QString&, const QString& out) {
             return QStringList{QStringLiteral("--silent"),
                                QStringLiteral("--artist"),
                                QStringLiteral("Kind Artist"),
                                QStringLiteral("--title"),
                                QStringLiteral("Kind Title"),
                                tone,
                                out};
         }},
        // Matroska keeps its cover as an attached file.
        {"matroska.mka", "MKA (FLAC)", "Matroska", true, false, true, kRate, "ffmpeg",
         [](const QString& tone, const QString& cover, const QString& out) {
             return FfmpegArguments(tone,
                                    {QStringLiteral("-attach"), cover, QStringLiteral("-metadata:s:t"),
                                     QStringLiteral("mimetype=image/jpeg"), QStringLiteral("-metadata:s:t"),
                                     QStringLiteral("filename=cover.jpg"), QStringLiteral("-c:a"),
                                     QStringLiteral("flac")},
                                    out);
         }},
        {"webm.webm", "WebM (Opus)", "Matroska", false, false, false, 48000, "ffmpeg",
         [](const QString& tone, const QString&, const QString& out) {
             return FfmpegArguments(tone, {QStringLiteral("-c:a"), QStringLiteral("libopus")}, out);
         }},
        {"ac3.ac3", "AC-3", "", false, false, false, kRate, "ffmpeg",
         [](const QString& tone, const QString&, const QString& out) {
             return FfmpegArguments(tone, {QStringLiteral("-c:a"), QStringLiteral("ac3")}, out);
         }},
        {"video.mp4", "MP4 (AAC)", "MP4", false, true, true, kRate, "ffmpeg",
         [](const QString& tone, const QString& cover, const QString& out) {
             return FfmpegCoverArguments(tone, cover, {QStringLiteral("-c:a"), QStringLiteral("aac")}, out);
         }},
        {"caf.caf", "CAF (ALAC)", "Metadata", true, false, false, kRate, "ffmpeg",
         [](const QString& tone, const QString&, const QString& out) {
             return FfmpegArguments(tone, {QStringLiteral("-c:a"), QStringLiteral("alac")}, out);
         }},
        {"w64.w64", "W64", "", true, true, false, kRate, "ffmpeg",
         [](const QString& tone, const QString&, const QString& out) {
             return FfmpegArguments(tone, {QStringLiteral("-c:a"), QStringLiteral("pcm_s24le")}, out);
         }},
        {"rf64.rf64", "RF64", "RIFF INFO", true, true, false, kRate, "ffmpeg",
         [](const QString& tone, const QString&, const QString& out) {
             return FfmpegArguments(tone,
                                    {QStringLiteral("-rf64"), QStringLiteral("always"), QStringLiteral("-f"),
                                     QStringLiteral("wav")},
                                    out);
         }},
        // Monkey's Audio's own encoder is in no Debian archive: where it is installed, APE is tested
        // too; elsewhere the rows say that it was left out. No tool on Linux writes TAK.
        {"monkey.ape", "APE", "", true, true, false, kRate, "mac",
         [](const QString& tone, const QString&, const QString& out) {
             return QStringList{tone, out, QStringLiteral("-c2000")};
         }},
        {"au.au", "AU", "", true, true, false, kRate, "sox",
         [](const QString& tone, const QString&, const QString& out) {
             return QStringList{tone, out};
         }},
    };
    return kinds;
}

// A DSF file of a 1 kHz sine at half the modulator's range (0 dB DSD), 2.8224 MHz, stereo, from a
// second-order sigma-delta modulator: the bits a DSD recorder writes, LSB first, 4096-byte blocks.
// `id3v2`, when given, is put after the audio, where the header points at it.
bool WriteDsf(const QString& path, double seconds, const QByteArray& id3v2 = {});
// An ID3v2.4 tag of the artist and a front cover, as TagLib renders it.
QByteArray Id3v2Tag(const QString& artist, const QByteArray& jpeg);
// The same bits in a DSDIFF (.dff) file: MSB first, the channels' bytes interleaved.
bool WriteDff(const QString& path, double seconds);

class OtherFixture : public QObject {
protected:
    QTemporaryDir m_dir;
    QString m_tone;
    QString m_cover;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    static bool HasTool(const char* name) {
        return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
    }

    // The tone every kind is made of, and a small real JPEG cover.
    void makeTone() {
        m_tone = path(QStringLiteral("tone.wav"));
        QVERIFY(
            WriteToneWav(m_tone, kRate, kChannels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kFrames, 1000.0, 0.5));
        m_cover = path(QStringLiteral("cover.jpg"));
        QVERIFY(RunTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=24x16"),
                         QStringLiteral("-frames:v"), QStringLiteral("1"), m_cover}));
    }

    // The kind's file, made once; empty (with a message) when its tool is not installed.
    QString make(const Kind& kind) {
        const QString out = path(QLatin1String(kind.file));
        if (QFileInfo::exists(out))
            return out;
        if (!HasTool(kind.tool)) {
            qWarning("%s is not installed: %s is not tested", kind.tool, kind.file);
            return {};
        }
        if (!RunTool(QLatin1String(kind.tool), kind.arguments(m_tone, m_cover, out)))
            return {};
        return out;
    }

    static MediaRow Read(const QString& file, int stream = 0) {
        MediaRow row;
        row.entry.audioStream = stream;
        ReadingContexts contexts;
        ReadFileIntoRow(row.entry, row, QFileInfo(file), contexts);
        return row;
    }

    // The row as the batch makes its task, converting into `destination`'s folder.
    static CConversionTask TaskOf(const MediaRow& row, const QString& folder, const OutputSettings& output) {
        ConverterSettings settings;
        settings.output = output;
        settings.OutputFolder = folder + u'/';
        const ConversionRequest request = BuildConversionRequest(
            {{row.cells[ColumnName], row.cells[ColumnPath], &row.entry}}, settings, false);
        return request.tasks.empty() ? CConversionTask{} : request.tasks.front();
    }

    static OutputSettings Settings(int32_t format) {
        OutputSettings settings;
        settings.outputFormat = format;
        return settings;
    }
};

} // namespace othertest
