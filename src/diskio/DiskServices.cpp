#include "diskio/DiskServices.h"

#include "ports/EngineContext.h"

namespace tarvik {

DiskServices::DiskServices(platform::PlatformFamily family) : Family(family) {}

DiskServices::~DiskServices() {
    StopPhysicalModule(*this);
    StopLogicalModule(*this);
}

platform::DriveMap& DiskServices::Map() {
    std::call_once(mapScanned_, [this] { map_ = platform::DriveMap::scanSystem(); });
    return map_;
}

platform::RawDevices& DiskServices::RawDevices() {
    if (devices_) return *devices_;
    Map();
    return mapDevices_;
}

platform::win9x::Win9xMachine& DiskServices::Machine() {
    if (machine_) return *machine_;
    // Built only when a 9x path first asks: it opens every mapped device.
    std::call_once(machineBuilt_, [this] { systemMachine_ = platform::win9x::Win9xMachine::fromDriveMap(Map()); });
    return *systemMachine_;
}

DiskServices& DisksOf(EngineContext& Engine) {
    std::shared_ptr<DiskServices> disks = Engine.Disks.load();
    if (disks) return *disks;
    // Two threads may get here first; the services of the one that stores first stay.
    auto made = std::make_shared<DiskServices>();
    if (Engine.Disks.compare_exchange_strong(disks, made)) return *made;
    return *disks;
}

}  // namespace tarvik
