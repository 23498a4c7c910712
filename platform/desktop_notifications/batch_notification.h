// BatchNotification: the summary and body of the desktop notification that tells how a batch ended.
// Plain text; whoever shows it decides how to escape it.
#pragma once

#include <QString>

struct BatchNotification {
    QString summary;
    QString body;
};

// `completed`: the batch ran to its end, every file converted but `failures` (a batch that went on after
// them). Otherwise the batch stopped early: on `failedFile` (a path) when a conversion failed, or
// cancelled by the user when `failedFile` is empty.
BatchNotification DescribeBatchEnd(bool completed, int converted, int total, const QString& failedFile,
                                   int failures = 0);
