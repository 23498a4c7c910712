// Fuzzes the WMA component's profile file reader (Sonavert.prx): every profile it keeps must be one the
// encoder can produce, within the numbers the options offer, with a description to show.
#include "fuzz/fuzz_support.h"
#include "platform/wma_component/wma_profiles.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLibraries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = WriteFuzzInput(data, size, QStringLiteral("Sonavert.prx"));
    std::map<int, wmafile::WmaProfile> profiles;
    Require(wmafile::LoadProfiles(QFile::encodeName(path).toStdString(), &profiles),
            "a readable profile file was refused");
    for (const auto& [number, profile] : profiles) {
        Require(number == profile.number && number >= 0 && number <= 32767, "a profile number out of range");
        Require(profile.kbps > 0 && profile.kbps >= profile.requestedKbps, "a profile without a usable rate");
        Require(profile.channels == 1 || profile.channels == 2, "a profile with odd channels");
        Require(!wmafile::ProfileDescription(profile).empty(), "a profile without a description");
    }
    return 0;
}
