// TDeviceList: the order of detection, what is kept, the devices' fields, names and sizes,
// and the progress texts; on the Linux path and on the emulated 9x services.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "devices/DeviceList.h"
#include "ports/Log.h"
#include "ports/Progress.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::DiskScope;
using test::FaultySource;
using test::PatternSource;

std::unique_ptr<TDevice> deviceOf(TDeviceAccess access, TDeviceKind kind, std::uint32_t sectors, std::uint8_t drive = 0) {
    auto d = std::make_unique<TDevice>(tarvik::test::Engine(), nullptr);
    d->Access = access;
    d->Kind = kind;
    d->TotalSectors = sectors;
    d->DriveNumber = drive;
    return d;
}

TEST(DeviceName, ByKindIndexAndSize) {
    struct Case {
        TDeviceAccess access;
        TDeviceKind kind;
        std::uint32_t sectors;
        std::uint8_t drive;
        std::int32_t index;
        const char* name;
    };
    const Case cases[] = {
        {daPhysical, dkFloppy, 2880, 0, 0, "floppy disk #1   (1.41 MB)"},
        {daPhysical, dkFixed, 78156225, 0x80, 1, "fixed disk #2   (37.27 GB)"},
        {daPhysical, dkRemovable, 2047000, 0x81, 2, "removable disk #3   (999.51 MB)"},
        {daPhysical, dkFixed, 2048000, 0x82, 3, "fixed disk #4   (0.98 GB)"},
        {daPhysical, dkCDROM, 2048, 0x83, 4, "CD-ROM #5   (1.00 MB)"},
        {daPhysical, dkRemote, 0, 0x84, 5, "unknown disk #6   (0.00 MB)"},
        {daLogical, dkFixed, 204800, 3, 6, "Windows drive C:   (100.00 MB)"},
        {daLogical, dkRemovable, 2880, 1, 0, "Windows drive A:   (1.41 MB)"},
        {static_cast<TDeviceAccess>(2), dkFixed, 2880, 1, 0, ""},
    };
    for (const auto& c : cases) {
        const auto d = deviceOf(c.access, c.kind, c.sectors, c.drive);
        EXPECT_EQ(DeviceDisplayName(*d, c.index, true), c.name);
    }
    EXPECT_EQ(DeviceDisplayName(*deviceOf(daPhysical, dkFixed, 78156225), 1, false), "fixed disk #2");
    EXPECT_EQ(DeviceDisplayName(*deviceOf(daLogical, dkFixed, 78156225, 26), 1, false), "Windows drive Z:");
}

TEST(DeviceList, OwnsItsDevicesAndFindsThem) {
    TDeviceList list(tarvik::test::Engine());
    TDevice* first = list.Add(deviceOf(daPhysical, dkFixed, 100));
    TDevice* second = list.Add(deviceOf(daPhysical, dkFloppy, 2880));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(1), second);
    EXPECT_EQ(list.Items(2), nullptr);
    EXPECT_EQ(list.Items(-1), nullptr);
    EXPECT_EQ(list.IndexOf(first), 0);
    EXPECT_EQ(list.IndexOf(second), 1);
    TDevice stranger(tarvik::test::Engine(), nullptr);
    EXPECT_EQ(list.IndexOf(&stranger), -1);
    EXPECT_EQ(list.GetName(1, false), "floppy disk #2");
    EXPECT_EQ(list.GetName(5, true), "");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Records what the progress display was told to show.
class RecordingProgress : public Progress {
public:
    using Progress::Progress;
    std::vector<std::string> firstLines;
    int pumps = 0;
    void PumpMessages() override { ++pumps; }

protected:
    void showTexts() override { firstLines.push_back(Line(0)); }
};

class LogCapture : public LogSink {
public:
    std::vector<std::string> lines;
    void Add(const std::string& line) override { lines.push_back(line); }
};

// Every read moves the clock 1 ms, so each measurement takes 100 reads.
std::shared_ptr<FaultySource> timedSource(DiskScope& scope, std::uint64_t bytes, std::uint32_t sectorSize = 512) {
    auto s = std::make_shared<FaultySource>(std::make_shared<PatternSource>(bytes, sectorSize));
    s->onRead = [&scope] { scope.clock.advance(1); };
    return s;
}

TEST(DeviceListDetect, PhysicalNumbersFirstThenTheFatLetters) {
    DiskScope scope;
    auto& devices = scope.devices;
    devices.add(R"(\\.\A:)", timedSource(scope, 2880 * 512), 2);
    devices.devices[R"(\\.\A:)"].type = platform::DriveType::Removable;
    devices.devices[R"(\\.\A:)"].volume = platform::VolumeInformation{"", "FAT12"};
    devices.add(R"(\\.\PhysicalDrive0)", timedSource(scope, 78156225ull * 512));
    devices.add(R"(\\.\PhysicalDrive1)", timedSource(scope, 64ull << 20), platform::kMediaRemovable);
    devices.add(R"(\\.\C:)", timedSource(scope, 32ull << 20)).volume = platform::VolumeInformation{"DATA", "fat32"};
    devices.add(R"(\\.\D:)", timedSource(scope, 32ull << 20)).volume = platform::VolumeInformation{"", "NTFS"};
    auto& cd = devices.add(R"(\\.\E:)", timedSource(scope, 32ull << 20, 2048));
    cd.type = platform::DriveType::CdRom;
    cd.volume = platform::VolumeInformation{"DISC", "CDFS"};
    auto& stick = devices.add(R"(\\.\F:)", timedSource(scope, 16ull << 20), platform::kMediaRemovable);
    stick.type = platform::DriveType::Removable;
    stick.volume = platform::VolumeInformation{"", "FAT16"};
    devices.add(R"(\\.\G:)", timedSource(scope, 16ull << 20));  // no file system the probe knows

    LogCapture log;
    tarvik::test::Engine().LogLines = &log;
    RecordingProgress progress(scope.clock);
    TDeviceList list(tarvik::test::Engine());
    list.Detect(&progress);
    tarvik::test::Engine().LogLines = nullptr;

    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Items(i)->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"floppy disk #1   (1.41 MB)", "fixed disk #2   (37.27 GB)",
                                               "removable disk #3   (64.00 MB)", "Windows drive A:   (1.41 MB)",
                                               "Windows drive C:   (32.00 MB)", "Windows drive F:   (16.00 MB)"}));
    struct Fields {
        TDeviceAccess access;
        TDeviceKind kind;
        std::uint8_t drive;
        std::uint16_t flags, partitioned;
    };
    const Fields expected[] = {{daPhysical, dkFloppy, 0x00, 1, 0}, {daPhysical, dkFixed, 0x80, 0, 1},
                               {daPhysical, dkRemovable, 0x81, 1, 1}, {daLogical, dkRemovable, 1, 1, 0},
                               {daLogical, dkFixed, 3, 0, 0},        {daLogical, dkRemovable, 6, 1, 0}};
    ASSERT_EQ(list.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        const TDevice& d = *list.Items(i);
        EXPECT_EQ(d.Access, expected[i].access) << i;
        EXPECT_EQ(d.Kind, expected[i].kind) << i;
        EXPECT_EQ(d.DriveNumber, expected[i].drive) << i;
        EXPECT_EQ(d.Flags, expected[i].flags) << i;
        EXPECT_EQ(d.Partitioned, expected[i].partitioned) << i;
        EXPECT_EQ(d.BytesPerSector, 512) << i;
        EXPECT_EQ(d.ReadAhead, 1000u) << i;  // 100 reads in 100 ms
        EXPECT_FALSE(d.CacheActive) << i;
    }
    EXPECT_EQ(list.Items(1)->TotalSectors, 78156225u);
    EXPECT_EQ(list.Items(1)->LinuxSource(), "/fake/PhysicalDrive0");

    // One pump per BIOS number and per letter that answers the geometry query (A, C..G).
    EXPECT_EQ(progress.pumps, 256 + 6);
    EXPECT_NE(std::find(progress.firstLines.begin(), progress.firstLines.end(), "Checking BIOS drive 255"),
              progress.firstLines.end());
    EXPECT_EQ(progress.Caption(), "Scanning drives");
    EXPECT_EQ(progress.Line(0), "Checking Windows drive G:\\");
    EXPECT_EQ(progress.Line(1), "Please wait...");
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0], "detect devices...");
}

TEST(DeviceListDetect, OnTheWin9xServices) {
    DiskScope scope{platform::PlatformFamily::Windows9x};
    scope.machine.biosDrives[0x00] = {timedSource(scope, 2880 * 512), 80, 2, 18, true};
    scope.machine.biosDrives[0x80] = {timedSource(scope, 4 * 16065 * 512), 4, 255, 63, false};
    platform::win9x::DosDrive c;
    c.source = timedSource(scope, 16ull << 20);
    c.cylinders = 2;
    c.heads = 255;
    c.sectorsPerTrack = 63;
    c.fileSystem = "FAT16";
    scope.machine.dosDrives[3] = c;
    platform::win9x::DosDrive d = c;
    d.fileSystem = "NTFS";
    scope.machine.dosDrives[4] = d;
    scope.restart();

    TDeviceList list(tarvik::test::Engine());
    list.Detect(nullptr);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->Name, "floppy disk #1   (1.41 MB)");
    EXPECT_EQ(list.Items(1)->Name, "fixed disk #2   (31.38 MB)");
    EXPECT_EQ(list.Items(2)->Name, "Windows drive C:   (15.69 MB)");
    EXPECT_EQ(list.Items(2)->TotalSectors, 2u * 255 * 63);
    EXPECT_EQ(list.Items(0)->ReadAhead, 1000u);
    std::vector<std::uint8_t> buffer(512);
    ASSERT_TRUE(list.Items(1)->ReadSectors(7, 1, false, buffer));
    EXPECT_EQ(buffer, PatternSource::expected(7 * 512, 512));
}

}  // namespace
}  // namespace tarvik
