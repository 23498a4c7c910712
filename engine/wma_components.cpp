/*
 * Creates the reading and writing instances through the component registry and publishes their
 * owner in a global guarded by a mutex. The static getters copy a shared pointer under that lock,
 * so a stage's instance stays alive after the owner is gone.
 */
#include "wma_components.h"

#include "component_registry.h"

#include <mutex>

namespace {

std::mutex g_ownerMutex;
WmaComponents* g_owner = nullptr; // guarded by g_ownerMutex

WmaInstance CreateInstance(QStringList& errors) {
    QString error;
    void* created = ComponentRegistry::CreateInstance(QString::fromLatin1(wmafile::kClassId),
                                                      wmafile::kInterfaceId, &error);
    if (!created) {
        errors.append(error);
        return nullptr;
    }
    // The last shared pointer to go calls Release instead of delete.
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

WmaComponents::WmaComponents() {
    m_reader = CreateInstance(m_errors);
    m_writer = CreateInstance(m_errors);
    // Registered only after both instances are set, so a getter cannot see them half made.
    std::lock_guard lock(g_ownerMutex);
    g_owner = this;
}

WmaComponents::~WmaComponents() {
    std::lock_guard lock(g_ownerMutex);
    // A newer owner may have registered since, and its entry must stay.
    if (g_owner == this)
        g_owner = nullptr;
}

bool WmaComponents::setProfileFile(const QString& path) {
    return m_writer && m_writer->SetProfileFile(ToComponentText(path).c_str()) == wmafile::kOk;
}

WmaInstance WmaComponents::currentReader() {
    std::lock_guard lock(g_ownerMutex);
    return g_owner ? g_owner->m_reader : nullptr;
}

WmaInstance WmaComponents::currentWriter() {
    std::lock_guard lock(g_ownerMutex);
    return g_owner ? g_owner->m_writer : nullptr;
}
