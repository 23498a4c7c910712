// The interface of the WMA file component: what the converter calls to read and write WMA files.
// Shared by the component library (which implements it) and the converter (which creates instances
// through the component registry by class id). Plain C++ with a fixed layout of virtual calls, so
// that both sides only need to agree on this header.
#pragma once

#include <cstdint>

namespace wmafile {

// The class that a component library registers and the converter asks the registry for.
inline constexpr char kClassId[] = "{6ED74AE3-8066-4385-AABA-243E033F75A3}";
// The interface the converter asks an instance for.
inline constexpr char kInterfaceId[] = "{98AB356E-5440-43BF-8F43-C21A0FD1B2F7}";

// Every call returns a status; anything but kOk is a failure that the caller turns into an error.
using Status = int32_t;
enum : Status {
    kOk = 0,
    kFailed = -1,          // the operation failed (bad file, codec error, write error)
    kInvalidArgument = -2, // a null pointer, a count or format out of range
    kNotOpen = -3,         // no file is open for this operation
    kAlreadyOpen = -4,     // a file is open; Close first
    kNoProfile = -5,       // no profile file loaded, or no such profile number
    kNoInterface = -6,     // the instance does not offer the requested interface
    kNoClass = -7,         // the library does not provide the requested class
};

// Automation booleans: true is -1.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

// One instance reads or writes one file at a time; it may be called from any one thread at a time.
// Paths and texts are UTF-16, NUL-terminated (what an automation string carries).
class IWmaFile2 {
public:
    // Opens a WMA file for reading; samples come in the SetFormat format.
    virtual Status OpenRead(const char16_t* path) = 0;
    // Closes the open file (finishing it when writing). Closing with nothing open succeeds.
    virtual Status Close() = 0;
    // Creates a WMA file with the selected profile; samples come in the SetFormat format. Never
    // replaces an existing file.
    virtual Status OpenWrite(const char16_t* path) = 0;
    // Encodes `count` interleaved 16-bit samples (a whole number of frames).
    virtual Status WriteSamples(const int16_t* samples, int32_t count) = 0;
    // Decodes at most `frames` frames (at most 128) into `buffer`, which holds `capacity` samples;
    // `count` gets the number of samples stored, 0 at the end of the stream.
    virtual Status ReadSamples(int32_t frames, int16_t* buffer, int32_t capacity, int32_t* count) = 0;
    // The PCM format exchanged by ReadSamples and WriteSamples.
    virtual Status SetFormat(int32_t sampleRate, int32_t channels) = 0;
    // Loads the encoding profiles (Sonavert.prx).
    virtual Status SetProfileFile(const char16_t* path) = 0;
    // Properties of the open file.
    virtual Status GetLengthFrames(int32_t* frames) = 0;
    virtual Status GetChannels(int32_t* channels) = 0;
    virtual Status GetDurationMs(int32_t* milliseconds) = 0;
    virtual Status GetSampleRate(int32_t* sampleRate) = 0;
    virtual Status IsOpen(int16_t* open) = 0;
    // Selects the encoding profile by number (12 to 55 in Sonavert.prx).
    virtual Status SetProfileIndex(int16_t profile) = 0;
    // The text of the selected profile, NUL-terminated and cut to fit `capacity` units.
    virtual Status GetProfileDescription(char16_t* buffer, int32_t capacity) = 0;
    // Ends the instance; it must not be used afterwards.
    virtual void Release() = 0;

protected:
    ~IWmaFile2() = default;
};

} // namespace wmafile

// Exported by a component library with C linkage.
extern "C" {
// Creates an instance of `classId` and asks it for `interfaceId`.
using ComponentCreateFunction = wmafile::Status (*)(const char* classId, const char* interfaceId,
                                                    void** instance);
// The class ids the library provides, separated by ';' (what the registration tool records).
using ComponentClassesFunction = const char* (*)();
}
inline constexpr char kComponentCreateSymbol[] = "SonavertComponentCreate";
inline constexpr char kComponentClassesSymbol[] = "SonavertComponentClasses";
