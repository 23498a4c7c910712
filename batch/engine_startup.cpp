/*
 * Starts the table's formats one by one, giving their resources to the caller's EngineResources
 * and their reports to the returned EngineStartReport. The choice is asked only about formats that
 * have a start-up. A format that reports failure does not keep the later ones from starting.
 */
#include "batch/engine_startup.h"

#include "engine/formats/format_table.h"

EngineResources::~EngineResources() {
    // Popped one by one, since a vector's own destruction promises no element order.
    while (!m_started.empty())
        m_started.pop_back();
}

void EngineResources::add(std::unique_ptr<FormatResources> resources) {
    if (resources)
        m_started.push_back(std::move(resources));
}

const FormatStartReport* EngineStartReport::format(int32_t code) const {
    for (const auto& [started, report] : formats) {
        if (started == code)
            return &report;
    }
    return nullptr;
}

EngineStartReport StartEngine(EngineResources& resources, const FormatStartChoice& choose) {
    EngineStartReport report;
    for (const AudioFormatEntry& format : AudioFormats()) {
        if (!format.startUp)
            continue;
        const std::optional<FormatStartRequest> request = choose ? choose(format) : FormatStartRequest{};
        if (!request)
            continue;
        FormatStartReport started;
        resources.add(format.startUp(*request, started));
        report.messages.append(started.messages);
        // Once false, it stays false.
        report.canGoOn = report.canGoOn && started.canGoOn;
        report.formats.emplace_back(format.code, std::move(started));
    }
    return report;
}
