/*
 * Builds DSD audio files in memory for tests and writes each with a single write call. A
 * sigma-delta modulator turns a sine into one channel's 1-bit stream, LSB first. The DSF path cuts
 * the two streams into alternating fixed-size blocks behind little-endian headers, while the
 * DSDIFF path reverses the bits, interleaves the channels byte by byte and nests big-endian
 * chunks. An ID3v2 tag rendered here can be handed to the DSF writer, which appends it after the
 * audio.
 */
#include "tests/formats/other/other_sources_fixture.h"

#include <QFile>
#include <QtEndian>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <vector>

namespace othertest {

namespace {

constexpr int kDsdRate = 2822400;
constexpr int kBlockBytes = 4096;

// T sets the width of the field on disk, so callers name it: a bare 28 would be an int and take 4
// bytes instead of 8.
template <typename T> void Put(QByteArray& bytes, T value) {
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

template <typename T> void PutBig(QByteArray& bytes, T value) {
    char raw[sizeof(T)];
    qToBigEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

// A DSDIFF chunk: its name, its size (big-endian, 64 bits) and its body, padded to an even size.
QByteArray Chunk(const char* name, const QByteArray& body) {
    QByteArray chunk(name, 4);
    PutBig<quint64>(chunk, quint64(body.size()));
    chunk += body;
    // The size above is already written, so it leaves the pad out: a 19-byte body is recorded as
    // 19 but takes 20 bytes.
    if (body.size() % 2)
        chunk += '\0';
    return chunk;
}

// The bits of a channel in the other order, MSB first, as DSDIFF keeps them.
QByteArray MsbFirst(const QByteArray& lsbFirst) {
    QByteArray out(lsbFirst.size(), '\0');
    for (qsizetype i = 0; i < lsbFirst.size(); ++i) {
        uchar in = uchar(lsbFirst[i]);
        uchar reversed = 0;
        // Bit 0 moves to bit 7 and so on: 0x03 becomes 0xC0.
        for (int bit = 0; bit < 8; ++bit)
            reversed = uchar(reversed | (((in >> bit) & 1u) << (7 - bit)));
        out[i] = char(reversed);
    }
    return out;
}

// One channel's bits of the sine, LSB first, as a second-order modulator makes them.
QByteArray ModulatedSine(int64_t bits, double phase) {
    QByteArray out(bits / 8, '\0');
    double first = 0;
    double second = 0;
    double fed = 1;
    for (int64_t k = 0; k < bits; ++k) {
        const double x = 0.5 * std::sin(2 * M_PI * 1000.0 * double(k) / kDsdRate + phase);
        // Both sums subtract the previous output bit as +1 or -1, and the second takes the first's
        // updated value. With phase 0 the first step gives -1 and -2, so the first bit is 0.
        first += x - fed;
        second += first - fed;
        fed = second >= 0 ? 1.0 : -1.0;
        if (fed > 0)
            out[qsizetype(k / 8)] = char(uchar(out[qsizetype(k / 8)]) | (1u << (k % 8)));
    }
    return out;
}

} // namespace

bool WriteDsf(const QString& path, double seconds, const QByteArray& id3v2) {
    // Rounded down to whole bytes, since the modulator allocates bits / 8 bytes.
    const int64_t bits = int64_t(kDsdRate * seconds) / 8 * 8;
    const std::vector<QByteArray> channels = {ModulatedSine(bits, 0.0), ModulatedSine(bits, 0.5)};
    // Rounded up: one second is 352800 bytes a channel, so 87 blocks, the last holding 544 bytes
    // of audio.
    const int64_t blocks = (bits / 8 + kBlockBytes - 1) / kBlockBytes;
    QByteArray data;
    for (int64_t block = 0; block < blocks; ++block) {
        for (const QByteArray& channel : channels) {
            QByteArray part = channel.mid(qsizetype(block * kBlockBytes), kBlockBytes);
            // Blocks have a fixed size, so a short last one is filled with zeros.
            part.resize(kBlockBytes, '\0');
            data += part;
        }
    }
    QByteArray file("DSD ");
    Put<quint64>(file, 28);
    const quint64 audioEnd = quint64(28 + 52 + 12 + data.size());
    Put<quint64>(file, audioEnd + quint64(id3v2.size()));
    Put<quint64>(file, id3v2.isEmpty() ? 0 : audioEnd); // where the ID3v2 tag is, after the audio
    file += "fmt ";
    Put<quint64>(file, 52);
    Put<quint32>(file, 1); // version
    Put<quint32>(file, 0); // DSD raw
    Put<quint32>(file, 2); // stereo
    Put<quint32>(file, 2);
    Put<quint32>(file, kDsdRate);
    Put<quint32>(file, 1); // bits per sample: LSB first
    // Samples per channel without the block padding, which lets a reader tell where the audio
    // ends.
    Put<quint64>(file, quint64(bits));
    Put<quint32>(file, kBlockBytes);
    Put<quint32>(file, 0);
    file += "data";
    // Unlike a DSDIFF chunk's, this size counts the chunk's own 12-byte header.
    Put<quint64>(file, quint64(12 + data.size()));
    file += data;
    file += id3v2;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

bool WriteDff(const QString& path, double seconds) {
    const int64_t bits = int64_t(kDsdRate * seconds) / 8 * 8;
    const QByteArray left = MsbFirst(ModulatedSine(bits, 0.0));
    const QByteArray right = MsbFirst(ModulatedSine(bits, 0.5));
    QByteArray data;
    data.reserve(left.size() * 2);
    for (qsizetype i = 0; i < left.size(); ++i) {
        data += left[i];
        data += right[i];
    }
    QByteArray version;
    PutBig<quint32>(version, 0x01050000);
    QByteArray rate;
    PutBig<quint32>(rate, kDsdRate);
    QByteArray channels;
    PutBig<quint16>(channels, 2);
    // The channel IDs follow the order in which the bytes are interleaved above: left, then right.
    channels += "SLFTSRGT";
    QByteArray compression("DSD ");
    // Length of the text that follows, which is 14 characters.
    compression += char(14);
    compression += "not compressed";
    const QByteArray sound =
        QByteArray("SND ") + Chunk("FS  ", rate) + Chunk("CHNL", channels) + Chunk("CMPR", compression);
    const QByteArray form =
        QByteArray("DSD ") + Chunk("FVER", version) + Chunk("PROP", sound) + Chunk("DSD ", data);
    QFile out(path);
    const QByteArray file = Chunk("FRM8", form);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

QByteArray Id3v2Tag(const QString& artist, const QByteArray& jpeg) {
    TagLib::ID3v2::Tag tag;
    tag.setArtist(TagLib::String(artist.toStdString(), TagLib::String::UTF8));
    auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setMimeType("image/jpeg");
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setPicture(TagLib::ByteVector(jpeg.constData(), uint(jpeg.size())));
    // The tag takes ownership of the frame and deletes it, so it must not be deleted here.
    tag.addFrame(picture);
    const TagLib::ByteVector rendered = tag.render(4);
    return QByteArray(rendered.data(), int(rendered.size()));
}

} // namespace othertest
