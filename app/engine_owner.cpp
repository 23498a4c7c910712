/*
 * Starts the engine, showing what it reports before saying whether to go on, and tests for a South
 * Korean locale.
 */
#include "app/engine_owner.h"

#include "batch/engine_startup.h"
#include "controls/text/message_box.h"

#include <QLocale>

bool CheckEngineStartup(EngineOwner& engine, QWidget* parent) {
    const EngineStartReport report = StartEngine(engine.formats);
    for (const StartupMessage& message : report.messages)
        ShowMessageBox(parent, {.icon = QMessageBox::Critical, .title = message.title, .text = message.text});
    return report.canGoOn;
}

// Both parts must match: ko_KR passes, ko_KP does not.
bool IsKoreanLocale(const QLocale& locale) {
    return locale.language() == QLocale::Korean && locale.territory() == QLocale::SouthKorea;
}
