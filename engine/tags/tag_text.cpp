/*
 * Turns Qt texts into TagLib ones for the tag writers and words their failure line; single texts,
 * lists and ID3v2 frames all pass through the one UTF-8 conversion in ToTagString.
 */
#include "engine/tags/tag_text.h"

#include "engine/pipeline/output_file.h"
#include "engine/product_info.h"

#include <QDir>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevector.h>
#include <taglib/textidentificationframe.h>

QString EncoderText() {
    return ProductInfo::Name.toString() + QStringLiteral("\r\n") + ProductInfo::WebAddress.toString();
}

TagLib::String ToTagString(const QString& text) {
    // Through UTF-8 with an explicit length, so no character (an embedded NUL included) is lost.
    const QByteArray utf8 = text.toUtf8();
    // The length counts bytes, not characters: "é" is one QChar but two bytes, so text.size() here
    // would cut the end off.
    return TagLib::String(TagLib::ByteVector(utf8.constData(), static_cast<unsigned int>(utf8.size())),
                          TagLib::String::UTF8);
}

TagLib::StringList ToTagStrings(const QStringList& values) {
    TagLib::StringList strings;
    for (const QString& value : values)
        strings.append(ToTagString(value));
    return strings;
}

void SetId3v2Text(TagLib::ID3v2::Tag& tag, const char* id, const QStringList& values) {
    // Comes before the empty check, so that no values still clear the frames the tag held.
    tag.removeFrames(id);
    if (values.isEmpty())
        return;
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF16);
    frame->setText(ToTagStrings(values));
    tag.addFrame(frame); // the tag owns the frame from here
}

QByteArray TagFilePath(const TaskRun& run) {
    return CreatedOutputPath(run);
}

void PostTagWriteFailure(const TaskRun& run) {
    run.postError(QStringLiteral("Fail to write tag!") + QDir::toNativeSeparators(run.task.destinationPath));
}
