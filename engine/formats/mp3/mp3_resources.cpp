/*
 * StartMp3 creates the library owner, whose constructor registers it process-wide;
 * LeaseMp3ReadingContext finds a handle through that registration, so an owner must exist first.
 */
#include "engine/formats/mp3/mp3_resources.h"

namespace {

class Mp3Resources : public FormatResources {
public:
    Mpg123Library library;
};

} // namespace

std::unique_ptr<FormatReadingContext> LeaseMp3ReadingContext() {
    QString error;
    Mpg123DecodingLease lease = AcquireMpg123Reader(error);
    if (!lease)
        return nullptr;
    return std::make_unique<Mp3ReadingContext>(std::move(lease));
}

std::unique_ptr<FormatResources> StartMp3(const FormatStartRequest&, FormatStartReport& report) {
    auto resources = std::make_unique<Mp3Resources>();
    if (!resources->library.isReady()) {
        report.messages.append(
            {StartupMessage::Kind::LibraryTrouble, QStringLiteral("Fatal Error"),
             QStringLiteral("Trouble with mpg123: %1").arg(resources->library.startError())});
    }
    // Returned even after a failed start; destroying it unregisters the library, while a lease
    // still out keeps its handle alive.
    return resources;
}
