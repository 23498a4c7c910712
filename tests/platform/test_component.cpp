// A tiny component library for the registry and Mendkit tests: it exports the two C entry points of the
// component interface and creates one small instance. Built in variants (see CMakeLists.txt) that
// list other classes or leave an entry point out.
#include "platform/wma_component/wma_file_interface.h"

#include <cstring>

namespace {

// Answers only what the tests look at; every other call fails.
class TestWmaFile final : public wmafile::IWmaFile2 {
public:
    wmafile::Status OpenRead(const char16_t*) override { return wmafile::kFailed; }
    wmafile::Status Close() override { return wmafile::kOk; }
    wmafile::Status OpenWrite(const char16_t*) override { return wmafile::kFailed; }
    wmafile::Status WriteSamples(const int16_t*, int32_t) override { return wmafile::kNotOpen; }
    wmafile::Status ReadSamples(int32_t, int16_t*, int32_t, int32_t*) override { return wmafile::kNotOpen; }
    wmafile::Status SetFormat(int32_t, int32_t) override { return wmafile::kOk; }
    wmafile::Status SetProfileFile(const char16_t*) override { return wmafile::kFailed; }
    wmafile::Status GetLengthFrames(int32_t*) override { return wmafile::kNotOpen; }
    wmafile::Status GetChannels(int32_t*) override { return wmafile::kNotOpen; }
    wmafile::Status GetDurationMs(int32_t*) override { return wmafile::kNotOpen; }
    wmafile::Status GetSampleRate(int32_t*) override { return wmafile::kNotOpen; }
    wmafile::Status IsOpen(int16_t* open) override {
        *open = wmafile::kFalse;
        return wmafile::kOk;
    }
    wmafile::Status SetProfileIndex(int16_t) override { return wmafile::kNoProfile; }
    wmafile::Status GetProfileDescription(char16_t*, int32_t) override { return wmafile::kNoProfile; }
    void Release() override { delete this; }
};

} // namespace

// The WMA file class, and a second class that the library lists but never creates (a library that
// refuses); the variants list junk or nothing.
#if defined(BAD_CLASSES)
#define TEST_COMPONENT_CLASSES "{6ED74AE3-8066-4385-AABA-243E033F75A3};Classes/Evil"
#elif defined(NO_CLASSES)
#define TEST_COMPONENT_CLASSES " ; "
#else
#define TEST_COMPONENT_CLASSES                                                                               \
    "{6ED74AE3-8066-4385-AABA-243E033F75A3};{11111111-2222-3333-4444-555555555555};"
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifndef WITHOUT_CLASSES
EXPORT const char* SonavertComponentClasses() {
    return TEST_COMPONENT_CLASSES;
}
#endif

#ifndef WITHOUT_CREATE
// Creates only the WMA file class, so that other listed classes show a refusing library.
EXPORT wmafile::Status SonavertComponentCreate(const char* classId, const char* interfaceId,
                                               void** instance) {
    if (!classId || !interfaceId || !instance)
        return wmafile::kInvalidArgument;
    *instance = nullptr;
    if (std::strcmp(classId, wmafile::kClassId) != 0)
        return wmafile::kNoClass;
    if (std::strcmp(interfaceId, wmafile::kInterfaceId) != 0)
        return wmafile::kNoInterface;
    *instance = static_cast<wmafile::IWmaFile2*>(new TestWmaFile);
    return wmafile::kOk;
}
#endif
