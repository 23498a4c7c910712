// MP3's resources: libmpg123, started once for the engine, and a reading thread's hold on one of its
// handles.
#pragma once

#include "engine/formats/format_resources.h"
#include "engine/formats/mp3/mpg123_library.h"

#include <memory>

class Mp3ReadingContext : public FormatReadingContext {
public:
    explicit Mp3ReadingContext(Mpg123DecodingLease lease) : m_lease(std::move(lease)) {}
    mpg123_handle* handle() const { return m_lease.handle(); }

private:
    Mpg123DecodingLease m_lease;
};

// A handle of the running library for the calling thread; null when the library did not start.
std::unique_ptr<FormatReadingContext> LeaseMp3ReadingContext();
// Starts the library; when it fails the program goes on without MP3, and says so.
std::unique_ptr<FormatResources> StartMp3(const FormatStartRequest& request, FormatStartReport& report);
