// MP3 stream properties through mpg123's information handle, and the ID3v2, APE and ID3v1 tags through
// TagLib.
#include "engine/ansi_path.h"
#include "engine/audio_format.h"
#include "engine/mpg123_errors.h"
#include "filelist/media_read.h"
#include "filelist/tag_field_readers.h"

#include <mpg123.h>
#include <taglib/apefooter.h>
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace {

// Whether mpg123 took the length from a header at the start of the stream. Xing (and VBRI) headers of
// variable or average bit rate streams say so in the frame information; LAME's Info header of a
// constant bit rate stream carries the encoder delay, which nothing else supplies.
bool LengthFromHeader(mpg123_handle* handle) {
    mpg123_frameinfo info{};
    if (mpg123_info(handle, &info) == MPG123_OK && info.vbr != MPG123_CBR)
        return true;
    long encoderDelay = -1;
    double unused = 0;
    return mpg123_getstate(handle, MPG123_ENC_DELAY, &encoderDelay, &unused) == MPG123_OK &&
           encoderDelay >= 0;
}

// The number of samples per channel, or a negative error code. A header's length is kept, as players
// show it. Without one, mpg123 extrapolates from the first frame and the file size: wrong for a variable
// bit rate, and thrown off by ID3v2 and APE tags even at a constant one, and the first frame cannot
// tell the two kinds apart. Such a stream is scanned to the end once (frame headers only, no decoding),
// which counts exactly the frames the decoder will give; a failed scan leaves the estimate.
off_t StreamLength(mpg123_handle* handle) {
    if (!LengthFromHeader(handle))
        mpg123_scan(handle);
    return mpg123_length(handle);
}

void ReadStream(MediaRead& read, mpg123_handle* handle) {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    int result = mpg123_open(handle, ToAnsi(read.path).constData());
    // Opening only opens the file; the first look for a frame tells an MP3 stream from anything else.
    if (result == MPG123_OK)
        result = mpg123_getformat(handle, &rate, &channels, &encoding);
    if (result != MPG123_OK) {
        read.row.showMessage(Mpg123TroubleText(handle, result), MediaRowWriter::MessageIcon::Error);
        read.markUnreadable();
        return;
    }
    MediaEntry& entry = read.entry;
    entry.channels = static_cast<uint32_t>(channels);
    entry.sampleRate = static_cast<uint32_t>(rate);
    const off_t length = StreamLength(handle);
    if (length < 0 || channels <= 0 || rate <= 0) {
        read.markUnreadable();
        return;
    }
    entry.totalSamples = int64_t(length) * channels;
    entry.duration = double(entry.totalSamples) / (double(rate) * channels);
}

void ReadTags(MediaRead& read) {
    // Tags only: the stream was measured by mpg123.
    TagLib::MPEG::File file(ToAnsi(read.path).constData(), false);
    if (!file.isValid())
        return;
    // TagLib gives every MPEG file an ID3v2 and an ID3v1 tag object; has…Tag says whether the file
    // holds one. A tag without content is not counted, except APE, whose footer alone counts.
    TagLib::ID3v2::Tag* id3v2 = file.hasID3v2Tag() ? file.ID3v2Tag(false) : nullptr;
    TagLib::APE::Tag* ape = file.hasAPETag() ? file.APETag(false) : nullptr;
    TagLib::ID3v1::Tag* id3v1 = file.hasID3v1Tag() ? file.ID3v1Tag(false) : nullptr;
    if (id3v2 && id3v2->isEmpty())
        id3v2 = nullptr;
    if (id3v1 && id3v1->isEmpty())
        id3v1 = nullptr;

    MediaEntry& entry = read.entry;
    QString kinds;
    if (id3v2) {
        kinds += QStringLiteral("ID3v2.%1  ").arg(id3v2->header()->majorVersion());
        entry.tagTypes |= TagKind::Id3v2;
    }
    if (ape) {
        kinds += QStringLiteral("APEv%1  ").arg(ape->footer()->version() / 1000);
        entry.tagTypes |= TagKind::Ape;
    }
    if (id3v1) {
        kinds += QStringLiteral("ID3v1");
        entry.tagTypes |= TagKind::Id3v1;
    }
    read.row.setCellText(ColumnTag, kinds);

    // Each reader fills only what is still empty: ID3v2 wins over APE, both over ID3v1.
    if (id3v2)
        ReadId3v2Fields(*id3v2, entry, read.row);
    if (ape)
        ReadApeFields(*ape, entry, read.row);
    if (id3v1)
        ReadId3v1Fields(*id3v1, entry, read.row);
}

} // namespace

void ReadMp3Properties(MediaRead& read) {
    mpg123_handle* handle = read.handles.mpg123;
    if (handle) {
        ReadStream(read, handle);
        // Also after a failed open: the handle must not keep this file for the next one.
        mpg123_close(handle);
    } else {
        // mpg123 did not start; saying "no error" here would hide why the file cannot be read.
        read.row.showMessage(Mpg123TroubleText(nullptr, MPG123_BAD_HANDLE),
                             MediaRowWriter::MessageIcon::Error);
        read.markUnreadable();
    }
    // The tags are shown even when mpg123 could not read the stream.
    ReadTags(read);
}
