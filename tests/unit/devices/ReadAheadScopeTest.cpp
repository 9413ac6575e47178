// The read-ahead switch of a scope: nested scopes put back what they found, a search of the
// command line gets the cache and a whole line for an unmeasured device, and neither kind
// touches what the other switches.
#include "devices/Device.h"
#include "TestEngine.h"
#include "devices/ReadAheadScope.h"
#include "devices/ReadCache.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(ReadAheadScope, NestedScopesPutBackWhatTheyFound) {
    TDevice device{tarvik::test::Engine(), nullptr, std::make_shared<TReadCache>()};
    {
        const ReadAheadScope pass(&device, ReadAhead::On);
        EXPECT_TRUE(device.CacheActive);
        {
            const ReadAheadScope walk(&device, ReadAhead::Off);
            EXPECT_FALSE(device.CacheActive);
        }
        EXPECT_TRUE(device.CacheActive);
        EXPECT_FALSE(device.Cache->Enabled());  // the option is not the scope's to change
    }
    EXPECT_FALSE(device.CacheActive);
    device.CacheActive = true;
    { const ReadAheadScope straight(&device, ReadAhead::Off); }
    EXPECT_TRUE(device.CacheActive);
    const ReadAheadScope none(nullptr, ReadAhead::On);  // a drive without a device
}

TEST(ReadAheadScope, ASearchOfTheCommandLineGetsTheCacheAndAWholeLine) {
    struct Case {
        std::uint16_t bytesPerSector;
        std::uint32_t readAhead, expected;
    };
    for (const Case c : {Case{512, 0, 4096}, Case{4096, 0, 512}, Case{512, 300, 300}}) {
        TDevice device{tarvik::test::Engine(), nullptr, std::make_shared<TReadCache>()};
        device.BytesPerSector = c.bytesPerSector;
        device.ReadAhead = c.readAhead;
        {
            const ReadAheadScope search(&device, ReadAheadScope::CacheForSearch{});
            EXPECT_TRUE(device.Cache->Enabled());
            EXPECT_FALSE(device.CacheActive);  // the search itself switches its reads
            EXPECT_EQ(device.ReadAhead, c.expected);
        }
        EXPECT_FALSE(device.Cache->Enabled());
        EXPECT_EQ(device.ReadAhead, c.expected);  // kept for the device's next search
    }
}

}  // namespace
}  // namespace tarvik
