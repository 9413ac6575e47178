// Read-ahead for the life of a scope. A long sequential pass (the lost-drive search, the
// passes of the lost-data search) reads its device through the cache; a directory walk or a
// single large read inside such a pass reads straight. Each scope puts back what it found
// when it ends, however it ends, so scopes nest.
#pragma once

#include <cstdint>

namespace tarvik {

class TDevice;
class TReadCache;

enum class ReadAhead : std::uint8_t {
    Off,  // reads go straight to the device
    On,   // reads may be served from and fill the cache
};

class ReadAheadScope {
public:
    // Switches the device's reads through the cache on or off; no device, nothing to switch.
    ReadAheadScope(TDevice* device, ReadAhead use);
    // A front end that applies no cache option and measures no device at opening (the command
    // line) gives a search the cache itself: the cache switched on, and a device that was never
    // measured reads a whole line ahead (images and today's disks serve that at once). Whether
    // reads use it is left to the search.
    struct CacheForSearch {};
    ReadAheadScope(TDevice* device, CacheForSearch);
    ~ReadAheadScope();
    ReadAheadScope(const ReadAheadScope&) = delete;
    ReadAheadScope& operator=(const ReadAheadScope&) = delete;

private:
    // What the scope switched, and how it was: a scope puts back only what it changed.
    TDevice* device_ = nullptr;
    TReadCache* cache_ = nullptr;
    bool wasActive_ = false;
    bool wasEnabled_ = false;
};

}  // namespace tarvik
