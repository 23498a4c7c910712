/*
 * Picks the wording for a batch's end by testing the outcomes in order, the first match winning:
 * completed with failures, completed, stopped on a file, cancelled.
 */
#include "platform/desktop_notifications/batch_notification.h"

#include <QFileInfo>

namespace {

// Only 1 is singular, so a count of 0 reads "0 files".
QString Files(int count) {
    return count == 1 ? QStringLiteral("file") : QStringLiteral("files");
}

} // namespace

BatchNotification DescribeBatchEnd(bool completed, int converted, int total, const QString& failedFile,
                                   int failures) {
    // Must precede the plain completed case, which would hide the failures. The noun follows the
    // total: 1, 5 and 4 give "1 of 5 files converted, 4 failed."
    if (completed && failures > 0)
        return {QStringLiteral("Conversion finished"), QStringLiteral("%1 of %2 %3 converted, %4 failed.")
                                                           .arg(converted)
                                                           .arg(total)
                                                           .arg(Files(total))
                                                           .arg(failures)};
    if (completed)
        return {QStringLiteral("Conversion finished"),
                QStringLiteral("%1 %2 converted.").arg(converted).arg(Files(converted))};
    // The name goes in through the last arg call, so a "%1" inside it stays literal.
    if (!failedFile.isEmpty())
        // The whole path rarely fits in a notification bubble, and the name is what the user recognises.
        return {QStringLiteral("Conversion failed"),
                QStringLiteral("Could not convert %1.").arg(QFileInfo(failedFile).fileName())};
    return {QStringLiteral("Conversion cancelled"),
            QStringLiteral("%1 of %2 %3 converted.").arg(converted).arg(total).arg(Files(total))};
}
