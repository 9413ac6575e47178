// The read-ahead cache for a search that reads a device from end to end, while it runs. A
// device of a command is not measured when it is opened (measuring costs 100 ms of one-sector
// reads): it reads ahead a whole cache line, which images and today's disks serve at once.
// The cache is switched back as it was when the search ends.
#pragma once

#include "devices/Device.h"
#include "devices/ReadCache.h"

namespace tarvik::cli {

class SearchReadAhead {
public:
    explicit SearchReadAhead(TDevice& device) : cache_(device.Cache.get()), was_(cache_ && cache_->Enabled()) {
        if (device.ReadAhead == 0 && device.BytesPerSector > 0) device.ReadAhead = kCacheLineBytes / device.BytesPerSector;
        if (cache_) cache_->SetEnabled(true);
    }
    ~SearchReadAhead() {
        if (cache_) cache_->SetEnabled(was_);
    }
    SearchReadAhead(const SearchReadAhead&) = delete;
    SearchReadAhead& operator=(const SearchReadAhead&) = delete;

private:
    TReadCache* cache_;
    bool was_;
};

}  // namespace tarvik::cli
