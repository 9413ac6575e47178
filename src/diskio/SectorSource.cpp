/*
 * Builds the sector sources the program reads disks through, one per drive and platform path. On
 * NT a source wraps a raw byte source opened from the context's raw devices and reads it directly
 * in bounded chunks; on 9x it keeps the context and the drive number and sends every sector read
 * to ReadPhysicalSectors or ReadLogicalSectors, with byte reads assembled from whole sectors by
 * readBySectors. OpenPhysicalSource and OpenLogicalSource pick the kind with IsWindowsNT and
 * report failures through an optional error string. A 9x source reaches the context's shared disk
 * state, so the context must outlive it.
 */
#include "diskio/SectorSource.h"

#include "diskio/DiskServices.h"
#include "diskio/Helpers.h"
#include "diskio/LogicalSectors.h"
#include "diskio/PhysicalSectors.h"
#include "diskio/TransferReads.h"
#include "ports/EngineContext.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tarvik {

namespace {

// Byte reads over sector reads, for the sources whose platform path moves only whole sectors.
platform::ReadStatus readBySectors(SectorSource& source, std::uint64_t offset, std::span<std::uint8_t> out) {
    const std::uint64_t bytesPerSector = source.sectorSize();
    // An empty read succeeds before any check, even past the end. Otherwise the whole range must
    // lie inside size() and the sector size be non-zero, or the result is an EIO failure naming
    // the full range.
    if (out.empty()) return platform::ReadStatus::success();
    if (bytesPerSector == 0 || offset > source.size() || source.size() - offset < out.size())
        return platform::ReadStatus::failure(EIO, offset, out.size());
    // With 512-byte sectors, offset 1,000 and 100 bytes: first 1, last 1,099 / 512 = 2, so two
    // sectors (1,024 bytes) are read and the copy starts 488 bytes in.
    const std::uint64_t first = offset / bytesPerSector;
    const std::uint64_t last = (offset + out.size() - 1) / bytesPerSector;
    std::vector<std::uint8_t> sectors(static_cast<std::size_t>((last - first + 1) * bytesPerSector));
    // Steps of 0xFFFF sectors because a sector call takes a 16-bit count; sectors beyond 32 bits
    // cannot be named and fail. No Ask is passed, so these reads never question the user.
    for (std::uint64_t s = first; s <= last; s += 0xFFFF) {
        const auto count = static_cast<std::uint16_t>(std::min<std::uint64_t>(0xFFFF, last - s + 1));
        const auto at = static_cast<std::size_t>((s - first) * bytesPerSector);
        if (s > UINT32_MAX ||
            !source.ReadSectors(static_cast<std::uint32_t>(s), count, nullptr,
                                std::span<std::uint8_t>(sectors).subspan(at, count * bytesPerSector)))
            return platform::ReadStatus::failure(EIO, offset, out.size());
    }
    const auto skip = static_cast<std::ptrdiff_t>(offset - first * bytesPerSector);
    std::copy_n(sectors.begin() + skip, out.size(), out.begin());
    return platform::ReadStatus::success();
}

// A whole physical drive on NT: byte reads go straight to the raw source and sector reads are
// split into 64 KiB chunks.
class NtPhysical : public SectorSource {
public:
    NtPhysical(std::shared_ptr<platform::ByteSource> raw, std::uint8_t drive, std::string linuxSource)
        : raw_(std::move(raw)), drive_(drive), linuxSource_(std::move(linuxSource)) {}
    platform::ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return raw_->readAt(offset, out);
    }
    std::uint64_t size() const override { return raw_->size(); }
    // Physical reads move 512-byte sectors whatever the disk reports.
    std::uint32_t sectorSize() const override { return kPhysicalSectorBytes; }
    // The disk's own sector size, at least 512: a 4,096-byte disk reports 4,096, and a source
    // reporting 0 gives 512.
    std::uint32_t DiskSectorBytes() const override { return std::max(raw_->sectorSize(), kPhysicalSectorBytes); }
    std::string name() const override { return raw_->name(); }
    // Falls back to the raw source's name when no Linux source was given.
    std::string LinuxSource() const override { return linuxSource_.empty() ? raw_->name() : linuxSource_; }
    // Straight reads of the raw source, which takes reads from any thread.
    bool ReadsFromAnyThread() const override { return true; }

    bool ReadSectors(std::uint32_t Sector, std::uint16_t Count, EngineContext* Ask,
                     std::span<std::uint8_t> Buffer) override {
        if (Count == 0) return true;
        if (Buffer.size() < std::size_t(Count) * kPhysicalSectorBytes) return false;
        // The prompt names the whole request; the handler exists only when Ask is given, otherwise
        // it is empty.
        const auto ask = [&](const platform::ReadStatus& failure) {
            return Ask->AskReadError(kNtReadErrorCaption, NtReadErrorText(static_cast<std::uint32_t>(failure.error), drive_,
                                                                     Sector, Count, failure.reason));
        };
        return ReadStraightInChunks(*raw_, std::uint64_t(Sector) * kPhysicalSectorBytes,
                                    Buffer.first(std::size_t(Count) * kPhysicalSectorBytes), kTransferBufferBytes,
                                    Ask ? TransferErrorHandler(ask) : TransferErrorHandler());
    }

private:
    std::shared_ptr<platform::ByteSource> raw_;
    std::uint8_t drive_;
    std::string linuxSource_;
};

// A volume on NT with its sector size from the caller; its reads never ask, so a failure just
// returns false.
class NtLogical : public SectorSource {
public:
    // Chunks hold at most 128 sectors and 64 KiB: 512-byte sectors give 65,536 bytes (128
    // sectors), 2,048-byte sectors also 65,536 (32 sectors).
    NtLogical(std::shared_ptr<platform::ByteSource> raw, std::uint32_t bytesPerSector, std::string linuxSource)
        : raw_(std::move(raw)), bytesPerSector_(bytesPerSector), linuxSource_(std::move(linuxSource)),
          chunkBytes_(std::min<std::size_t>(std::size_t(128) * bytesPerSector, 65536)) {}
    platform::ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return raw_->readAt(offset, out);
    }
    std::uint64_t size() const override { return raw_->size(); }
    std::uint32_t sectorSize() const override { return bytesPerSector_; }
    std::string name() const override { return raw_->name(); }
    std::string LinuxSource() const override { return linuxSource_.empty() ? raw_->name() : linuxSource_; }
    // Straight reads of the raw source, which takes reads from any thread.
    bool ReadsFromAnyThread() const override { return true; }

    bool ReadSectors(std::uint32_t Sector, std::uint16_t Count, EngineContext*, std::span<std::uint8_t> Buffer) override {
        if (Count == 0) return true;
        const std::size_t bytes = std::size_t(Count) * bytesPerSector_;
        // A zero sector size would make the byte count 0 and pass the buffer check, so it is
        // rejected here.
        if (bytesPerSector_ == 0 || Buffer.size() < bytes) return false;
        return ReadStraightInChunks(*raw_, std::uint64_t(Sector) * bytesPerSector_, Buffer.first(bytes), chunkBytes_,
                                    {});
    }

private:
    std::shared_ptr<platform::ByteSource> raw_;
    std::uint32_t bytesPerSector_;
    std::string linuxSource_;
    std::size_t chunkBytes_;
};

// The emulated 9x services, reached by drive number through their modules.
class Win9xPhysical : public SectorSource {
public:
    // bytes fixes size() at creation; OpenPhysicalSource derives it from the geometry.
    Win9xPhysical(EngineContext& engine, std::uint8_t drive, std::uint64_t bytes)
        : engine_(engine), drive_(drive), bytes_(bytes) {}
    platform::ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // Byte reads are built from sector reads, so they pass through the physical module and its
        // shared state in the context.
        return readBySectors(*this, offset, out);
    }
    std::uint64_t size() const override { return bytes_; }
    std::uint32_t sectorSize() const override { return kPhysicalSectorBytes; }
    std::string name() const override { return PhysicalDeviceName(drive_); }
    std::string LinuxSource() const override { return PhysicalDriveSource(engine_, drive_); }
    bool ReadSectors(std::uint32_t Sector, std::uint16_t Count, EngineContext* Ask,
                     std::span<std::uint8_t> Buffer) override {
        return ReadPhysicalSectors(engine_, drive_, Sector, Count, Ask, Buffer);
    }

private:
    // Held by reference: the context must outlive the source.
    EngineContext& engine_;
    std::uint8_t drive_;
    std::uint64_t bytes_;
};

class Win9xLogical : public SectorSource {
public:
    // bytes is 0 when the volume's geometry could not be read; non-empty byte reads then fail,
    // while sector reads still go to the module.
    Win9xLogical(EngineContext& engine, std::uint8_t letter, std::uint32_t bytesPerSector, std::uint64_t bytes)
        : engine_(engine), letter_(letter), bytesPerSector_(bytesPerSector), bytes_(bytes) {}
    platform::ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return readBySectors(*this, offset, out);
    }
    std::uint64_t size() const override { return bytes_; }
    std::uint32_t sectorSize() const override { return bytesPerSector_; }
    std::string name() const override { return LogicalDeviceName(letter_); }
    std::string LinuxSource() const override { return LogicalDriveSource(engine_, letter_); }
    bool ReadSectors(std::uint32_t Sector, std::uint16_t Count, EngineContext* Ask,
                     std::span<std::uint8_t> Buffer) override {
        return ReadLogicalSectors(engine_, letter_, Sector, Count, Ask, Buffer);
    }

private:
    EngineContext& engine_;
    std::uint8_t letter_;
    std::uint32_t bytesPerSector_;
    std::uint64_t bytes_;
};

}  // namespace

std::shared_ptr<SectorSource> NtPhysicalSource(std::shared_ptr<platform::ByteSource> raw, std::uint8_t drive,
                                               std::string linuxSource) {
    return std::make_shared<NtPhysical>(std::move(raw), drive, std::move(linuxSource));
}

std::shared_ptr<SectorSource> NtLogicalSource(std::shared_ptr<platform::ByteSource> raw, std::uint32_t bytesPerSector,
                                              std::string linuxSource) {
    return std::make_shared<NtLogical>(std::move(raw), bytesPerSector, std::move(linuxSource));
}

std::shared_ptr<SectorSource> OpenPhysicalSource(EngineContext& engine, std::uint8_t drive, std::string* error) {
    TDriveGeometry g;
    // The geometry query both checks that the drive answers and starts the physical module; for
    // 0x81 a failure sets error to "\\.\PhysicalDrive1: no such drive".
    if (!GetPhysicalGeometry(engine, drive, g)) {
        if (error) *error = PhysicalDeviceName(drive) + ": no such drive";
        return nullptr;
    }
    if (!IsWindowsNT(engine))
        return std::make_shared<Win9xPhysical>(engine, drive, std::uint64_t(g.TotalSectors) * kPhysicalSectorBytes);
    // On NT the geometry serves only as the existence check; size and reads come from the raw
    // device, whose open reports through error.
    std::shared_ptr<platform::ByteSource> raw = DisksOf(engine).RawDevices().open(PhysicalDeviceName(drive), error);
    return raw ? NtPhysicalSource(std::move(raw), drive, PhysicalDriveSource(engine, drive)) : nullptr;
}

std::shared_ptr<SectorSource> OpenLogicalSource(EngineContext& engine, std::uint8_t letter, std::uint32_t bytesPerSector,
                                                std::string* error) {
    // Rejected before any platform call, because both kinds of logical source compute byte
    // positions from it.
    if (bytesPerSector == 0) {
        if (error) *error = LogicalDeviceName(letter) + ": no sector size";
        return nullptr;
    }
    if (!IsWindowsNT(engine)) {
        TDriveGeometry g;
        // A volume whose geometry cannot be read still gets a source, with size 0.
        const std::uint64_t bytes =
            GetLogicalGeometry(engine, letter, g) ? std::uint64_t(g.TotalSectors) * bytesPerSector : 0;
        return std::make_shared<Win9xLogical>(engine, letter, bytesPerSector, bytes);
    }
    std::shared_ptr<platform::ByteSource> raw = DisksOf(engine).RawDevices().open(LogicalDeviceName(letter), error);
    return raw ? NtLogicalSource(std::move(raw), bytesPerSector, LogicalDriveSource(engine, letter)) : nullptr;
}

}  // namespace tarvik
