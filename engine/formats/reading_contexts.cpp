/*
 * Contexts are kept in one list searched by format code before any lease is tried, so an adopted
 * one is handed out even by a set that leases none.
 */
#include "engine/formats/reading_contexts.h"

#include "engine/formats/format_table.h"

ReadingContexts ReadingContexts::WithoutLeases() {
    ReadingContexts none;
    none.m_leases = false;
    return none;
}

ReadingContexts ReadingContexts::forAnotherThread() const {
    ReadingContexts other;
    other.m_leases = m_leases;
    return other;
}

FormatReadingContext* ReadingContexts::forFormat(const AudioFormatEntry& format) {
    for (const Held& held : m_held) {
        if (held.code == format.code) {
            if (!held.context)
                ++m_missed;
            return held.context.get();
        }
    }
    if (!format.leaseReadingContext || !m_leases)
        return nullptr;
    std::unique_ptr<FormatReadingContext> leased = format.leaseReadingContext();
    // The failed lease is stored as null below, so each later call finds that entry and counts
    // another miss without leasing again.
    if (!leased)
        ++m_missed;
    return m_held.emplace_back(Held{format.code, std::move(leased)}).context.get();
}

void ReadingContexts::adopt(int32_t code, std::unique_ptr<FormatReadingContext> context) {
    for (Held& held : m_held) {
        if (held.code == code) {
            // The context held before is destroyed here, and pointers forFormat gave out for it
            // end with it.
            held.context = std::move(context);
            return;
        }
    }
    m_held.push_back(Held{code, std::move(context)});
}
