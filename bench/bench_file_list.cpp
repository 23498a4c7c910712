// The file list with 10,000 rows that were already read: filling it, sorting it by every column,
// scrolling through it, and the memory it takes over the empty list. Targets: fill within 1 s, each
// sort within 200 ms, scrolling without visible delay (a page under 16 ms), under 100 MiB.
#include "bench/bench_support.h"
#include "filelist/view/file_list_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <cstdio>

namespace {
// Everything in a row follows from i alone, so each run fills and sorts the same data. The fields
// repeat with different periods, which gives some columns long runs of equal values (nine genres,
// two channel counts) and others a different value in each row. The cells are positional and
// repeat the entry's values as text.
MediaRow RowNumber(int i) {
    static const char* const artists[] = {"Arvo Pärt", "Björk", "Nina Simone", "Miles Davis",
                                          "Ólafur Arnalds"};
    MediaRow row;
    MediaEntry& e = row.entry;
    e.format = uint8_t(1 + i % 4);
    e.tagTypes = 0x02;
    e.trackNumber = uint8_t(1 + i % 20);
    e.trackTotal = 20;
    e.sampleRate = (i % 3) ? 44100 : 48000;
    e.channels = 1 + i % 2;
    e.bitrate = 128 + (i % 7) * 32;
    // Spreads the sizes over 2.00 to 11.99 out of row order: i = 1 gives 919, so 11.19, and i = 2
    // gives 838, so 10.38.
    e.sizeMB = 2.0 + (i * 7919 % 1000) / 100.0;
    e.duration = 120 + i * 31 % 400;
    e.artist = QString::fromUtf8(artists[i % 5]);
    e.album = QStringLiteral("Album %1").arg(i / 12);
    // The multiplier scatters the titles, so rows do not arrive sorted: i = 1 gives 4659, i = 2
    // gives 9318. The product fits a 32-bit int up to i = 20505, which bounds kRows.
    e.title = QStringLiteral("Title of track %1 number %2").arg(i * 104729 % 10007).arg(i);
    e.track = QStringLiteral("%1/20").arg(e.trackNumber);
    e.genre = QStringLiteral("Genre %1").arg(i % 9);
    e.year = QString::number(1960 + i % 60);
    e.comment = QStringLiteral("comment %1").arg(i % 13);
    // 7 shares no factor with 10000, so 10,000 rows get 10,000 different names. Zero padding makes
    // text order match number order.
    row.cells = {QStringLiteral("song %1.mp3").arg(i * 7 % 10000, 5, 10, QLatin1Char('0')),
                 QStringLiteral("/home/user/Music/Collection/Folder %1/").arg(i / 100),
                 QStringLiteral("MP3"),
                 QStringLiteral("ID3v2"),
                 e.artist,
                 e.albumArtist,
                 e.album,
                 e.track,
                 e.title,
                 e.genre,
                 e.year,
                 e.comment,
                 QString::asprintf("%.2f", e.sizeMB),
                 QStringLiteral("2024/05/%1 10:11:12").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                 QStringLiteral("00:0%1:00").arg(i % 10),
                 QStringLiteral("%1 Hz").arg(e.sampleRate),
                 e.channels == 1 ? QStringLiteral("1 (Mono)") : QStringLiteral("2 (Stereo)"),
                 QStringLiteral("%1 kbps").arg(e.bitrate)};
    return row;
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    constexpr int kRows = 10000;
    std::vector<MediaRow> rows;
    rows.reserve(kRows);
    // Built before the timer starts, so making the strings is not counted as fill time.
    for (int i = 0; i < kRows; ++i)
        rows.push_back(RowNumber(i));

    FileListView list;
    list.restoreLayout(std::nullopt, std::nullopt);
    list.resize(1200, 700);
    list.show();
    QApplication::processEvents();
    const double emptyMiB = ResidentMiB();

    QElapsedTimer timer;
    timer.start();
    for (const MediaRow& row : rows)
        list.appendRow(row);
    list.RefreshTotals();
    // Handles the events queued by the fill while the timer still runs, so deferred work counts
    // too.
    QApplication::processEvents();
    const double fillMs = timer.nsecsElapsed() / 1e6;
    rows.clear();
    rows.shrink_to_fit();
    const double filledMiB = ResidentMiB();

    double slowestSortMs = 0;
    int slowestColumn = 0;
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        timer.restart();
        // Emits the header's own signal, so the sort runs through whatever is connected to a
        // click. Each sort starts from the order the previous column left.
        list.header()->sectionClicked(column);
        QApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (ms > slowestSortMs) {
            slowestSortMs = ms;
            slowestColumn = column;
        }
    }

    // A page down at a time through the whole list, each painted.
    QScrollBar* bar = list.verticalScrollBar();
    int pages = 0;
    double slowestPageMs = 0;
    timer.restart();
    // A list that fits the window has maximum 0 and still counts one page.
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep(), ++pages) {
        QElapsedTimer page;
        page.start();
        bar->setValue(value);
        // repaint() paints at once, where update() would only queue the work outside the page's
        // timing.
        list.viewport()->repaint();
        slowestPageMs = std::max(slowestPageMs, page.nsecsElapsed() / 1e6);
    }
    const double scrollMs = timer.nsecsElapsed() / 1e6;

    std::printf("file list, %d rows already read (targets in brackets)\n", kRows);
    std::printf("  fill:                 %8.1f ms  [< 1000 ms]  %.2f of the target\n", fillMs, fillMs / 1000);
    std::printf("  slowest sort:         %8.1f ms  [< 200 ms]   column %d, %.2f of the target\n",
                slowestSortMs, slowestColumn, slowestSortMs / 200);
    std::printf("  scrolling:            %8.1f ms for %d pages, slowest page %.1f ms  [< 16 ms]\n", scrollMs,
                pages, slowestPageMs);
    std::printf("  memory over empty:    %8.1f MiB [< 100 MiB]  %.2f of the target\n", filledMiB - emptyMiB,
                (filledMiB - emptyMiB) / 100);
    // The targets are only printed; a missed one does not change the exit status.
    return 0;
}
