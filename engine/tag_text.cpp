/*
 * Builds the encoder text, converts Qt texts for TagLib, and gives the tag writers their file path
 * and failure line.
 */
#include "engine/tag_text.h"

#include "engine/output_file.h"
#include "engine/product_info.h"

#include <QDir>
#include <taglib/tbytevector.h>

QString EncoderText() {
    return ProductInfo::Name.toString() + QStringLiteral("\r\n") + ProductInfo::WebAddress.toString();
}

TagLib::String ToTagString(const QString& text) {
    // Through UTF-8 with an explicit length, so no character (an embedded NUL included) is lost.
    const QByteArray utf8 = text.toUtf8();
    return TagLib::String(TagLib::ByteVector(utf8.constData(), static_cast<unsigned int>(utf8.size())),
                          TagLib::String::UTF8);
}

// The path depends on the descriptor kept in the run, so call this before createdOutput is closed.
QByteArray TagFilePath(const TaskRun& run) {
    return CreatedOutputPath(run);
}

void PostTagWriteFailure(const TaskRun& run) {
    run.postError(QStringLiteral("Fail to write tag!") + QDir::toNativeSeparators(run.task.destinationPath));
}
