/*
 * Gives VorbisCommentText a lookup by field name, with which FillEmptyTexts fills the record's
 * tags.
 */
#include "engine/tags/xiph_comment_reader.h"

#include "engine/tags/tag_fields.h"

namespace {

QString CommentField(const TagLib::Ogg::XiphComment& comment, const char* name) {
    const TagLib::Ogg::FieldListMap& fields = comment.fieldListMap();
    const auto found = fields.find(TagLib::String(name));
    // An absent field reads as empty text.
    if (found == fields.end())
        return {};
    return TagTextToWide(found->second.toString(" "));
}

} // namespace

void ReadXiphComment(MediaProperties& read, const TagLib::Ogg::XiphComment* comment) {
    if (!comment || comment->isEmpty())
        return;
    const auto field = [comment](const char* name) { return CommentField(*comment, name); };
    FillEmptyTexts(read.tags, [&](TagField tagField) { return VorbisCommentText(tagField, field); });
    // Set even when earlier tags had already filled every text; the OR keeps the kinds recorded
    // before.
    read.tagTypes |= TagKind::VorbisComment;
}
