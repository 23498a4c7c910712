// WMA's resources: the WMA component's two process-wide instances with their profile file, started
// once for the engine, and a reading thread's hold on a reading instance.
#pragma once

#include "engine/formats/format_resources.h"
#include "engine/formats/wma/wma_components.h"

#include <memory>

class WmaReadingContext : public FormatReadingContext {
public:
    // An instance leased from the running components, kept until the context goes.
    explicit WmaReadingContext(WmaLease lease) : m_lease(std::move(lease)), m_instance(m_lease.instance()) {}
    // An instance made elsewhere (a fuzz target links the component in).
    explicit WmaReadingContext(WmaInstance instance) : m_instance(std::move(instance)) {}

    const WmaInstance& instance() const { return m_instance; }

private:
    WmaLease m_lease;
    WmaInstance m_instance;
};

// A reading instance for the calling thread; null when the component cannot give one.
std::unique_ptr<FormatReadingContext> LeaseWmaReadingContext();

// Where the profile file is looked for: "Sonavert.prx" in the program folder.
QString WmaProfileFile();
// "Warning: WMA profile file %s not found!" for the path.
QString MissingProfileText(const QString& path);

// What taking stock of the instances found of the profile file.
struct WmaStart {
    bool profilesRead = false; // the writing instance took the profile file
};
// Takes stock of the instances `wma` created on this thread: one message per instance that could not
// be created, then the one that ends the program when either is missing. A front end that writes WMA
// then hands the profile file to the writing instance; it is not looked for once the instances are
// known to be missing.
WmaStart TakeStockOfWma(WmaComponents& wma, const FormatStartRequest& request, FormatStartReport& report);
// Creates the instances and takes stock of them.
std::unique_ptr<FormatResources> StartWma(const FormatStartRequest& request, FormatStartReport& report);
