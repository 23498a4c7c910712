// What the progress window's tests share: a batch with nothing to convert, the session over a batch,
// and a button found by its caption.
#pragma once

#include "batch/batch_session.h"
#include "batch/view/conversion_progress_window.h"

#include <QPushButton>
#include <memory>

inline std::shared_ptr<ConversionBatch> EmptyBatch() {
    auto batch = std::make_shared<ConversionBatch>();
    batch->startDelay = std::chrono::milliseconds(0);
    return batch;
}

inline std::shared_ptr<BatchSession> Session(std::shared_ptr<ConversionBatch> batch) {
    return std::make_shared<BatchSession>(std::move(batch));
}

inline QPushButton* Button(const CConvProg& window, const QString& text) {
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}
