// A component library for the abandoned-stage tests: it hands out instances of the real WMA component
// (loaded from the path the build gives it), and once armed, the next instance that writes samples
// stalls there until the test lets it go, as a component that hangs would. It counts the instances it
// created, so a test can tell whether a batch got a fresh one.
//
// A test that runs the program in another process controls it through the environment:
// STALLING_COMPONENT_STALL arms the stall when the library is loaded, and STALLING_COMPONENT_LOG names
// a file that gets a line for each instance created ("create"), each profile file handed over
// ("profile"), and the library's static destructors ("unloaded"). STALLING_COMPONENT_STALL_NAME keeps
// the stall for an instance writing a file whose path ends with that text, so a test of several tasks at
// once knows which one hangs, and the other instances then write one chunk per 50 ms, so that on a
// busy machine they are still writing when the test's cancel comes; STALLING_COMPONENT_STALLED names a
// file that is created once a write stalls.
// An in-process test can also make the open of one output hang (StallOpenOf): the instance that opens
// a file whose path ends with the given text for writing stalls inside OpenWrite, before the real
// component creates the file, until the test lets it go.
#include "platform/wma_component/wma_file_interface.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_created{0};
std::atomic<bool> g_armed{false};
std::atomic<bool> g_stalled{false};
std::mutex g_mutex;
std::condition_variable g_letGo;
bool g_released = false; // guarded by g_mutex
// The open that stalls: armed by the test, taken by the instance whose OpenWrite matches. All guarded by
// g_mutex; g_openStalled is also read by the test without it.
std::string g_openStallEnding; // empty when no open is armed
bool g_openReleased = false;
std::atomic<bool> g_openStalled{false};

void Log(const char* event) {
    const char* file = std::getenv("STALLING_COMPONENT_LOG");
    if (!file)
        return;
    if (FILE* log = std::fopen(file, "a")) {
        std::fprintf(log, "%s\n", event);
        std::fclose(log);
    }
}

struct ProcessSetup {
    ProcessSetup() {
        if (std::getenv("STALLING_COMPONENT_STALL"))
            g_armed = true;
    }
    ~ProcessSetup() { Log("unloaded"); }
} g_processSetup;

ComponentCreateFunction RealCreate() {
    static const ComponentCreateFunction create = [] {
        void* library = dlopen(REAL_COMPONENT, RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<ComponentCreateFunction>(dlsym(library, kComponentCreateSymbol))
                       : nullptr;
    }();
    return create;
}

// Forwards every call to a real instance; WriteSamples stalls once when armed.
class StallingWmaFile final : public wmafile::IWmaFile2 {
public:
    explicit StallingWmaFile(wmafile::IWmaFile2* real) : m_real(real) {}

    wmafile::Status OpenRead(const char16_t* path) override { return m_real->OpenRead(path); }
    wmafile::Status Close() override { return m_real->Close(); }
    wmafile::Status OpenWrite(const char16_t* path) override {
        m_stalls = WritesStall(path);
        StallIfOpenArmed(path);
        return m_real->OpenWrite(path);
    }
    wmafile::Status WriteSamples(const int16_t* samples, int32_t count) override {
        if (m_stalls && g_armed.exchange(false)) {
            std::unique_lock lock(g_mutex);
            g_stalled = true;
            MarkStalled();
            g_letGo.wait(lock, [] { return g_released; });
            g_stalled = false;
        } else if (!m_stalls) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return m_real->WriteSamples(samples, count);
    }
    wmafile::Status ReadSamples(int32_t frames, int16_t* buffer, int32_t capacity, int32_t* count) override {
        return m_real->ReadSamples(frames, buffer, capacity, count);
    }
    wmafile::Status SetFormat(int32_t rate, int32_t channels) override {
        return m_real->SetFormat(rate, channels);
    }
    wmafile::Status SetProfileFile(const char16_t* path) override {
        Log("profile");
        return m_real->SetProfileFile(path);
    }
    wmafile::Status GetLengthFrames(int32_t* frames) override { return m_real->GetLengthFrames(frames); }
    wmafile::Status GetChannels(int32_t* channels) override { return m_real->GetChannels(channels); }
    wmafile::Status GetDurationMs(int32_t* ms) override { return m_real->GetDurationMs(ms); }
    wmafile::Status GetSampleRate(int32_t* rate) override { return m_real->GetSampleRate(rate); }
    wmafile::Status IsOpen(int16_t* open) override { return m_real->IsOpen(open); }
    wmafile::Status SetProfileIndex(int16_t profile) override { return m_real->SetProfileIndex(profile); }
    wmafile::Status GetProfileDescription(char16_t* buffer, int32_t capacity) override {
        return m_real->GetProfileDescription(buffer, capacity);
    }
    void Release() override {
        m_real->Release();
        delete this;
    }

private:
    static bool EndsWith(const char16_t* path, const char* name) {
        const std::u16string written(path ? path : u"");
        const std::u16string ending(name, name + std::char_traits<char>::length(name)); // ASCII names only
        return written.size() >= ending.size() &&
               written.compare(written.size() - ending.size(), ending.size(), ending) == 0;
    }
    // Whether a write into `path` may stall.
    static bool WritesStall(const char16_t* path) {
        const char* name = std::getenv("STALLING_COMPONENT_STALL_NAME");
        return !name || EndsWith(path, name);
    }
    static void StallIfOpenArmed(const char16_t* path) {
        std::unique_lock lock(g_mutex);
        if (g_openStallEnding.empty() || !EndsWith(path, g_openStallEnding.c_str()))
            return;
        g_openStallEnding.clear();
        g_openStalled = true;
        g_letGo.wait(lock, [] { return g_openReleased; });
        g_openStalled = false;
    }
    static void MarkStalled() {
        if (const char* file = std::getenv("STALLING_COMPONENT_STALLED")) {
            if (FILE* mark = std::fopen(file, "w"))
                std::fclose(mark);
        }
    }

    wmafile::IWmaFile2* m_real;
    bool m_stalls = true; // the instance writes a file whose writes may stall
};

} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT const char* SonavertComponentClasses() {
    return wmafile::kClassId;
}

EXPORT wmafile::Status SonavertComponentCreate(const char* classId, const char* interfaceId,
                                               void** instance) {
    const ComponentCreateFunction create = RealCreate();
    if (!create)
        return wmafile::kFailed;
    void* real = nullptr;
    const wmafile::Status status = create(classId, interfaceId, &real);
    if (status != wmafile::kOk)
        return status;
    *instance = static_cast<wmafile::IWmaFile2*>(new StallingWmaFile(static_cast<wmafile::IWmaFile2*>(real)));
    g_created.fetch_add(1);
    Log("create");
    return wmafile::kOk;
}

// The test's controls.
EXPORT void StallNextWrite() {
    std::lock_guard lock(g_mutex);
    g_released = false;
    g_armed = true;
}
EXPORT bool WriteIsStalled() {
    return g_stalled.load();
}
EXPORT void LetStalledWriteGo() {
    std::lock_guard lock(g_mutex);
    g_released = true;
    g_letGo.notify_all();
}
EXPORT void StallOpenOf(const char* ending) {
    std::lock_guard lock(g_mutex);
    g_openReleased = false;
    g_openStallEnding = ending;
}
EXPORT bool OpenIsStalled() {
    return g_openStalled.load();
}
EXPORT void LetStalledOpenGo() {
    std::lock_guard lock(g_mutex);
    g_openReleased = true;
    g_letGo.notify_all();
}
EXPORT int InstancesCreated() {
    return g_created.load();
}
