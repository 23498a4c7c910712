/*
 * Brings up the WMA component for the engine and gives threads their reading instances. StartWma
 * builds the object that holds the components, then TakeStockOfWma turns their state into startup
 * messages and, for a front end that writes, passes on the profile file. LeaseWmaReadingContext
 * needs no pointer to that object, as it leases through a static call.
 */
#include "engine/formats/wma/wma_resources.h"

#include "engine/program_folder.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Holding the components by value ties their life to the pointer StartWma returns.
class WmaResources : public FormatResources {
public:
    WmaComponents components;
};

} // namespace

std::unique_ptr<FormatReadingContext> LeaseWmaReadingContext() {
    WmaLease lease = WmaComponents::leaseReader();
    if (!lease)
        return nullptr;
    return std::make_unique<WmaReadingContext>(std::move(lease));
}

QString WmaProfileFile() {
    return ProgramFolder() + QStringLiteral("/Sonavert.prx");
}

QString MissingProfileText(const QString& path) {
    return QStringLiteral("Warning: WMA profile file %1 not found!").arg(path);
}

WmaStart TakeStockOfWma(WmaComponents& wma, const FormatStartRequest& request, FormatStartReport& report) {
    WmaStart start;
    for (qsizetype i = 0; i < wma.creationErrors().size(); ++i) {
        report.messages.append(
            {StartupMessage::Kind::InstanceFailed, QStringLiteral("Error !"),
             QStringLiteral("Error on CreateInstance ActiveX WMAFile2!\nRun \"mendkit\" to fix it.")});
    }
    if (!wma.isReady()) {
        report.messages.append(
            {StartupMessage::Kind::CannotGoOn, QStringLiteral("Sonavert"),
             QStringLiteral("Error on Initializing ActiveX Controls!\nRun \"mendkit\" to fix it.")});
        report.canGoOn = false;
        return start;
    }
    if (!request.writes)
        return start;
    const QString profileFile = WmaProfileFile();
    if (QFileInfo(profileFile).isFile()) {
        start.profilesRead = wma.setProfileFile(profileFile);
    } else {
        report.messages.append({StartupMessage::Kind::OutputWarning, QStringLiteral("Sonavert"),
                                MissingProfileText(QDir::toNativeSeparators(profileFile))});
    }
    // Also when the file is there but the writing instance did not take it.
    if (!start.profilesRead)
        report.outputWarning = MissingProfileText(profileFile);
    return start;
}

std::unique_ptr<FormatResources> StartWma(const FormatStartRequest& request, FormatStartReport& report) {
    auto resources = std::make_unique<WmaResources>();
    // The resources are returned even when this clears canGoOn, so a caller must look at the
    // report, not at the pointer.
    TakeStockOfWma(resources->components, request, report);
    return resources;
}
