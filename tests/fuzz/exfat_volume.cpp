// A whole exFAT volume in memory: the drive opened (main or backup boot region, bitmap,
// up-case table, label), the Root and Deleted trees walked, and the first bytes of every file
// read as its stream says, consecutively and over the free clusters only.
#include "FuzzSupport.h"
#include "devices/Device.h"
#include "exfat/ExfatDrive.h"
#include "exfat/ExfatItems.h"
#include "platform/ByteSource.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    if (size < 512) return 0;
    auto source = std::make_shared<platform::MemorySource>(std::vector<std::uint8_t>(data, data + size));
    EngineContext engine;  // quiet: no dialogs, no log
    auto device = DeviceOverSource(engine, source, false, std::make_shared<TReadCache>());
    TExfatDrive drive;
    drive.Device = device.get();
    drive.SectorCount = static_cast<std::uint32_t>(size / 512);
    if (!drive.Open(true)) return 0;
    std::vector<std::uint8_t> buffer(4096);
    const auto readFile = [&](TItem& item) {
        if (auto* file = dynamic_cast<TExfatFile*>(&item))
            for (const auto way : {TExfatDrive::ReadWay::ByState, TExfatDrive::ReadWay::Consecutive,
                                   TExfatDrive::ReadWay::AsStreamSays, TExfatDrive::ReadWay::FreeClustersOnly}) {
                const auto place = file->Place(way);
                const auto route = drive.RouteOf(place);
                (void)drive.ReadStream(place, route, 0, buffer);
                (void)drive.FreeShare(route);
            }
        return true;
    };
    for (auto* top : {drive.RootFolder.get(), drive.DeletedFolder.get()})
        if (auto* folder = dynamic_cast<TExfatDirectory*>(top)) {
            const bool deleted = top == drive.DeletedFolder.get();
            folder->ForEach(readFile, deleted, true, deleted);
        }
    return 0;
}
