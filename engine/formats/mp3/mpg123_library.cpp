#include "engine/formats/mp3/mpg123_library.h"

#include <atomic>
#include <mpg123.h>
#include <mutex>
#include <utility>

// The library and its two handles. Shared between the owner and a decode's lease, so that whichever
// lets go last deletes the handles and shuts the library down.
struct Mpg123Handles {
    int startError = MPG123_OK;
    bool initialised = false;
    mpg123_handle* info = nullptr;
    mpg123_handle* decoding = nullptr;
    // Taken by a lease (acquire) and given back (release), so one decode's use of the handle happens
    // before the next one's.
    std::atomic<bool> decodingHeld{false};
    std::atomic<bool> infoHeld{false}; // the same for the information handle and its readers

    ~Mpg123Handles() {
        mpg123_delete(decoding);
        mpg123_delete(info);
        if (initialised)
            mpg123_exit();
    }
};

namespace {

// The registered owner's handles. Written by the owner's constructor and destructor, read by the
// batch worker once per MP3 task; the mutex keeps the two from meeting halfway.
std::mutex g_registryMutex;
std::weak_ptr<Mpg123Handles> g_registered;

QString ErrorText(const char* text) {
    return QString::fromLocal8Bit(text);
}

mpg123_handle* NewHandle(int& error) {
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    // libmpg123 writes notes about damaged streams to stderr; this program tells the user through its
    // own log and message boxes, so the library keeps quiet.
    if (handle)
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    else if (error == MPG123_OK)
        error = MPG123_ERR;
    return handle;
}

} // namespace

Mpg123Library::Mpg123Library() : m_handles(std::make_shared<Mpg123Handles>()) {
    Mpg123Handles& h = *m_handles;
    // Stop at the first failure: a later step has nothing to build on.
    h.startError = mpg123_init();
    h.initialised = h.startError == MPG123_OK;
    if (h.initialised) {
        h.info = NewHandle(h.startError);
        if (h.info)
            h.decoding = NewHandle(h.startError);
    }
    std::lock_guard lock(g_registryMutex);
    g_registered = m_handles;
}

Mpg123Library::~Mpg123Library() {
    std::lock_guard lock(g_registryMutex);
    if (g_registered.lock() == m_handles)
        g_registered.reset();
}

bool Mpg123Library::isReady() const {
    return m_handles->decoding != nullptr;
}

QString Mpg123Library::startError() const {
    return isReady() ? QString() : ErrorText(mpg123_plain_strerror(m_handles->startError));
}

Mpg123DecodingLease::Mpg123DecodingLease(std::shared_ptr<Mpg123Handles> handles, mpg123_handle* own,
                                         bool info)
    : m_handles(std::move(handles)), m_own(own), m_info(info) {}

Mpg123DecodingLease::Mpg123DecodingLease(Mpg123DecodingLease&& other) noexcept
    : m_handles(std::move(other.m_handles)), m_own(std::exchange(other.m_own, nullptr)),
      m_info(std::exchange(other.m_info, false)) {}

Mpg123DecodingLease::~Mpg123DecodingLease() {
    release();
}

Mpg123DecodingLease& Mpg123DecodingLease::operator=(Mpg123DecodingLease&& other) noexcept {
    if (this != &other) {
        release();
        m_handles = std::move(other.m_handles);
        m_own = std::exchange(other.m_own, nullptr);
        m_info = std::exchange(other.m_info, false);
    }
    return *this;
}

mpg123_handle* Mpg123DecodingLease::handle() const {
    if (m_own)
        return m_own;
    if (!m_handles)
        return nullptr;
    return m_info ? m_handles->info : m_handles->decoding;
}

void Mpg123DecodingLease::release() {
    if (!m_handles)
        return;
    if (m_own) {
        mpg123_delete(std::exchange(m_own, nullptr)); // closes its stream too
    } else if (std::exchange(m_info, false)) {
        mpg123_close(m_handles->info);
        m_handles->infoHeld.store(false, std::memory_order_release);
    } else {
        mpg123_close(m_handles->decoding);
        // A decode narrows the handle to its task's output format; the next holder may be a reader
        // that must see each file's own rate and channels, as on a fresh handle.
        mpg123_format_all(m_handles->decoding);
        m_handles->decodingHeld.store(false, std::memory_order_release);
    }
    m_handles.reset(); // after the handle: the library may end with the last holder
}

Mpg123DecodingLease AcquireMpg123Decoder(QString& error) {
    std::shared_ptr<Mpg123Handles> handles;
    {
        std::lock_guard lock(g_registryMutex);
        handles = g_registered.lock();
    }
    if (!handles) {
        error = ErrorText(mpg123_plain_strerror(MPG123_BAD_HANDLE));
        return {};
    }
    if (!handles->decoding) {
        error = ErrorText(mpg123_plain_strerror(handles->startError));
        return {};
    }
    if (!handles->decodingHeld.exchange(true, std::memory_order_acquire))
        return Mpg123DecodingLease(std::move(handles), nullptr);
    int result = MPG123_OK;
    mpg123_handle* own = NewHandle(result);
    if (!own) {
        error = ErrorText(mpg123_plain_strerror(result));
        return {};
    }
    return Mpg123DecodingLease(std::move(handles), own);
}

Mpg123DecodingLease AcquireMpg123Reader(QString& error) {
    std::shared_ptr<Mpg123Handles> handles;
    {
        std::lock_guard lock(g_registryMutex);
        handles = g_registered.lock();
    }
    if (handles && handles->info && !handles->infoHeld.exchange(true, std::memory_order_acquire))
        return Mpg123DecodingLease(std::move(handles), nullptr, true);
    return AcquireMpg123Decoder(error);
}
