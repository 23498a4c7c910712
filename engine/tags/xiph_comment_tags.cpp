/*
 * Fills the comment in a fixed order: the task's texts and the encoder text replace their fields,
 * the source's carried tags follow, and the album artist comes last.
 */
#include "engine/tags/xiph_comment_tags.h"

#include "engine/tags/tag_fields.h"

void FillXiphComment(TagLib::Ogg::XiphComment& comment, const CConversionTask& task,
                     const CarriedTags& carried, bool withCover, AlbumArtistFields albumArtistFields) {
    const auto replace = [&comment](const char* name, const QString& text) {
        comment.addField(name, ToTagString(text), true);
    };
    for (int field = 0; field < kTagFieldCount; ++field) {
        // Written below, as it can have several values.
        if (field == TagAlbumArtist)
            continue;
        const QString& text = TaskTagText(task, TagField(field));
        // The number alone: the total goes into TRACKTOTAL.
        replace(TextTagKeysOf(TagField(field)).vorbis[0], field == TagTrack ? NumberBeforeSlash(text) : text);
    }
    replace(kEncodedByKey, EncoderText());
    AddCarriedToXiph(comment, carried, task, withCover);

    // The loop below appends, so older values must go first; an empty album artist leaves neither
    // name.
    comment.removeFields("ALBUM ARTIST");
    comment.removeFields("ALBUMARTIST");
    if (task.albumArtist.isEmpty())
        return;
    const QStringList albumArtists = FieldValues(carried.albumArtists, task.albumArtist);
    // Joined stops after the first name, so ALBUMARTIST must stay first.
    for (const char* name : {"ALBUMARTIST", "ALBUM ARTIST"}) {
        for (const QString& value : albumArtists)
            comment.addField(name, ToTagString(value), false);
        if (albumArtistFields == AlbumArtistFields::Joined)
            break;
    }
}
