// A whole FAT volume in memory: the drive opened, the Root and Deleted trees walked with
// their long names, and the first clusters of every file read through the FAT and
// consecutively; then the lost-data search over the clusters the input holds, its sizes
// taken from the contents, and its finds walked and read the same way.
#include "FuzzSupport.h"
#include "devices/Device.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "fat/FatStream.h"
#include "fat/Recoverable.h"
#include "platform/ByteSource.h"
#include "ports/Progress.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    if (size < 512) return 0;
    auto source = std::make_shared<platform::MemorySource>(std::vector<std::uint8_t>(data, data + size));
    EngineContext engine;  // quiet: no dialogs, no log
    auto device = DeviceOverSource(engine, source, false, std::make_shared<TReadCache>());
    TFATdrive drive;
    drive.Device = device.get();
    drive.SectorCount = static_cast<std::uint32_t>(size / 512);
    if (!drive.Open(true)) return 0;
    std::vector<std::uint8_t> buffer(4096);
    const auto readFile = [&](TItem& item) {
        if (auto* file = dynamic_cast<TFATFile*>(&item))
            for (const TFatMode mode : {TFatMode::Copy(1), TFatMode::Consecutive(), TFatMode::FreeClusters()}) {
                TFATStream stream(drive, mode, file->Size, file->FirstCluster);
                (void)stream.Read(buffer);
                (void)RecoverableShare(drive, *file, mode);
            }
        return true;
    };
    for (auto* top : {drive.RootFolder.get(), drive.DeletedFolder.get()})
        if (auto* folder = dynamic_cast<TFATDirectory*>(top)) {
            const bool deleted = top == drive.DeletedFolder.get();
            folder->ForEach(readFile, deleted, true, deleted);
        }

    // A volume may claim far more clusters than the input holds: the search stops at its end.
    const std::uint64_t sectors = size / 512;
    if (sectors <= drive.Layout.FirstDataSector || drive.Layout.SectorsPerCluster == 0) return 0;
    LostSearchSettings settings;
    settings.Last = static_cast<std::uint32_t>((sectors - drive.Layout.FirstDataSector) / drive.Layout.SectorsPerCluster + 1);
    settings.EstimateSizes = true;
    Progress progress;
    (void)drive.SearchLostData(settings, progress);
    for (const auto& item : *drive.LostFolder->Children) {
        readFile(*item);
        if (auto* folder = dynamic_cast<TFATDirectory*>(item.get())) folder->ForEach(readFile, false, true, false);
    }
    return 0;
}
