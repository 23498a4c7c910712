#include "app/engine_owner.h"

#include "batch/engine_startup.h"

#include <QLocale>
#include <QMessageBox>

bool CheckEngineStartup(EngineOwner& engine, QWidget* parent) {
    const EngineStartReport report = StartEngine(engine.mpg123, &engine.wma);
    for (const StartupMessage& message : report.messages) {
        if (message.kind == StartupMessage::Kind::Mpg123Trouble) {
            QMessageBox box(QMessageBox::Critical, message.title, message.text, QMessageBox::Ok, parent);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        } else {
            QMessageBox::critical(parent, message.title, message.text);
        }
    }
    return report.canGoOn;
}

bool IsKoreanLocale(const QLocale& locale) {
    return locale.language() == QLocale::Korean && locale.territory() == QLocale::SouthKorea;
}
