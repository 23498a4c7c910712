#include "engine/formats/wma/wma_components.h"

#include "platform/component_registry/component_registry.h"

#include <mutex>

namespace {

std::mutex g_ownerMutex;
WmaComponents* g_owner = nullptr; // guarded by g_ownerMutex

// Instances are created one at a time: parallel tasks may each want a fresh one, and creating one reads
// the registry file through QSettings, whose time-zone lookups glibc serialises out of
// ThreadSanitizer's sight. Creations are rare; waiting for one costs nothing.
std::mutex g_creationMutex;

WmaInstance CreateInstance(QString& error) {
    std::lock_guard lock(g_creationMutex);
    void* created = ComponentRegistry::CreateInstance(QString::fromLatin1(wmafile::kClassId),
                                                      wmafile::kInterfaceId, &error);
    if (!created)
        return nullptr;
    return WmaInstance(static_cast<wmafile::IWmaFile2*>(created),
                       [](wmafile::IWmaFile2* instance) { instance->Release(); });
}

} // namespace

WmaCallFailed::WmaCallFailed(wmafile::Status status)
    : std::runtime_error("WMA component call failed"), m_status(status) {}

void CheckWma(wmafile::Status status) {
    if (status != wmafile::kOk)
        throw WmaCallFailed(status);
}

std::u16string ToComponentText(const QString& text) {
    return text.toStdU16String();
}

WmaLease::WmaLease(WmaInstance instance, std::shared_ptr<std::atomic<bool>> held)
    : m_instance(std::move(instance)), m_held(std::move(held)) {}

WmaLease::~WmaLease() {
    release();
}

WmaLease& WmaLease::operator=(WmaLease&& other) noexcept {
    if (this != &other) {
        release();
        m_instance = std::move(other.m_instance);
        m_held = std::move(other.m_held);
    }
    return *this;
}

void WmaLease::release() {
    m_instance.reset();
    // Release order: this stage's use of the instance happens before the next lease's.
    if (m_held)
        m_held->store(false, std::memory_order_release);
    m_held.reset();
}

WmaComponents::WmaComponents() {
    for (Slot* slot : {&m_reader, &m_writer}) {
        QString error;
        slot->instance = CreateInstance(error);
        if (!slot->instance)
            m_errors.append(error);
    }
    std::lock_guard lock(g_ownerMutex);
    g_owner = this;
}

WmaComponents::~WmaComponents() {
    std::lock_guard lock(g_ownerMutex);
    if (g_owner == this)
        g_owner = nullptr;
}

bool WmaComponents::setProfileFile(const QString& path) {
    {
        std::lock_guard lock(g_ownerMutex);
        m_profileFile = path;
    }
    return m_writer.instance &&
           m_writer.instance->SetProfileFile(ToComponentText(path).c_str()) == wmafile::kOk;
}

WmaInstance WmaComponents::ownerWriter() {
    std::lock_guard lock(g_ownerMutex);
    return g_owner ? g_owner->m_writer.instance : nullptr;
}

WmaLease WmaComponents::lease(Slot WmaComponents::*slot, QString* error) {
    QString profileFile;
    {
        std::lock_guard lock(g_ownerMutex);
        if (!g_owner) {
            if (error)
                *error = QStringLiteral("The WMA component was not started.");
            return {};
        }
        Slot& owned = g_owner->*slot;
        if (owned.instance && !owned.held->exchange(true, std::memory_order_acquire))
            return WmaLease(owned.instance, owned.held);
        profileFile = slot == &WmaComponents::m_writer ? g_owner->m_profileFile : QString();
    }
    // The owner's instance is missing or taken: this stage gets one of its own, set up like the owner's.
    QString reason;
    WmaInstance fresh = CreateInstance(reason);
    if (fresh && !profileFile.isEmpty())
        fresh->SetProfileFile(ToComponentText(profileFile).c_str());
    if (!fresh && error)
        *error = reason;
    return WmaLease(std::move(fresh), nullptr);
}

WmaLease WmaComponents::leaseReader(QString* error) {
    return lease(&WmaComponents::m_reader, error);
}

WmaLease WmaComponents::leaseWriter(QString* error) {
    return lease(&WmaComponents::m_writer, error);
}
