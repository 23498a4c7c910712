// Fuzzes the reading of cue sheets: the sheet's parser and the rows made of its tracks.
// Every sheet gives at least one row; a track that converts lies inside its image and has a length, and
// every unreadable row says why.
#include "filelist/cue_rows.h"
#include "fuzz/fuzz_support.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <vector>

namespace {

// One second of silence at 8 kHz, mono, 16-bit: the image the seeds' sheets name ("image.wav").
constexpr uint32_t kImageFrames = 8000;

void WriteImage() {
    QByteArray wav("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\0\0\0\0\0\0\0\0\x02\0\x10\0data\0\0\0\0", 44);
    const uint32_t dataBytes = kImageFrames * 2;
    qToLittleEndian<uint32_t>(36 + dataBytes, wav.data() + 4);
    qToLittleEndian<uint32_t>(8000, wav.data() + 24);
    qToLittleEndian<uint32_t>(16000, wav.data() + 28);
    qToLittleEndian<uint32_t>(dataBytes, wav.data() + 40);
    wav.append(QByteArray(int(dataBytes), '\0'));
    QFile file(FuzzFilePath(QStringLiteral("image.wav")));
    if (file.open(QIODevice::WriteOnly))
        file.write(wav);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLibraries();
    WriteImage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = WriteFuzzInput(data, size, QStringLiteral("album.cue"));
    std::vector<MediaRow> rows;
    ReadingContexts none = ReadingContexts::WithoutLeases();
    ReadCueSheetRows(QFileInfo(path), none, [&rows]() -> MediaRow& { return rows.emplace_back(); });
    Require(!rows.empty(), "a sheet gave no row");
    for (const MediaRow& row : rows) {
        const MediaEntry& entry = row.entry;
        Require(!row.cells[ColumnName].isEmpty(), "a row without a name");
        if (entry.unreadable) {
            Require(!entry.unreadableReason.isEmpty(), "an unreadable row without a reason");
            continue;
        }
        Require(entry.cueTrack != nullptr, "a readable row that is no track");
        const CueTrack& track = *entry.cueTrack;
        Require(track.startFrame >= 0 && track.frameCount > 0 &&
                    track.startFrame + track.frameCount <= kImageFrames,
                "a track outside its image");
        Require(entry.totalSamples == track.frameCount * int64_t(entry.channels),
                "a track's length is not its range");
    }
    return 0;
}
