// Mpg123Library: the process-wide owner of libmpg123 and of its two decoder handles, and the leases
// through which the MP3 decoder borrows the decoding handle for one task and a reading thread a handle
// for reading files' information.
#pragma once

#include <QString>
#include <memory>

// The library's own opaque handle type, declared here so that users of this header need not see
// mpg123.h.
struct mpg123_handle_struct;
using mpg123_handle = mpg123_handle_struct;

struct Mpg123Handles;

// Created once by the MP3 entry's start-up (for the window and the command line; tests create their
// own), on the thread that starts the engine, before any file is loaded or converted; destroyed when the
// program ends. Which thread uses which handle:
//  - the information handle: one thread reading files' information, through AcquireMpg123Reader, one
//    holder at a time;
//  - the decoding handle: a task's decoder, or a further thread reading files' information, through
//    Mpg123DecodingLease, one holder at a time.
// The constructor registers the owner process-wide, where the decoder finds it; there is one owner per
// process at a time.
class Mpg123Library {
public:
    // Initialises the library and creates both handles with the default decoder. A failed step is
    // recorded (startError) instead of thrown: the program goes on without MP3 support.
    Mpg123Library();
    // Unregisters the owner. The handles and the library live on while a decode still holds the
    // decoding handle, and go with its lease.
    ~Mpg123Library();

    Mpg123Library(const Mpg123Library&) = delete;
    Mpg123Library& operator=(const Mpg123Library&) = delete;

    bool isReady() const;
    // mpg123's description of the step that failed; empty when ready.
    QString startError() const;

private:
    std::shared_ptr<Mpg123Handles> m_handles;
};

// One decode's exclusive hold on a decoding handle: the owner's, or, while another decode holds that
// one (a parallel task, or a decode of an earlier batch that was abandoned), a handle of its own. It
// keeps the handle, and the library, alive until it is released, even when the owner goes away in the
// meantime. Releasing closes whatever stream the decode left open, so the next task starts from a
// clean handle; a handle of its own is deleted.
class Mpg123DecodingLease {
public:
    Mpg123DecodingLease() = default;
    ~Mpg123DecodingLease();

    Mpg123DecodingLease(Mpg123DecodingLease&& other) noexcept;
    Mpg123DecodingLease& operator=(Mpg123DecodingLease&& other) noexcept;
    Mpg123DecodingLease(const Mpg123DecodingLease&) = delete;
    Mpg123DecodingLease& operator=(const Mpg123DecodingLease&) = delete;

    explicit operator bool() const { return m_handles != nullptr; }
    mpg123_handle* handle() const;
    void release();

private:
    friend Mpg123DecodingLease AcquireMpg123Decoder(QString&);
    friend Mpg123DecodingLease AcquireMpg123Reader(QString&);
    Mpg123DecodingLease(std::shared_ptr<Mpg123Handles> handles, mpg123_handle* own, bool info = false);

    std::shared_ptr<Mpg123Handles> m_handles;
    mpg123_handle* m_own = nullptr; // a handle of this lease alone, or null for the owner's
    bool m_info = false;            // the owner's information handle rather than its decoding one
};

// Takes the decoding handle of the registered owner, or a new handle when that one is held. The lease
// is empty when there is no usable owner or no handle could be made; `error` then holds mpg123's
// description of why.
Mpg123DecodingLease AcquireMpg123Decoder(QString& error);

// For reading files' information: the registered owner's information handle, or, while another thread
// holds that one, a decoding handle as AcquireMpg123Decoder gives it.
Mpg123DecodingLease AcquireMpg123Reader(QString& error);
