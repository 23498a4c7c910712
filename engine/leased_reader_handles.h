// Reading handles of one thread's own, for a reader that runs beside others: the owner's handles serve
// one thread at a time.
#pragma once

#include "engine/media_properties.h"
#include "engine/mpg123_library.h"
#include "engine/wma_components.h"

// A handle that cannot be had stays null, and the files that need it read as unreadable.
class LeasedReaderHandles {
public:
    LeasedReaderHandles() {
        QString error;
        m_mp3 = AcquireMpg123Decoder(error);
        m_wma = WmaComponents::leaseReader();
        m_handles = {m_mp3 ? m_mp3.handle() : nullptr, m_wma ? m_wma.instance() : nullptr};
    }

    const MediaReaderHandles& handles() const { return m_handles; }

private:
    Mpg123DecodingLease m_mp3;
    WmaLease m_wma;
    MediaReaderHandles m_handles;
};
