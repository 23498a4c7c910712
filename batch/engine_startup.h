// Starting the engine's process-wide pieces: each format's start-up, in the format table's order (the
// MP3 library, the two WMA instances and their profile file). What went wrong comes back as messages,
// which the window shows as boxes and the terminal as lines.
#pragma once

#include "engine/formats/format_resources.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct AudioFormatEntry;

// What the formats' start-ups created. Lives on the thread that started the engine until the program
// ends; the formats' resources go in the reverse order of their start.
class EngineResources {
public:
    EngineResources() = default;
    ~EngineResources();

    EngineResources(const EngineResources&) = delete;
    EngineResources& operator=(const EngineResources&) = delete;

    void add(std::unique_ptr<FormatResources> resources);

private:
    std::vector<std::unique_ptr<FormatResources>> m_started;
};

struct EngineStartReport {
    QList<StartupMessage> messages; // in the order they are shown
    bool canGoOn = true;            // false when any format's start-up says the program cannot go on
    // Each started format's own report, in the order they started.
    std::vector<std::pair<int32_t, FormatStartReport>> formats;

    // The report of the format with `code`; null when it was not started.
    const FormatStartReport* format(int32_t code) const;
};

// Which formats a front end starts, and how it uses them; nullopt leaves a format out.
using FormatStartChoice = std::function<std::optional<FormatStartRequest>(const AudioFormatEntry& format)>;

// Runs the start-up of every format of the table that has one (those `choose` leaves in; all, each
// written as well as read, without it) on this thread, and keeps what they created in `resources`.
EngineStartReport StartEngine(EngineResources& resources, const FormatStartChoice& choose = {});
