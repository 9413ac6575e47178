#include "devices/Device.h"

#include "devices/ReadCache.h"
#include "diskio/LogicalSectors.h"
#include "diskio/PhysicalSectors.h"
#include "platform/Clock.h"

#include <algorithm>
#include <vector>

namespace tarvik {

namespace {
constexpr std::uint32_t kMeasureMs = 100;
constexpr std::uint32_t kSmallestMeasuredDevice = 2048;
}  // namespace

TDevice::TDevice(EngineContext& engine, std::shared_ptr<platform::ByteSource> source,
                 std::shared_ptr<TReadCache> cache)
    : Cache(cache ? std::move(cache) : ReadCacheOf(engine)), engine_(engine) {
    if (auto sectors = std::dynamic_pointer_cast<SectorSource>(source))
        source_ = std::move(sectors);
    else if (source)
        source_ = NtPhysicalSource(std::move(source));
}

TDevice::~TDevice() {
    if (Cache) Cache->Forget(this);
}

std::unique_ptr<TDevice> DeviceOverSource(EngineContext& engine, std::shared_ptr<platform::ByteSource> source,
                                          bool partitioned, std::shared_ptr<TReadCache> cache) {
    const std::uint64_t sectors = source ? source->size() / kPhysicalSectorBytes : 0;
    // A disk reads by the physical path, which asks about failed reads; a volume by the
    // logical one, which does not.
    std::shared_ptr<platform::ByteSource> path;
    if (source && !std::dynamic_pointer_cast<SectorSource>(source))
        path = partitioned ? NtPhysicalSource(std::move(source))
                           : NtLogicalSource(std::move(source), kPhysicalSectorBytes);
    else
        path = std::move(source);
    auto device = std::make_unique<TDevice>(engine, std::move(path), std::move(cache));
    device->Access = partitioned ? daPhysical : daLogical;
    device->DriveNumber = partitioned ? 0x80 : 0;
    device->Kind = dkFixed;
    device->TotalSectors = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, UINT32_MAX));
    device->BytesPerSector = static_cast<std::uint16_t>(kPhysicalSectorBytes);
    device->Partitioned = partitioned ? 1 : 0;
    return device;
}

bool TDevice::ReadSectors(std::uint32_t Sector, std::uint16_t Count, bool ShowErrors,
                          std::span<std::uint8_t> Buffer) {
    // Nothing to read: without this a cached lookup of 0 sectors at sector 0 would wrap.
    if (Count == 0) return true;
    if (Buffer.size() < std::size_t(Count) * BytesPerSector) return false;
    if (Cache && Cache->Enabled() && CacheActive && ReadAhead > 0 && BytesPerSector > 0 && Sector < TotalSectors)
        return Cache->Read(*this, Sector, Count, ShowErrors, Buffer);
    return ReadDirect(Sector, Count, ShowErrors, Buffer);
}

bool TDevice::ReadDirect(std::uint32_t Sector, std::uint16_t Count, bool ShowErrors, std::span<std::uint8_t> Buffer) {
    return source_ && source_->ReadSectors(Sector, Count, ShowErrors ? &engine_ : nullptr, Buffer);
}

void TDevice::MeasureReadAhead() {
    if (TotalSectors < kSmallestMeasuredDevice) {
        ReadAhead = 0;
        return;
    }
    // One sector of the device's size (the work buffer is 2,048 bytes, or more for larger sectors).
    std::vector<std::uint8_t> work(std::max<std::size_t>(2048, BytesPerSector));
    SetCacheActive(false);
    bool ok = ReadSectors(0, 1, false, work);
    if (!ok) {
        ReadAhead = 0;
        return;
    }
    const platform::Clock& clock = engine_.clock();
    const std::uint32_t start = clock.tickMs();
    std::uint32_t i = 0;
    // The difference keeps the rule right when the tick count wraps during the measurement.
    // The end of the device ends the measurement too: a device read whole within the time
    // is fast, not failing.
    while (ok && clock.tickMs() - start < kMeasureMs && i < TotalSectors) {
        ok = ReadSectors(i, 1, false, work);
        ++i;
    }
    if (!ok) {
        ReadAhead = 0;
        return;
    }
    ReadAhead = i <= 1 ? 1 : i * 10;
    if (BytesPerSector > 0 && std::uint64_t(ReadAhead) * BytesPerSector > kCacheLineBytes)
        ReadAhead = kCacheLineBytes / BytesPerSector;
}

std::string TDevice::LinuxSource() const {
    return source_ ? source_->LinuxSource() : std::string();
}

}  // namespace tarvik
