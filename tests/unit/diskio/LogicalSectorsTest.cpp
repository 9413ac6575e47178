// Logical sector access (drive letters) on the Linux path and on the emulated 9x services.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "diskio/DiskServices.h"
#include "diskio/LogicalSectors.h"
#include "util/ByteView.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using platform::win9x::DiocRegisters;
using platform::win9x::DosDrive;
using test::DiskScope;
using test::FaultySource;
using test::PatternSource;

// Drives are numbered from 1 for A:, so C: is 3, D: is 4 and E: is 5. C: holds 32 MiB in 512-byte
// sectors, D: 8 MiB in 4096-byte sectors.
struct NtLogical : ::testing::Test {
    DiskScope scope;
    std::shared_ptr<FaultySource> c = std::make_shared<FaultySource>(std::make_shared<PatternSource>(32 << 20));
    std::shared_ptr<FaultySource> d = std::make_shared<FaultySource>(std::make_shared<PatternSource>(8 << 20, 4096));
    NtLogical() {
        scope.devices.add(R"(\\.\C:)", c);
        scope.devices.add(R"(\\.\D:)", d);
        // E: has no FaultySource around it since only its type and geometry are checked.
        scope.devices.add(R"(\\.\E:)", std::make_shared<PatternSource>(1 << 20)).type = platform::DriveType::CdRom;
    }
};

TEST_F(NtLogical, KeepsOneVolumeHandle) {
    std::vector<std::uint8_t> buffer(4096);
    ASSERT_TRUE(ReadLogicalSectors(tarvik::test::Engine(), 3, 0, 1, &tarvik::test::Engine(), buffer));
    ASSERT_TRUE(ReadLogicalSectors(tarvik::test::Engine(), 3, 1, 1, &tarvik::test::Engine(), buffer));
    // Two reads of C: open it once; the handle is kept between calls.
    EXPECT_EQ(scope.devices.opened, std::vector<std::string>{R"(\\.\C:)"});
    ASSERT_TRUE(ReadLogicalSectors(tarvik::test::Engine(), 4, 0, 1, &tarvik::test::Engine(), buffer));
    EXPECT_EQ(scope.devices.opened, (std::vector<std::string>{R"(\\.\C:)", R"(\\.\D:)"}));
    // Opening D: has closed C:'s handle, so one volume handle is open at a time.
    EXPECT_EQ(scope.devices.liveHandles, 1);
}

TEST_F(NtLogical, PositionsBySectorSizeAndChunksBy128SectorsAnd64KiB) {
    std::vector<std::uint8_t> buffer(300 * 512);
    // Sector 1000 at 512 bytes is offset 512000. The 300 sectors go as 128 + 128 + 44, and 44 ×
    // 512 = 22528 bytes.
    ASSERT_TRUE(ReadLogicalSectors(tarvik::test::Engine(), 3, 1000, 300, &tarvik::test::Engine(), buffer));
    ASSERT_EQ(c->reads.size(), 3u);
    EXPECT_EQ(c->reads[0].offset, 512000u);
    EXPECT_EQ(c->reads[0].size, 65536u);
    EXPECT_EQ(c->reads[1].size, 65536u);
    EXPECT_EQ(c->reads[2].size, 22528u);
    EXPECT_EQ(buffer, PatternSource::expected(512000, buffer.size()));

    // 4,096-byte sectors: shifted by 12, chunks of 16 sectors (64 KiB).
    std::vector<std::uint8_t> big(20 * 4096);
    // 3 × 4096 is the offset; 20 sectors go as 16 + 4.
    ASSERT_TRUE(ReadLogicalSectors(tarvik::test::Engine(), 4, 3, 20, &tarvik::test::Engine(), big));
    ASSERT_EQ(d->reads.size(), 2u);
    EXPECT_EQ(d->reads[0].offset, 3u * 4096);
    EXPECT_EQ(d->reads[0].size, 65536u);
    EXPECT_EQ(d->reads[1].size, 4u * 4096);
}

TEST_F(NtLogical, FailuresReturnFalseWithoutAQuestion) {
    c->failSectors(5, 1);
    std::vector<std::uint8_t> buffer(10 * 512);
    // Sector 5 fails and the whole request returns false; the NT path asks no question on any
    // failure.
    EXPECT_FALSE(ReadLogicalSectors(tarvik::test::Engine(), 3, 0, 10, &tarvik::test::Engine(), buffer));
    EXPECT_FALSE(ReadLogicalSectors(tarvik::test::Engine(), 3, 0, 11, &tarvik::test::Engine(), buffer));  // buffer too short
    EXPECT_FALSE(ReadLogicalSectors(tarvik::test::Engine(), 26, 0, 1, &tarvik::test::Engine(), buffer));  // no such letter
    // Drive 0 names no letter.
    EXPECT_FALSE(ReadLogicalSectors(tarvik::test::Engine(), 0, 0, 1, &tarvik::test::Engine(), buffer));
    EXPECT_TRUE(scope.prompt.questions.empty());
    // A zero count succeeds even with an empty buffer.
    EXPECT_TRUE(ReadLogicalSectors(tarvik::test::Engine(), 3, 0, 0, &tarvik::test::Engine(), {}));
}

TEST_F(NtLogical, CdRomGeometry) {
    TDriveGeometry g;
    ASSERT_TRUE(GetLogicalGeometry(tarvik::test::Engine(), 5, g));
    // The CD-ROM reports its kind and 2048-byte sectors with no cylinder figures, and the query
    // leaves no handle open.
    EXPECT_EQ(g, (TDriveGeometry{gkCDROM, 1, 0, 0, 0, 2048, 0}));
    EXPECT_EQ(scope.devices.liveHandles, 0);
    ASSERT_TRUE(GetLogicalGeometry(tarvik::test::Engine(), 3, g));
    EXPECT_EQ(g.GeometryKind, gkFixed);
    // 32 MiB / 512 = 65536 sectors.
    EXPECT_EQ(g.TotalSectors, 65536u);
    // Drive 7 is G:, which has no device.
    EXPECT_FALSE(GetLogicalGeometry(tarvik::test::Engine(), 7, g));
}

// The 9x side: C: a FAT16 volume, D: a CD-ROM, A: a 1.44 MB floppy.
struct Win9xLogical : ::testing::Test {
    DiskScope scope{platform::PlatformFamily::Windows9x};
    std::shared_ptr<FaultySource> c = std::make_shared<FaultySource>(std::make_shared<PatternSource>(8 << 20));
    std::shared_ptr<FaultySource> cd = std::make_shared<FaultySource>(std::make_shared<PatternSource>(4 << 20, 2048));
    Win9xLogical() {
        DosDrive fixed;
        fixed.source = c;
        fixed.cylinders = 1;
        fixed.heads = 255;
        fixed.sectorsPerTrack = 63;
        scope.machine.dosDrives[3] = fixed;
        DosDrive cdrom;
        cdrom.source = cd;
        cdrom.cdrom = true;
        cdrom.type = platform::DriveType::CdRom;
        scope.machine.dosDrives[4] = cdrom;
        DosDrive floppy;
        floppy.source = std::make_shared<PatternSource>(2880 * 512);
        // Device type 7 with attributes 0 gives a floppy (see the IoctlDeviceTypes table); 80 × 2
        // × 18 = 2880 sectors.
        floppy.deviceType = 7;
        floppy.attributes = 0;
        floppy.cylinders = 80;
        floppy.heads = 2;
        floppy.sectorsPerTrack = 18;
        floppy.type = platform::DriveType::Removable;
        scope.machine.dosDrives[1] = floppy;
    }
    // Picks from the emulated machine's call log the calls to one device with one function code,
    // in call order.
    std::vector<platform::win9x::ServiceCall> callsTo(const std::string& device, std::uint32_t code) const {
        std::vector<platform::win9x::ServiceCall> out;
        for (const auto& call : scope.machine.calls)
            if (call.device == device && call.code == code) out.push_back(call);
        return out;
    }
};

struct VersionCase {
    std::uint32_t major, minor;
    const char* servicePack;
    bool fat32Api;
};

TEST_F(Win9xLogical, TheFat32ServicesDecideTheReadCall) {
    // The table pins the rule as shown: 4.10 and 4.90 have the FAT32 services; 4.0 has them only
    // when the service pack text is B, spaces around it allowed, and not with C or an empty text.
    const VersionCase cases[] = {{4, 0, "  B  ", true}, {4, 0, "C", false}, {4, 10, "", true},
                                 {4, 0, "", false},     {4, 90, " ", true}};
    for (const auto& v : cases) {
        scope.machine.version = {1, v.major, v.minor, v.servicePack};
        scope.machine.calls.clear();
        EXPECT_EQ(HasFat32Api(tarvik::test::Engine()), v.fat32Api) << v.major << "." << v.minor << " '" << v.servicePack << "'";
        std::vector<std::uint8_t> buffer(4 * 512);
        ASSERT_TRUE(ReadLogicalSectors(tarvik::test::Engine(), 3, 100, 4, &tarvik::test::Engine(), buffer));
        EXPECT_EQ(buffer, PatternSource::expected(100 * 512, buffer.size()));
        const auto fat32 = callsTo("VWIN32", platform::win9x::kVwin32DosDriveInfo);
        const auto int25 = callsTo("VWIN32", platform::win9x::kVwin32DosInt25);
        // Each request makes exactly one read call, by one of the two paths.
        ASSERT_EQ(fat32.size() + int25.size(), 1u);
        const auto& call = v.fat32Api ? fat32 : int25;
        ASSERT_EQ(call.size(), 1u);
        const DiocRegisters r = DiocRegisters::fromBytes(call[0].input);
        if (v.fat32Api) {
            // The FAT32 call carries the function in eax, ecx all ones, drive 3 (C:) in edx and 0
            // in esi.
            EXPECT_EQ(r.eax, 0x7305u);
            EXPECT_EQ(r.ecx, 0xFFFFFFFFu);
            EXPECT_EQ(r.edx, 3u);
            EXPECT_EQ(r.esi, 0u);
        } else {
            // The INT 25 call has C: counted from 0 for A:, which is 2, in eax, and 0xFFFF in ecx
            // for the packet form.
            EXPECT_EQ(r.eax, 2u);
            EXPECT_EQ(r.ecx, 0xFFFFu);
        }
        // The DISKIO packet: start sector, count, buffer address.
        const ByteView p(call[0].packet);
        ASSERT_EQ(p.size(), 10u);
        EXPECT_EQ(p.u32or0(0), 100u);
        EXPECT_EQ(p.u16or0(4), 4u);
        // Only checked non-zero because the buffer address is a runtime pointer.
        EXPECT_NE(p.u32or0(6), 0u);
    }
    scope.machine.version = {2, 4, 10, ""};  // an NT version record has no FAT32 DOS services
    EXPECT_FALSE(HasFat32Api(tarvik::test::Engine()));
}

TEST_F(Win9xLogical, CdRomReadsOneSectorPerRequestAndAsks) {
    cd->failSectors(11, 1, 2048);
    scope.prompt = test::ScriptedPrompt({ReadErrorAnswer::Ignore});
    std::vector<std::uint8_t> buffer(3 * 2048);
    // One INT2F read goes out per sector. Sector 11 fails, and the scripted Ignore lets the
    // request finish with success.
    ASSERT_TRUE(ReadLogicalSectors(tarvik::test::Engine(), 4, 10, 3, &tarvik::test::Engine(), buffer));
    const auto reads = callsTo("INT2F", platform::win9x::kInt2fRead);
    ASSERT_EQ(reads.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const ByteView p(reads[i].input);
        ASSERT_EQ(p.size(), 10u);
        EXPECT_EQ(p.u8or0(0), 3);  // D: counted from 0 = A:
        EXPECT_EQ(p.u32or0(1), 10 + i);
        EXPECT_EQ(p.u8or0(5), 1);
    }
    ASSERT_EQ(scope.prompt.questions.size(), 1u);
    EXPECT_EQ(scope.prompt.questions[0].caption, "MSCDEX/CDFS CD-ROM read error 23");
    // The question names the whole request (sector 10, 3 blocks), not the failing sector 11.
    EXPECT_EQ(scope.prompt.questions[0].text, "Error reading sector, \r\ndrv:4 LBA:10 blocks:3\r\n\r\n Abort, Retry or Ignore?");
    const auto expected = PatternSource::expected(10 * 2048, 3 * 2048);
    // The middle sector, the one that failed, is not checked; the first and third match the
    // pattern.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 2048, expected.begin()));
    EXPECT_TRUE(std::equal(buffer.begin() + 4096, buffer.end(), expected.begin() + 4096));
}

TEST_F(Win9xLogical, CdRomCountKeepsItsLowEightBits) {
    std::vector<std::uint8_t> buffer(2 * 2048);
    ASSERT_TRUE(ReadLogicalSectors(tarvik::test::Engine(), 4, 0, 258, &tarvik::test::Engine(), buffer));  // 258 mod 256 = 2 sectors
    // Two requests go out, so the two-sector buffer is enough.
    EXPECT_EQ(callsTo("INT2F", platform::win9x::kInt2fRead).size(), 2u);
}

TEST_F(Win9xLogical, Geometries) {
    TDriveGeometry g;
    // A: is drive 1.
    ASSERT_TRUE(GetLogicalGeometry(tarvik::test::Engine(), 1, g));
    EXPECT_EQ(g, (TDriveGeometry{gkFloppy, 1, 2, 80, 18, 512, 2880}));
    const auto ioctl = callsTo("VWIN32", platform::win9x::kVwin32DosIoctl);
    ASSERT_EQ(ioctl.size(), 1u);
    const DiocRegisters r = DiocRegisters::fromBytes(ioctl[0].input);
    EXPECT_EQ(r.eax, 0x440Du);
    EXPECT_EQ(r.ebx, 1u);
    // One IOCTL call per query, with A: as 1 in ebx and the function number in eax and ecx.
    EXPECT_EQ(r.ecx, 0x0860u);
    EXPECT_EQ(r.flags, 1u);
    EXPECT_EQ(ioctl[0].packet[0], 0);  // special functions cleared
    ASSERT_TRUE(GetLogicalGeometry(tarvik::test::Engine(), 4, g));
    EXPECT_EQ(g, (TDriveGeometry{gkCDROM, 1, 0, 0, 0, 2048, 0}));
    ASSERT_TRUE(GetLogicalGeometry(tarvik::test::Engine(), 3, g));
    EXPECT_EQ(g.GeometryKind, gkFixed);
    // The fixed drive reports Removable 0.
    EXPECT_EQ(g.Removable, 0);
}

TEST(IoctlDeviceTypes, GiveTheKind) {
    struct Case {
        std::uint8_t type;
        std::uint16_t attributes;
        std::uint16_t kind;
    };
    // Bit 0 of the attributes turns types 6 and 9 from removable to unknown, leaves 5 fixed and 8
    // a floppy, and sets Removable to 0.
    const Case cases[] = {{0, 0, gkFloppy}, {4, 0, gkFloppy},     {7, 0, gkFloppy},    {8, 1, gkFloppy},
                          {5, 1, gkFixed},  {6, 0, gkRemovable},  {9, 0, gkRemovable}, {6, 1, gkUnknown},
                          {9, 1, gkUnknown}, {10, 0, gkUnknown}};
    for (const auto& c : cases) {
        // A fresh scope for each row, so C: is the only drive and nothing carries over between
        // rows.
        DiskScope scope{platform::PlatformFamily::Windows9x};
        DosDrive drive;
        drive.source = std::make_shared<PatternSource>(1 << 20);
        drive.deviceType = c.type;
        drive.attributes = c.attributes;
        scope.machine.dosDrives[3] = drive;
        TDriveGeometry g;
        ASSERT_TRUE(GetLogicalGeometry(tarvik::test::Engine(), 3, g));
        EXPECT_EQ(g.GeometryKind, c.kind) << int(c.type) << "/" << c.attributes;
        EXPECT_EQ(g.Removable, (c.attributes & 1) ? 0 : 1);
    }
}

TEST_F(Win9xLogical, UseInt25OffStopsAllButTheCdRom) {
    DisksOf(tarvik::test::Engine()).UseInt25 = false;
    std::vector<std::uint8_t> buffer(2048);
    TDriveGeometry g;
    EXPECT_FALSE(ReadLogicalSectors(tarvik::test::Engine(), 3, 0, 1, &tarvik::test::Engine(), buffer));
    EXPECT_FALSE(GetLogicalGeometry(tarvik::test::Engine(), 3, g));
    // The CD-ROM goes through INT2F rather than VWIN32, so it still reads and reports geometry.
    EXPECT_TRUE(ReadLogicalSectors(tarvik::test::Engine(), 4, 0, 1, &tarvik::test::Engine(), buffer));
    EXPECT_TRUE(GetLogicalGeometry(tarvik::test::Engine(), 4, g));
    // A zero count still succeeds on C: with INT 25 off.
    EXPECT_TRUE(ReadLogicalSectors(tarvik::test::Engine(), 3, 0, 0, &tarvik::test::Engine(), buffer));
}

TEST(Win9xLogicalStartUp, MissingServicesAreReported) {
    DiskScope scope{platform::PlatformFamily::Windows9x};
    scope.machine.vwin32Present = false;
    scope.machine.int2fInstalled = false;
    // Start-up runs again so the engine sees the absent services; each missing service leaves one
    // warning text.
    scope.restart();
    std::vector<std::string> texts;
    for (const auto& w : scope.prompt.warnings) texts.push_back(w.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Error loading \"VWIN32.VXD (INT25/26)\""), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Error loading \"INT2F.VXD\" (MSCDEX/CDFS)"), texts.end());
}

}  // namespace
}  // namespace tarvik
