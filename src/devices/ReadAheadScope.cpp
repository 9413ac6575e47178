/*
 * Switches a device's cached reads, or a cache's enabled flag, for the life of a scope and puts
 * back at destruction only the value it changed, so nested scopes unwind in reverse order.
 */
#include "devices/ReadAheadScope.h"

#include "devices/Device.h"
#include "devices/ReadCache.h"

namespace tarvik {

ReadAheadScope::ReadAheadScope(TDevice* device, ReadAhead use) : device_(device) {
    if (!device_) return;
    wasActive_ = device_->CacheActive;
    device_->SetCacheActive(use == ReadAhead::On);
}

ReadAheadScope::ReadAheadScope(TDevice* device, CacheForSearch) {
    if (!device) return;
    // A read-ahead of 0 becomes one whole cache line of sectors; a value already set is kept.
    if (device->ReadAhead == 0 && device->BytesPerSector > 0) device->ReadAhead = kCacheLineBytes / device->BytesPerSector;
    cache_ = device->Cache.get();
    // Without a cache there is nothing to enable, and the destructor restores nothing.
    if (!cache_) return;
    wasEnabled_ = cache_->Enabled();
    cache_->SetEnabled(true);
}

ReadAheadScope::~ReadAheadScope() {
    if (device_) device_->SetCacheActive(wasActive_);
    if (cache_) cache_->SetEnabled(wasEnabled_);
}

}  // namespace tarvik
