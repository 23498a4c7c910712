/*
 * Gathers the state of the MP3 library and the WMA instances into one report and shows nothing
 * itself. The order of the steps matters: MP3 trouble is noted and passed over, a missing WMA
 * instance ends the check, and the profile file is handed over last.
 */
#include "batch/engine_startup.h"

#include "engine/mpg123_library.h"
#include "engine/program_folder.h"
#include "engine/wma_components.h"

#include <QDir>
#include <QFileInfo>

EngineStartReport StartEngine(const Mpg123Library& mpg123, WmaComponents* wma, bool readProfiles) {
    EngineStartReport report;
    report.profileFile = ProgramFolder() + QStringLiteral("/Sonavert.prx");
    if (!mpg123.isReady()) {
        report.messages.append({StartupMessage::Kind::Mpg123Trouble, QStringLiteral("Fatal Error"),
                                QStringLiteral("Trouble with mpg123: %1").arg(mpg123.startError())});
    }
    if (!wma)
        return report;
    // One message per instance that could not be created, then the one that ends the program.
    for (qsizetype i = 0; i < wma->creationErrors().size(); ++i) {
        // The error itself is not quoted, so two failed instances give the same text twice.
        report.messages.append(
            {StartupMessage::Kind::WmaInstanceFailed, QStringLiteral("Error !"),
             QStringLiteral("Error on CreateInstance ActiveX WMAFile2!\nRun \"mendkit\" to fix it.")});
    }
    if (!wma->isReady()) {
        report.messages.append(
            {StartupMessage::Kind::WmaControls, QStringLiteral("Sonavert"),
             QStringLiteral("Error on Initializing ActiveX Controls!\nRun \"mendkit\" to fix it.")});
        // canGoOn starts as true and is cleared only here; the other messages leave it alone.
        report.canGoOn = false;
        return report;
    }
    if (!readProfiles)
        return report;
    // A folder of that name counts as missing too. A file that is found but not taken adds no
    // message and shows only in profilesRead.
    if (QFileInfo(report.profileFile).isFile()) {
        report.profilesRead = wma->setProfileFile(report.profileFile);
    } else {
        report.messages.append({StartupMessage::Kind::ProfileMissing, QStringLiteral("Sonavert"),
                                MissingProfileText(QDir::toNativeSeparators(report.profileFile))});
    }
    return report;
}

QString MissingProfileText(const QString& path) {
    return QStringLiteral("Warning: WMA profile file %1 not found!").arg(path);
}
