#include "engine/pipeline/output_names.h"

#include <QHash>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// What is claimed of one name: a reservation creating its file, or the tasks handing it over (a task
// without a reservation claims the name its library is about to create as well, so there may be two).
struct Claimed {
    bool reserving = false;
    int handOvers = 0;
};

// Written and read under the mutex by the batch workers that reserve names and the encoder threads that
// hand them over; `reserved` wakes a hand-over that waits for a reservation of its name.
struct Claims {
    std::mutex mutex;
    std::condition_variable reserved;
    QHash<QString, Claimed> names;
};

Claims& AllClaims() {
    static Claims claims;
    return claims;
}

} // namespace

NameClaim NameClaim::forReservation(const QString& path) {
    Claims& claims = AllClaims();
    std::lock_guard lock(claims.mutex);
    if (claims.names.contains(path))
        return {};
    claims.names[path].reserving = true;
    return {path, Kind::Reservation};
}

NameClaim NameClaim::forHandOver(const QString& path) {
    Claims& claims = AllClaims();
    std::unique_lock lock(claims.mutex);
    claims.reserved.wait(lock, [&] { return !claims.names.value(path).reserving; });
    ++claims.names[path].handOvers;
    return {path, Kind::HandOver};
}

NameClaim::NameClaim(NameClaim&& other) noexcept
    : m_path(std::move(other.m_path)), m_kind(std::exchange(other.m_kind, Kind::None)) {}

NameClaim& NameClaim::operator=(NameClaim&& other) noexcept {
    if (this != &other) {
        drop();
        m_path = std::move(other.m_path);
        m_kind = std::exchange(other.m_kind, Kind::None);
    }
    return *this;
}

NameClaim::~NameClaim() {
    drop();
}

void NameClaim::drop() {
    if (m_kind == Kind::None)
        return;
    Claims& claims = AllClaims();
    {
        std::lock_guard lock(claims.mutex);
        const auto name = claims.names.find(m_path);
        if (name != claims.names.end()) {
            Claimed& claimed = name.value();
            if (m_kind == Kind::Reservation)
                claimed.reserving = false;
            else
                --claimed.handOvers;
            if (!claimed.reserving && claimed.handOvers <= 0)
                claims.names.erase(name);
        }
    }
    if (m_kind == Kind::Reservation)
        claims.reserved.notify_all();
    m_kind = Kind::None;
}

bool NameIsClaimed(const QString& path) {
    Claims& claims = AllClaims();
    std::lock_guard lock(claims.mutex);
    return claims.names.contains(path);
}
