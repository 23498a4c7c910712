// The cue sheet tests' shared fixture: albums as one image and a sheet, made at test time, loaded as
// a folder load does and converted as a batch does.
#pragma once

#include "batch/conversion_request.h"
#include "batch/task_log_lines.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/windows1252.h"
#include "filelist/file_entries.h"
#include "filelist/file_loading.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sndfile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/xiphcomment.h>

namespace cuetest {

using namespace fixture;

// One second of a tone per track, each of its own pitch, so that a boundary in the wrong place shows
// in the samples.
constexpr int kRate = 44100;
constexpr int kTrackFrames = kRate;
constexpr int kTracks = 4;

// Track 2 has a pregap (INDEX 00) in the last quarter second of track 1's tone: it belongs to track 1.
// The titles are in three scripts; track 3 names its songwriter.
inline QByteArray AlbumSheet(const QString& imageName) {
    return QStringLiteral("REM GENRE \"Ambient\"\r\n"
                          "REM DATE 2024\r\n"
                          "REM DISCNUMBER 1\r\n"
                          "REM TOTALDISCS 2\r\n"
                          "PERFORMER \"Ансамбль\"\r\n"
                          "TITLE \"Альбом 夜\"\r\n"
                          "FILE \"%1\" WAVE\r\n"
                          "  TRACK 01 AUDIO\r\n"
                          "    TITLE \"Тишина\"\r\n"
                          "    PERFORMER \"Солист\"\r\n"
                          "    INDEX 01 00:00:00\r\n"
                          "  TRACK 02 AUDIO\r\n"
                          "    TITLE \"静かな夜\"\r\n"
                          "    INDEX 00 00:00:56\r\n"
                          "    INDEX 01 00:01:00\r\n"
                          "  TRACK 03 AUDIO\r\n"
                          "    TITLE \"Ωμέγα / Ψ\"\r\n"
                          "    SONGWRITER \"Сочинитель\"\r\n"
                          "    INDEX 01 00:02:00\r\n"
                          "  TRACK 04 AUDIO\r\n"
                          "    TITLE \"Café\"\r\n"
                          "    INDEX 01 00:03:00") // no line break at the end, as many sheets
        .arg(imageName)
        .toUtf8();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The smallest PNG: one transparent pixel.
inline QByteArray TinyPng() {
    return QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
        "1f15c4890000000d49444154789c6360000002000001e221bc330000000049454e44ae426082");
}

inline std::vector<int32_t> JoinedSamples(const QStringList& paths) {
    std::vector<int32_t> joined;
    for (const QString& path : paths) {
        WavContent content;
        if (!ReadWav(path, content))
            return {};
        joined.insert(joined.end(), content.samples.begin(), content.samples.end());
    }
    return joined;
}

// The set-up every case of these tests shares.
class CueTracksFixture : public QObject {
protected:
    QTemporaryDir m_dir;
    std::unique_ptr<Mpg123Library> m_mpg123;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A folder holding the image (a WAV of four tones, or that WAV made into `extension` by sox, with
    // a comment, a composer and a cover when it is a FLAC), its sheet and a WAV of its own.
    QString albumFolder(const QString& name, const QString& extension) {
        const QString folder = path(name);
        if (QFileInfo::exists(folder))
            return folder;
        if (!QDir().mkpath(folder))
            return {};
        QStringList tones;
        for (int track = 0; track < kTracks; ++track) {
            const QString tone = folder + QStringLiteral("/tone%1.raw.wav").arg(track);
            if (!RunTool(QStringLiteral("sox"),
                         {QStringLiteral("-D"), QStringLiteral("-r"), QString::number(kRate),
                          QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-n"),
                          QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                          QStringLiteral("%1s").arg(kTrackFrames), QStringLiteral("sine"),
                          QString::number(300 + 200 * track), QStringLiteral("gain"), QStringLiteral("-3")}))
                return {};
            tones << tone;
        }
        const QString image = folder + QStringLiteral("/album.") + extension;
        if (!RunTool(QStringLiteral("sox"), QStringList{QStringLiteral("-D")} + tones + QStringList{image}))
            return {};
        for (const QString& tone : tones)
            QFile::remove(tone);
        if (extension == QLatin1String("flac")) {
            const QString cover = folder + QStringLiteral("/cover.png.bin");
            if (!WriteFile(cover, TinyPng()) ||
                !RunTool(QStringLiteral("metaflac"),
                         {QStringLiteral("--remove-tag=COMMENT"),
                          QStringLiteral("--set-tag=COMMENT=from the image"),
                          QStringLiteral("--set-tag=COMPOSER=Композитор"),
                          QStringLiteral("--import-picture-from=3|image/png|||") + cover, image}))
                return {};
            QFile::remove(cover);
        }
        if (!WriteFile(folder + QStringLiteral("/album.cue"),
                       AlbumSheet(QStringLiteral("album.") + extension)) ||
            !WriteToneWav(folder + QStringLiteral("/single.wav"), kRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                          4410))
            return {};
        return folder;
    }

    std::vector<MediaRow> load(const QString& folder, int threads = 2) {
        std::vector<MediaRow> rows;
        LoadRequest request;
        request.kind = LoadRequest::Kind::Folder;
        request.paths = {folder};
        request.extensions = FilterExtensions(-1);
        request.threads = threads;
        LoadSink sink;
        sink.progress = [](const QString&) {};
        sink.keepGoing = [] { return true; };
        sink.addRow = [&](MediaRow&& row) { rows.push_back(std::move(row)); };
        ReadingContexts contexts;
        RunLoad(request, contexts, sink);
        return rows;
    }

    // Converts every readable row into `out` with the settings' output; the outputs in row order.
    QStringList convert(const std::vector<MediaRow>& rows, const OutputSettings& output, const QString& out) {
        std::vector<ConversionRow> conversionRows;
        for (const MediaRow& row : rows)
            conversionRows.push_back({row.cells[ColumnName], row.cells[ColumnPath], &row.entry});
        ConverterSettings settings;
        settings.output = output;
        settings.OutputFolder = out + u'/';
        const ConversionRequest request = BuildConversionRequest(conversionRows, settings);
        QStringList outputs;
        for (const CConversionTask& task : request.tasks) {
            const TaskResult result = RunTask(task, output);
            if (!result.running)
                return {};
            outputs << task.destinationPath;
        }
        return outputs;
    }

    void setUpCase() {
        QVERIFY(m_dir.isValid());
        m_mpg123 = std::make_unique<Mpg123Library>();
    }
};

} // namespace cuetest
