/*
 * Fills the caller's comment object in memory; nothing reaches the file until the caller saves it.
 */
#include "engine/formats/ogg/xiph_comment_tags.h"

#include "engine/tag_fields.h"

void FillXiphComment(TagLib::Ogg::XiphComment& comment, const CConversionTask& task,
                     const CarriedTags& carried, bool withCover) {
    const auto replace = [&comment](const char* name, const QString& text) {
        comment.addField(name, ToTagString(text), true);
    };
    // Only the first key of each field's list is written, while ReadVorbisCommentFields looks
    // through the list.
    for (int field = 0; field < kTagFieldCount; ++field)
        replace(TextTagKeysOf(TagField(field)).vorbis[0], TaskTagText(task, TagField(field)));
    replace(kEncodedByKey, EncoderText());
    AddCarriedToXiph(comment, carried, task, withCover);
}
