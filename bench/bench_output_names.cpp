// Deciding the outputs of a large library: building a batch of 10,000 rows whose names come from a tag
// pattern or keep the folder tree, against the target of 2 s for the whole list.
//
//   bench_output_names [rows]     prints the time per layout and whether the target is met
#include "batch/conversion_request.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr double kTargetSeconds = 2.0;

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    // Tags as a library holds them: a few hundred albums, long and non-Latin texts among them.
    std::vector<MediaEntry> entries(size_t(std::max(count, 1)));
    std::vector<ConversionRow> rows;
    for (int i = 0; i < count; ++i) {
        MediaEntry& entry = entries[size_t(i)];
        entry.format = 1;
        entry.sampleRate = 44100;
        entry.channels = 2;
        entry.totalSamples = 44100 * 2 * 240;
        entry.artist = QStringLiteral("Artist %1 – Ünïcödé 東京").arg(i / 120);
        entry.album = QStringLiteral("Album %1: The \"Remastered\" Edition").arg(i / 12);
        entry.track = QStringLiteral("%1/12").arg(i % 12 + 1);
        entry.title = QStringLiteral("Title %1 / a rather long song name that goes on for a while").arg(i);
        entry.addedFrom = QStringLiteral("/music/");
        rows.push_back({QStringLiteral("%1.wav").arg(i, 5, 10, QLatin1Char('0')),
                        QStringLiteral("/music/Artist %1/Album %2/").arg(i / 120).arg(i / 12), &entry});
    }
    std::printf("%d rows; target: each layout under %.1f s\n", count, kTargetSeconds);
    bool met = true;
    for (const int layout : {int(ConverterSettings::Flat), int(ConverterSettings::KeepFolderTree),
                             int(ConverterSettings::NameFromTags)}) {
        ConverterSettings settings = DefaultSettings();
        settings.OutputFolder = dir.path() + u'/';
        settings.outputLayout = layout;
        QElapsedTimer timer;
        timer.start();
        const ConversionRequest request = BuildConversionRequest(rows, settings);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const bool ok = request.tasks.size() == size_t(count) && seconds < kTargetSeconds;
        met &= ok;
        static const char* const names[] = {"flat", "keep the folder tree", "name from tags"};
        std::printf("%-22s %8.3f s  %s\n", names[layout], seconds, ok ? "met" : "MISSED");
    }
    return met ? 0 : 3;
}
