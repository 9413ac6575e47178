// Sources and devices for the disk-layer tests: a source that fails chosen bytes and logs
// every read (FaultySource), a large source computed from its offsets (PatternSource), a set
// of raw devices under the tests' control (FakeRawDevices), scripted answers to the
// Abort/Retry/Ignore question (ScriptedPrompt), and a scope that installs them all.
#pragma once

#include "platform/ByteSource.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/RawDevices.h"
#include "platform/win9x/Win9xMachine.h"
#include "ports/ReadErrorPrompt.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <mutex>
#include <vector>

namespace tarvik {
class DiskServices;
class TDevice;
}

namespace tarvik::test {

// A device made over a test source as the device list makes a whole disk: read by the
// physical path (BIOS 0x80), 512-byte sectors, a partition table, named "fixed disk #1".
void SetUpTestDisk(TDevice& device, std::uint32_t totalSectors);

struct ReadRecord {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Wraps a source: reads that touch a bad byte range fail (leaving 0xBD in the buffer),
// each range for a given number of times (or for ever); every read is logged. Reads from
// several threads at once take turns.
class FaultySource : public platform::ByteSource {
public:
    explicit FaultySource(std::shared_ptr<platform::ByteSource> base) : base_(std::move(base)) {}
    // Reads touching [offset, offset + size) fail `times` times (-1: always).
    void failBytes(std::uint64_t offset, std::uint64_t size, int times = -1, int error = 5);
    void failSectors(std::uint64_t sector, std::uint64_t count, std::uint32_t sectorBytes = 512, int times = -1) {
        failBytes(sector * sectorBytes, count * sectorBytes, times);
    }
    platform::ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::uint64_t size() const override { return base_->size(); }
    std::uint32_t sectorSize() const override { return base_->sectorSize(); }
    std::string name() const override { return base_->name(); }

    std::vector<ReadRecord> reads;
    std::function<void()> onRead;  // called before every read (to move a clock)
    void clearLog() { reads.clear(); }

private:
    struct Fault {
        std::uint64_t offset, size;
        int times, error;
    };
    std::shared_ptr<platform::ByteSource> base_;
    std::vector<Fault> faults_;
    std::mutex mutex_;
};

// Bytes computed from their offset: each 512-byte sector starts with its sector number
// (u64) and goes on with a pattern of the offset. Any size, no storage.
class PatternSource : public platform::ByteSource {
public:
    explicit PatternSource(std::uint64_t size, std::uint32_t sectorSize = 512) : size_(size), sectorSize_(sectorSize) {}
    platform::ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::uint64_t size() const override { return size_; }
    std::uint32_t sectorSize() const override { return sectorSize_; }
    std::string name() const override { return "pattern"; }
    static std::uint8_t byteAt(std::uint64_t offset);
    static std::vector<std::uint8_t> expected(std::uint64_t offset, std::size_t size);

private:
    std::uint64_t size_;
    std::uint32_t sectorSize_;
};

std::shared_ptr<platform::MemorySource> numberedSectors(std::uint32_t sectors, std::uint32_t sectorBytes = 512);

// Devices by system name, each with its source, geometry and type; opens are counted.
class FakeRawDevices : public platform::RawDevices {
public:
    struct Device {
        std::shared_ptr<platform::ByteSource> source;
        std::optional<platform::DiskGeometry> geometry;
        platform::DriveType type = platform::DriveType::Fixed;
        std::optional<platform::VolumeInformation> volume;
        std::string linuxPath;
    };
    // Adds a device; geometry defaults to 255 heads, 63 sectors per track, exact size.
    Device& add(const std::string& deviceName, std::shared_ptr<platform::ByteSource> source,
                std::uint32_t mediaType = platform::kMediaFixed);

    std::unique_ptr<platform::ByteSource> open(const std::string& deviceName, std::string* error) override;
    std::optional<platform::DiskGeometry> geometry(const std::string& deviceName) override;
    platform::DriveType driveType(const std::string& root) override;
    std::optional<platform::VolumeInformation> volumeInformation(const std::string& root) override;
    std::string linuxSource(const std::string& deviceName) override;

    std::map<std::string, Device> devices;
    std::vector<std::string> opened;  // every open, in order
    int liveHandles = 0;
};

// Answers in order; Abort once the script is used up. Records every question.
class ScriptedPrompt : public ReadErrorPrompt {
public:
    ScriptedPrompt() = default;
    explicit ScriptedPrompt(std::deque<ReadErrorAnswer> answers) : answers_(std::move(answers)) {}
    ReadErrorAnswer Ask(const std::string& caption, const std::string& text) override;
    void Warn(const std::string& caption, const std::string& text) override;
    struct Question {
        std::string caption, text;
    };
    std::vector<Question> questions;
    std::vector<Question> warnings;

private:
    std::deque<ReadErrorAnswer> answers_;
};

// Gives the test engine (test::Engine()) disk services of its own for one test, over the
// fakes: raw devices, the 9x machine, the platform family (the disk modules are started on
// it); puts in the prompt and the clock; the cache is emptied and enabled as asked. On
// leaving, the engine has its services from before again.
class DiskScope {
public:
    explicit DiskScope(platform::PlatformFamily family = platform::PlatformFamily::WindowsNT);
    ~DiskScope();
    DiskScope(const DiskScope&) = delete;
    DiskScope& operator=(const DiskScope&) = delete;

    // Starts the disk modules again, after the machine or devices were set up.
    void restart();

    FakeRawDevices devices;
    platform::win9x::Win9xMachine machine;
    ScriptedPrompt prompt;
    platform::ManualClock clock;

private:
    std::shared_ptr<DiskServices> previous_;
};

}  // namespace tarvik::test
