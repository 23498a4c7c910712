// The encoding profiles of the WMA component: the parsed Sonavert.prx, each profile's settled bit rate
// (what the encoder really uses) and the description text that the options show.
#pragma once

#include <map>
#include <string>

namespace wmafile {

struct WmaProfile {
    int number = 0;
    int requestedKbps = 0; // as the file asks
    int kbps = 0;          // what is encoded: the requested rate, raised to the encoder's lowest if needed
    int sampleRate = 0;
    int channels = 0;
    bool lowDelay = false; // kept for the record; encoded as plain CBR all the same
};

// The profile number used until SetProfileIndex chooses another.
inline constexpr int kDefaultProfile = 47;

// Reads a profile file (UTF-8 path). False when the file cannot be opened or read; lines that do not
// parse, and profiles the encoder cannot produce at any bit rate, are skipped.
bool LoadProfiles(const std::string& path, std::map<int, WmaProfile>* profiles);

// The text shown for a profile, in the options' format, with the bit rate that is really encoded:
// " WMA 9.2  128kbps; 44100 Hz; Stereo; CBR;".
std::u16string ProfileDescription(const WmaProfile& profile);

// The lowest bit rate (kbit/s) at or above `kbps` that the WMA v2 encoder accepts for this frequency and
// channel count; 0 when it accepts none.
int SettleBitrate(int kbps, int sampleRate, int channels);

} // namespace wmafile
