// WmaComponents: the process-wide reading and writing instances of the WMA file component.
#pragma once

#include "wma_file_interface.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

using WmaInstance = std::shared_ptr<wmafile::IWmaFile2>;

// A failure status of a component call. Raised inside the WMA stages and caught at the thread entry
// points, which report the stage's decoding or encoding error; never crosses a library boundary.
class WmaCallFailed : public std::runtime_error {
public:
    explicit WmaCallFailed(wmafile::Status status);
    wmafile::Status status() const { return m_status; }

private:
    wmafile::Status m_status;
};

// Raises WmaCallFailed for any status but kOk.
void CheckWma(wmafile::Status status);

// A UTF-16 copy of a path or text for the component, NUL-terminated.
std::u16string ToComponentText(const QString& text);

// Created once by whoever starts the engine (the main window; the command line and tests until it
// exists), on that thread; registered process-wide, where the WMA stages find it. The reading instance
// serves the batch worker (and the media reader, never at the same time); the writing instance serves
// the encoder thread. Stages hold an instance by shared pointer while they use it, so an instance
// outlives the owner until the last stage using it has ended.
class WmaComponents {
public:
    WmaComponents();
    ~WmaComponents();

    WmaComponents(const WmaComponents&) = delete;
    WmaComponents& operator=(const WmaComponents&) = delete;

    // One entry per instance that could not be created (the registry's reason), in creation order.
    const QStringList& creationErrors() const { return m_errors; }
    bool isReady() const { return m_reader && m_writer; }
    // Hands the profile file to the writing instance; false when it fails.
    bool setProfileFile(const QString& path);

    WmaInstance reader() const { return m_reader; }
    WmaInstance writer() const { return m_writer; }

    // The registered owner's instances; null when there is no owner or the instance is absent.
    static WmaInstance currentReader();
    static WmaInstance currentWriter();

private:
    WmaInstance m_reader;
    WmaInstance m_writer;
    QStringList m_errors;
};
