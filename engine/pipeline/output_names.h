// Output names on their way to becoming files: the batch runner reserving a free name, and an encoder
// handing its reserved name over to a library that creates the file by name. Between the removal of a
// reservation and the library's create the name is free on disk, and only a claim here keeps another
// task of this program from reserving it in that gap.
#pragma once

#include <QString>
#include <utility>

// A claim on one name, held for one step: a reservation's exclusive create, or a hand-over from the
// removal of the reservation until the library's create returned. The claims are taken and dropped
// under a short lock; none is held while a file is opened or a library called, so a library that hangs
// in its open holds up no other task: a reservation that wants its name takes the next free one.
class NameClaim {
public:
    // For the reservation of `path`: none (false) when the name is claimed already, which then counts as
    // taken.
    static NameClaim forReservation(const QString& path);
    // For handing `path` over: waits while a reservation of the same name creates its file (one
    // exclusive create, never a library's call), and never for another hand-over, whose library
    // settles between the two.
    static NameClaim forHandOver(const QString& path);

    NameClaim() = default;
    NameClaim(NameClaim&& other) noexcept;
    NameClaim& operator=(NameClaim&& other) noexcept;
    NameClaim(const NameClaim&) = delete;
    NameClaim& operator=(const NameClaim&) = delete;
    ~NameClaim();

    explicit operator bool() const { return m_kind != Kind::None; }

private:
    enum class Kind { None, Reservation, HandOver };
    NameClaim(QString path, Kind kind) : m_path(std::move(path)), m_kind(kind) {}
    void drop();

    QString m_path;
    Kind m_kind = Kind::None;
};

// A task reserves or hands over `path` at this moment. Looked up after the disk said the name is free:
// a hand-over claims its name before the reservation leaves the disk, so it is seen.
bool NameIsClaimed(const QString& path);
