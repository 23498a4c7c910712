// WmaComponents: the process-wide reading and writing instances of the WMA file component.
#pragma once

#include "platform/wma_component/wma_file_interface.h"

#include <QString>
#include <QStringList>
#include <atomic>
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

// One stage's exclusive hold on a WMA instance, for as long as the stage uses it. A stage that is
// abandoned after its wait ran out keeps its lease until it really ends, so no later stage is handed
// the same instance meanwhile.
class WmaLease {
public:
    WmaLease() = default;
    ~WmaLease();

    WmaLease(WmaLease&& other) noexcept = default;
    WmaLease& operator=(WmaLease&& other) noexcept;
    WmaLease(const WmaLease&) = delete;
    WmaLease& operator=(const WmaLease&) = delete;

    explicit operator bool() const { return m_instance != nullptr; }
    wmafile::IWmaFile2* operator->() const { return m_instance.get(); }
    wmafile::IWmaFile2& operator*() const { return *m_instance; }
    const WmaInstance& instance() const { return m_instance; }
    void release();

private:
    friend class WmaComponents;
    WmaLease(WmaInstance instance, std::shared_ptr<std::atomic<bool>> held);

    WmaInstance m_instance;
    std::shared_ptr<std::atomic<bool>> m_held; // the owner's flag, when the instance is the owner's
};

// Created once by the WMA entry's start-up (for the window and the command line; tests create their
// own), on the thread that starts the engine; registered process-wide, where the WMA stages find it. The
// reading instance serves the file loader and the WMA decoder, never at the same time; the writing instance
// serves the WMA encoder and the output-format summary. Stages take an instance through a lease: the owner's
// own instance when it is free, otherwise (an abandoned stage still holds it) a fresh instance created
// through the component registry, which goes with the lease. An instance outlives the owner until the
// last lease on it has ended.
class WmaComponents {
public:
    WmaComponents();
    ~WmaComponents();

    WmaComponents(const WmaComponents&) = delete;
    WmaComponents& operator=(const WmaComponents&) = delete;

    // One entry per instance that could not be created (the registry's reason), in creation order.
    const QStringList& creationErrors() const { return m_errors; }
    bool isReady() const { return m_reader.instance && m_writer.instance; }
    // Hands the profile file to the writing instance, and to every fresh writing instance after it;
    // false when it fails.
    bool setProfileFile(const QString& path);

    WmaInstance reader() const { return m_reader.instance; }
    WmaInstance writer() const { return m_writer.instance; }
    // The registered owner's writing instance, for the output-format summary and the Options dialog's
    // presets while no batch runs; null when there is no owner or it has no writer.
    static WmaInstance ownerWriter();

    // Leases for the stages of a conversion, from the registered owner. Empty, with the reason in
    // `error`, when there is no owner or no instance could be had.
    static WmaLease leaseReader(QString* error = nullptr);
    static WmaLease leaseWriter(QString* error = nullptr);

private:
    struct Slot {
        WmaInstance instance;
        std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(false);
    };
    static WmaLease lease(Slot WmaComponents::*slot, QString* error);

    Slot m_reader;
    Slot m_writer;
    QString m_profileFile; // written before any batch starts, read by leases under the owner mutex
    QStringList m_errors;
};
