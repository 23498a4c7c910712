/*
 * Decides which of the source's values an output's tags receive and stores them in five kinds of
 * TagLib tag. ReadCarriedTags reads the source and hands it to DecideCarriedTags, which sets it
 * against the task's own texts; the result then goes to the AddCarried function for the tag kind.
 * An empty list, an empty text or a missing cover in that result means that the field stays as the
 * format's writer left it. So the AddCarried functions run last, and they replace a field only
 * when they have something to put there.
 */
#include "engine/tags/carried_tags.h"

#include "engine/tags/cover_scaling.h"
#include "engine/tags/tag_fields.h"
#include "engine/tags/tag_text.h"

#include <taglib/apetag.h>
#include <taglib/asfattribute.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>
#include <taglib/xiphcomment.h>

namespace {

// The old fields go first and each value is then added without replacing: with replacement on,
// every value would push out the one before and only the last would remain.
void SetXiphValues(TagLib::Ogg::XiphComment& comment, const char* name, const QStringList& values) {
    comment.removeFields(name);
    for (const QString& value : values)
        comment.addField(name, ToTagString(value), false);
}

// An APE item holds all its values under one key, so a single item takes the whole list; an empty
// list just leaves the key removed.
void SetApeValues(TagLib::APE::Tag& tag, const char* key, const QStringList& values) {
    tag.removeItem(key);
    if (!values.isEmpty())
        tag.setItem(key, TagLib::APE::Item(key, ToTagStrings(values)));
}

// A whole number above 0, else 0: MP4 stores the disc and the totals as numbers.
int PositiveNumber(const QString& text) {
    bool ok = false;
    // The whole text must be a number: " 2 " gives 2, while "2/3", "-1" and an empty text give 0.
    const int number = text.trimmed().toInt(&ok);
    return ok && number > 0 ? number : 0;
}

} // namespace

QStringList CarriedValues(const QString& taskText, const QStringList& sourceValues) {
    // A single source value needs no carrying, since the task's text already holds it or was
    // changed on purpose.
    if (sourceValues.size() < 2 || taskText.isEmpty())
        return {};
    // How the list's readers and TagLib make one text of several values: Vorbis comments and ID3v2
    // frames with a space, ASF attributes by their first value or with " / ", others with "; ".
    if (taskText == sourceValues.front())
        return sourceValues;
    // One separator has to explain the whole text, and the match is exact. For the values A and B,
    // "A", "A B" and "A; B" return both; "B" or "B; A" counts as an edit and returns none.
    for (const char* separator : {" ", "; ", ";", " / ", "/", ", "}) {
        if (taskText == sourceValues.join(QLatin1String(separator)))
            return sourceValues;
    }
    return {};
}

CarriedTags DecideCarriedTags(const CConversionTask& task, SourceTags source) {
    CarriedTags carried;
    carried.artists = CarriedValues(task.artist, source.artists);
    carried.albumArtists = CarriedValues(task.albumArtist, source.albumArtists);
    carried.genres = CarriedValues(task.genre, source.genres);
    // These are taken from the source without comparison; the task's own values, where it has
    // them, replace them below.
    carried.composers = std::move(source.composers);
    carried.discNumber = std::move(source.discNumber);
    carried.discTotal = std::move(source.discTotal);
    carried.trackTotal = std::move(source.trackTotal);
    // A track of an album image: the image's own numbers describe the whole album, not the track.
    if (!task.trackTotal.isEmpty())
        carried.trackTotal = task.trackTotal;
    if (!task.composer.isEmpty())
        carried.composers = {task.composer};
    // Number and total change together, even when the task's total is empty: otherwise the task's
    // disc 1 could end up beside a total that belongs to the source's numbering.
    if (!task.discNumber.isEmpty()) {
        carried.discNumber = task.discNumber;
        carried.discTotal = task.discTotal;
    }
    carried.cover = std::move(source.cover);
    // A limit of 0 or less keeps the picture at the source's size.
    if (carried.cover && task.maxCoverSize > 0)
        carried.cover = FittedCover(std::move(*carried.cover), task.maxCoverSize);
    return carried;
}

CarriedTags ReadCarriedTags(const CConversionTask& task) {
    return DecideCarriedTags(task, ReadSourceTags(task));
}

QString SingleFieldText(const QStringList& values, const QString& taskText) {
    return values.isEmpty() ? taskText : values.join(QStringLiteral("; "));
}

// An empty task text gives a list with one empty string, not an empty list.
QStringList FieldValues(const QStringList& values, const QString& taskText) {
    return values.isEmpty() ? QStringList{taskText} : values;
}

QString DiscText(const CarriedTags& carried) {
    // A total without a disc number is dropped.
    if (carried.discNumber.isEmpty())
        return {};
    return carried.discTotal.isEmpty() ? carried.discNumber : carried.discNumber + u'/' + carried.discTotal;
}

QString NumberBeforeSlash(const QString& text) {
    // "/12" gives an empty number, which makes AddCarriedToXiph skip the disc.
    return text.section(u'/', 0, 0).trimmed();
}

QString TotalAfterSlash(const QString& text) {
    // Only the first slash splits, so "1/2/3" gives "2/3".
    const qsizetype slash = text.indexOf(u'/');
    return slash < 0 ? QString() : text.mid(slash + 1).trimmed();
}

// "7" with a total of 12 becomes "7/12", while "7/10" keeps its own total. Callers compare the
// result with the task's track: an equal text means there is nothing to rewrite.
QString TrackWithTotal(const QString& taskTrack, const CarriedTags& carried) {
    if (taskTrack.isEmpty() || carried.trackTotal.isEmpty() || taskTrack.contains(u'/'))
        return taskTrack;
    return taskTrack + u'/' + carried.trackTotal;
}

void AddCarriedToXiph(TagLib::Ogg::XiphComment& comment, const CarriedTags& carried,
                      const CConversionTask& task, bool withCover) {
    if (!carried.artists.isEmpty())
        SetXiphValues(comment, TextTagKeysOf(TagArtist).vorbis[0], carried.artists);
    if (!carried.genres.isEmpty())
        SetXiphValues(comment, TextTagKeysOf(TagGenre).vorbis[0], carried.genres);
    if (!carried.composers.isEmpty())
        SetXiphValues(comment, "COMPOSER", carried.composers);
    // Each number and each total in a field of its own, whatever the source kept them in (an ID3v2
    // "2/3", an MP4 pair, fields of their own).
    if (const QString disc = NumberBeforeSlash(carried.discNumber); !disc.isEmpty()) {
        comment.addField("DISCNUMBER", ToTagString(disc), true);
        // A total inside the number's text wins over the separate one: "2/3" with a discTotal of 4
        // writes disc 2 of 3.
        QString total = TotalAfterSlash(carried.discNumber);
        if (total.isEmpty())
            total = carried.discTotal;
        if (!total.isEmpty())
            comment.addField("DISCTOTAL", ToTagString(total), true);
    }
    // Without a track number no total is written. Only the total is set here; the number's own
    // field is not touched.
    if (!task.track.isEmpty()) {
        QString total = TotalAfterSlash(task.track);
        if (total.isEmpty())
            total = carried.trackTotal;
        if (!total.isEmpty())
            comment.addField("TRACKTOTAL", ToTagString(total), true);
    }
    if (withCover && carried.cover) {
        // Adding a picture appends it, so without this the file would keep an earlier cover beside
        // the new one.
        comment.removeAllPictures();
        comment.addPicture(NewFlacPicture(*carried.cover)); // the comment owns the picture from here
    }
}

void AddCarriedToId3v2(TagLib::ID3v2::Tag& tag, const CarriedTags& carried, const CConversionTask& task) {
    if (!carried.artists.isEmpty())
        SetId3v2Text(tag, "TPE1", carried.artists);
    if (!carried.albumArtists.isEmpty())
        SetId3v2Text(tag, "TPE2", carried.albumArtists);
    if (!carried.genres.isEmpty())
        SetId3v2Text(tag, "TCON", carried.genres);
    if (!carried.composers.isEmpty())
        SetId3v2Text(tag, "TCOM", carried.composers);
    if (const QString disc = DiscText(carried); !disc.isEmpty())
        SetId3v2Text(tag, "TPOS", {disc});
    // A difference means that a total was added; otherwise the frame already in the tag stays.
    if (const QString track = TrackWithTotal(task.track, carried); track != task.track)
        SetId3v2Text(tag, "TRCK", {track});
    if (carried.cover) {
        // ID3v2 allows several picture frames and addFrame appends, so the old ones have to go
        // first.
        tag.removeFrames("APIC");
        tag.addFrame(NewId3v2Picture(*carried.cover)); // the tag owns the frame from here
    }
}

void AddCarriedToApe(TagLib::APE::Tag& tag, const CarriedTags& carried, const CConversionTask& task) {
    if (!carried.artists.isEmpty())
        SetApeValues(tag, TextTagKeysOf(TagArtist).ape[0], carried.artists);
    if (!carried.albumArtists.isEmpty())
        SetApeValues(tag, TextTagKeysOf(TagAlbumArtist).ape[0], carried.albumArtists);
    if (!carried.genres.isEmpty())
        SetApeValues(tag, TextTagKeysOf(TagGenre).ape[0], carried.genres);
    if (!carried.composers.isEmpty())
        SetApeValues(tag, "COMPOSER", carried.composers);
    if (const QString disc = DiscText(carried); !disc.isEmpty())
        SetApeValues(tag, "DISC", {disc});
    if (const QString track = TrackWithTotal(task.track, carried); track != task.track)
        SetApeValues(tag, TextTagKeysOf(TagTrack).ape[0], {track});
    // The last argument marks the item as binary, so that the picture's bytes are not handled as
    // text.
    if (carried.cover)
        tag.setItem(kApeFrontCoverKey,
                    TagLib::APE::Item(kApeFrontCoverKey, ApeCoverItemValue(*carried.cover), true));
}

void AddCarriedToAsf(TagLib::ASF::Tag& tag, const CarriedTags& carried) {
    if (!carried.composers.isEmpty()) {
        // addAttribute appends, which gives each composer an attribute of its own but would also
        // keep the earlier ones; setAttribute, used below for disc and cover, replaces them
        // itself.
        tag.removeItem("WM/Composer");
        for (const QString& composer : carried.composers)
            tag.addAttribute("WM/Composer", TagLib::ASF::Attribute(ToTagString(composer)));
    }
    if (const QString disc = DiscText(carried); !disc.isEmpty())
        tag.setAttribute("WM/PartOfSet", TagLib::ASF::Attribute(ToTagString(disc)));
    if (carried.cover)
        tag.setAttribute("WM/Picture", TagLib::ASF::Attribute(AsfPicture(*carried.cover)));
}

void AddCarriedToMp4(TagLib::MP4::Tag& tag, const CarriedTags& carried) {
    // "\251" is the octal escape for the byte 0xA9 that starts these item names. It ends after
    // three digits; a hex escape would take the A of "ART" as one more digit.
    if (!carried.artists.isEmpty())
        tag.setItem("\251ART", TagLib::MP4::Item(ToTagStrings(carried.artists)));
    if (!carried.albumArtists.isEmpty())
        tag.setItem("aART", TagLib::MP4::Item(ToTagStrings(carried.albumArtists)));
    if (!carried.genres.isEmpty()) {
        tag.removeItem("gnre"); // a genre number would stand beside the names
        tag.setItem("\251gen", TagLib::MP4::Item(ToTagStrings(carried.genres)));
    }
    if (!carried.composers.isEmpty())
        tag.setItem("\251wrt", TagLib::MP4::Item(ToTagStrings(carried.composers)));
    // A total that is missing or no number is stored as 0.
    if (const int disc = PositiveNumber(carried.discNumber); disc > 0)
        tag.setItem("disk", TagLib::MP4::Item(disc, PositiveNumber(carried.discTotal)));
    // The track number is the MP4 writer's; the total joins it when the number has none.
    if (const int total = PositiveNumber(carried.trackTotal); total > 0 && tag.contains("trkn")) {
        const TagLib::MP4::Item::IntPair track = tag.item("trkn").toIntPair();
        // The pair (7, 0) with a total of 12 becomes (7, 12); (7, 10) keeps its total, and a pair
        // without a track number is left alone.
        if (track.first > 0 && track.second == 0)
            tag.setItem("trkn", TagLib::MP4::Item(track.first, total));
    }
    if (carried.cover)
        tag.setItem("covr",
                    TagLib::MP4::Item(TagLib::MP4::CoverArtList().append(Mp4CoverArt(*carried.cover))));
}
