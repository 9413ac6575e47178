/*
 * Test doubles for disk access. SetUpTestDisk shapes a TDevice as a partitioned physical disk with
 * 512-byte sectors. FaultySource wraps another source to log reads and fail chosen byte ranges,
 * while PatternSource and numberedSectors give data whose bytes can be recomputed from their
 * offsets. FakeRawDevices serves named devices with geometry, drive type and volume information,
 * and counts open handles. ScriptedPrompt answers read-error questions from a queue. DiskScope
 * installs fresh DiskServices wired to these fakes in the shared engine and restarts disk I/O; its
 * destructor stops I/O and puts the previous services back.
 */
#include "DiskTestSupport.h"

#include "TestEngine.h"

#include "devices/Device.h"
#include "devices/ReadCache.h"
#include "diskio/DiskServices.h"
#include "diskio/LogicalSectors.h"
#include "diskio/PhysicalSectors.h"
#include "util/ByteView.h"

#include <algorithm>

namespace tarvik::test {

void SetUpTestDisk(TDevice& device, std::uint32_t totalSectors) {
    device.Access = daPhysical;
    device.DriveNumber = 0x80;
    device.BytesPerSector = 512;
    device.TotalSectors = totalSectors;
    device.Partitioned = 1;
    device.Name = "fixed disk #1";
}

// A fault covers [offset, offset + size) and fails the next `times` reads that overlap it; a
// negative count never runs out, and zero means the fault is spent.
void FaultySource::failBytes(std::uint64_t offset, std::uint64_t size, int times, int error) {
    faults_.push_back({offset, size, times, error});
}

// The lock serialises onRead, the read log and the fault counters across threads.
platform::ReadStatus FaultySource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::lock_guard lock(mutex_);
    if (onRead) onRead();
    reads.push_back({offset, out.size()});
    // The base read happens even when a fault then applies; only the first live fault that
    // overlaps counts down and sets the error.
    const platform::ReadStatus status = base_->readAt(offset, out);
    for (auto& f : faults_) {
        // The ranges are half-open: a 512-byte read at 1024 and a fault at 1536 do not overlap,
        // since 1536 < 1536 is false.
        const bool overlaps = offset < f.offset + f.size && f.offset < offset + out.size();
        if (!overlaps || f.times == 0) continue;
        if (f.times > 0) --f.times;
        // What a failed transfer leaves behind is not the disk's data.
        std::fill(out.begin(), out.end(), std::uint8_t{0xBD});
        // The failure carries the fault's error code with the whole read's offset and length, not
        // the fault's range.
        return platform::ReadStatus::failure(f.error, offset, out.size());
    }
    return status;
}

// The first 8 bytes of each 512-byte sector hold its sector number, little-endian; the other bytes
// come from the absolute offset. For example, offset 1027 is sector 2 at byte 3, which gives 2 >>
// 24 = 0.
std::uint8_t PatternSource::byteAt(std::uint64_t offset) {
    const std::uint64_t sector = offset / 512;
    const std::uint64_t at = offset % 512;
    if (at < 8) return static_cast<std::uint8_t>(sector >> (8 * at));
    return static_cast<std::uint8_t>((offset * 2654435761u) >> 13);
}

std::vector<std::uint8_t> PatternSource::expected(std::uint64_t offset, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = byteAt(offset + i);
    return bytes;
}

platform::ReadStatus PatternSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    // A read that runs past the end fails as a whole instead of being cut short; writing the test
    // as size_ - offset keeps offset + size from overflowing.
    if (offset > size_ || size_ - offset < out.size()) return platform::ReadStatus::failure(5, offset, out.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = byteAt(offset + i);
    return platform::ReadStatus::success();
}

// Each sector's first 4 bytes hold its index, and the rest hold (s + i) truncated to a byte, so
// byte 4 of sector 1 is 5.
std::shared_ptr<platform::MemorySource> numberedSectors(std::uint32_t sectors, std::uint32_t sectorBytes) {
    std::vector<std::uint8_t> bytes(std::size_t(sectors) * sectorBytes);
    for (std::uint32_t s = 0; s < sectors; ++s) {
        putLE(bytes, std::size_t(s) * sectorBytes, s, 4);
        for (std::uint32_t i = 4; i < sectorBytes; ++i) bytes[std::size_t(s) * sectorBytes + i] = static_cast<std::uint8_t>(s + i);
    }
    return std::make_shared<platform::MemorySource>(std::move(bytes), "numbered", sectorBytes);
}

namespace {
// A handle on a shared source that tells its owner when it is closed.
class HandleSource : public platform::ByteSource {
public:
    // Construction and destruction move the owner's counter, so it returns to its earlier value
    // once every handle is closed; the counter must outlive each handle.
    HandleSource(std::shared_ptr<platform::ByteSource> base, int& live) : base_(std::move(base)), live_(live) { ++live_; }
    ~HandleSource() override { --live_; }
    platform::ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return base_->readAt(offset, out);
    }
    std::uint64_t size() const override { return base_->size(); }
    std::uint32_t sectorSize() const override { return base_->sectorSize(); }
    std::string name() const override { return base_->name(); }

private:
    std::shared_ptr<platform::ByteSource> base_;
    int& live_;
};
}  // namespace

FakeRawDevices::Device& FakeRawDevices::add(const std::string& deviceName, std::shared_ptr<platform::ByteSource> source,
                                            std::uint32_t mediaType) {
    Device d;
    platform::DiskGeometry g;
    g.bytesPerSector = source->sectorSize();
    g.tracksPerCylinder = 255;
    g.sectorsPerTrack = 63;
    g.exactBytes = source->size();
    // Only whole cylinders of 255 × 63 sectors count: 16777216 bytes of 512-byte sectors give
    // 16777216 / 8225280 = 2, and exactBytes keeps the rest.
    g.cylinders = g.exactBytes / (255ull * 63 * g.bytesPerSector);
    g.mediaType = mediaType;
    d.geometry = g;
    // substr(4) drops a four-character prefix, so "\\.\C:" becomes "/fake/C:"; a name shorter than
    // four characters throws std::out_of_range.
    d.linuxPath = "/fake/" + deviceName.substr(4);
    d.source = std::move(source);
    // Adding a name again replaces its device; the returned reference lets the caller set the type
    // and volume.
    return devices[deviceName] = std::move(d);
}

std::unique_ptr<platform::ByteSource> FakeRawDevices::open(const std::string& deviceName, std::string* error) {
    // Every attempt is logged, even one that fails.
    opened.push_back(deviceName);
    const auto it = devices.find(deviceName);
    if (it == devices.end() || !it->second.source) {
        if (error) *error = deviceName + ": no such device";
        return nullptr;
    }
    return std::make_unique<HandleSource>(it->second.source, liveHandles);
}

std::optional<platform::DiskGeometry> FakeRawDevices::geometry(const std::string& deviceName) {
    const auto it = devices.find(deviceName);
    return it == devices.end() ? std::nullopt : it->second.geometry;
}

// Roots are matched by their drive letter as "\\.\X:"; a letter with no device gives Unknown.
platform::DriveType FakeRawDevices::driveType(const std::string& root) {
    const char letter = platform::letterOfDeviceName(root);
    const auto it = devices.find(std::string(R"(\\.\)") + letter + ":");
    return it == devices.end() ? platform::DriveType::Unknown : it->second.type;
}

std::optional<platform::VolumeInformation> FakeRawDevices::volumeInformation(const std::string& root) {
    const char letter = platform::letterOfDeviceName(root);
    const auto it = devices.find(std::string(R"(\\.\)") + letter + ":");
    return it == devices.end() ? std::nullopt : it->second.volume;
}

std::string FakeRawDevices::linuxSource(const std::string& deviceName) {
    const auto it = devices.find(deviceName);
    return it == devices.end() ? std::string() : it->second.linuxPath;
}

ReadErrorAnswer ScriptedPrompt::Ask(const std::string& caption, const std::string& text) {
    questions.push_back({caption, text});
    // Each question is logged first; once the queue is empty, every answer is Abort.
    if (answers_.empty()) return ReadErrorAnswer::Abort;
    const ReadErrorAnswer a = answers_.front();
    answers_.pop_front();
    return a;
}

void ScriptedPrompt::Warn(const std::string& caption, const std::string& text) { warnings.push_back({caption, text}); }

DiskScope::DiskScope(platform::PlatformFamily family) {
    auto disks = std::make_shared<DiskServices>(family);
    disks->UseRawDevices(&devices);
    disks->UseMachine(&machine);
    // exchange keeps the services it replaces, and the destructor restores them.
    previous_ = Engine().Disks.exchange(std::move(disks));
    Engine().Clock = &clock;
    Engine().Prompt = &prompt;
    // Resetting the cache keeps sectors read under an earlier scope from being served here.
    ReadCacheOf(Engine())->Reset();
    ReadCacheOf(Engine())->SetEnabled(true);
    restart();
}

// Both layers are stopped before they start, so restart also works while they are running.
void DiskScope::restart() {
    StopPhysicalDiskIo(Engine());
    StopLogicalDiskIo(Engine());
    StartPhysicalDiskIo(Engine(), &Engine());
    StartLogicalDiskIo(Engine(), &Engine());
}

// I/O stops first; then the cache is emptied and disabled, and the engine drops its pointers to
// this scope's clock and prompt, which end with the scope.
DiskScope::~DiskScope() {
    StopPhysicalDiskIo(Engine());
    StopLogicalDiskIo(Engine());
    ReadCacheOf(Engine())->Reset();
    ReadCacheOf(Engine())->SetEnabled(false);
    Engine().Prompt = nullptr;
    Engine().Clock = nullptr;
    Engine().Disks.store(std::move(previous_));
}

}  // namespace tarvik::test
