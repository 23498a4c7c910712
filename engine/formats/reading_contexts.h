// ReadingContexts: the reading contexts one thread has leased, one per format that needs one, leased
// the first time the thread reads a file of that format (a cue sheet's image among them) and given back
// when the set goes. A reader is handed its own format's context, never another format's.
#pragma once

#include "engine/formats/format_resources.h"

#include <cstdint>
#include <memory>
#include <vector>

struct AudioFormatEntry;

// Used by one thread at a time: each further thread that reads files has a set of its own, so that no
// two threads are ever handed the same context.
class ReadingContexts {
public:
    // A set that leases contexts from the running engine's resources as its files need them.
    ReadingContexts() = default;
    // A set that leases none: every file reads as it does when its format's resources are missing.
    static ReadingContexts WithoutLeases();

    ReadingContexts(ReadingContexts&&) noexcept = default;
    ReadingContexts& operator=(ReadingContexts&&) noexcept = default;
    ReadingContexts(const ReadingContexts&) = delete;
    ReadingContexts& operator=(const ReadingContexts&) = delete;

    // An empty set that leases as this one does, for another thread.
    ReadingContexts forAnotherThread() const;

    // The context for reading a file of `format`, leased on first use; null when the format needs
    // none, when this set leases none, or when it could not be had (it is not asked for again).
    FormatReadingContext* forFormat(const AudioFormatEntry& format);
    // Hands the set a context made elsewhere (a fuzz target's linked component), in place of a lease.
    void adopt(int32_t code, std::unique_ptr<FormatReadingContext> context);

    // How often a reader was handed no context although its format needs one that this set would
    // lease: a thread beside the caller's hands such a file back, so it reads as the caller reads it.
    int missed() const { return m_missed; }

private:
    struct Held {
        int32_t code;
        std::unique_ptr<FormatReadingContext> context; // null: the lease could not be had
    };

    std::vector<Held> m_held; // a handful at most: one per format met
    bool m_leases = true;
    int m_missed = 0;
};
