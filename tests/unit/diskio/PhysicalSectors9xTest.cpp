// Physical sector access on the emulated Windows 9x services: INT 13h through VWIN32 and the
// INT13EXT.VXD driver, checked down to the bytes of registers and packets.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "diskio/DiskServices.h"
#include "diskio/PhysicalSectors.h"
#include "util/ByteView.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using platform::win9x::BiosDrive;
using platform::win9x::DiocRegisters;
using test::DiskScope;
using test::FaultySource;
using test::PatternSource;

// Fixture machine with three BIOS drives: a 2,880-sector floppy at 00h, the faulty hard disk at
// 80h, and a small removable drive at 81h. Each BiosDrive is given as source, cylinders, heads,
// sectors per track and a removable flag.
struct Win9xPhysical : ::testing::Test {
    DiskScope scope{platform::PlatformFamily::Windows9x};
    // 16065 sectors is one cylinder of 255 heads by 63 sectors, so this disk holds exactly the 4
    // cylinders drive 80h declares, 64,260 sectors.
    std::shared_ptr<FaultySource> disk = std::make_shared<FaultySource>(std::make_shared<PatternSource>(16065 * 512 * 4));
    Win9xPhysical() {
        scope.machine.biosDrives[0x00] = BiosDrive{std::make_shared<PatternSource>(2880 * 512), 80, 2, 18, true};
        scope.machine.biosDrives[0x80] = BiosDrive{disk, 4, 255, 63, false};
        scope.machine.biosDrives[0x81] = BiosDrive{std::make_shared<PatternSource>(1024 * 512), 1, 16, 64, true};
    }
    // Filters the machine's recorded service calls by device name and control code, keeping their
    // order, so a test can count and inspect the requests of one path alone.
    std::vector<platform::win9x::ServiceCall> callsTo(const std::string& device, std::uint32_t code) const {
        std::vector<platform::win9x::ServiceCall> out;
        for (const auto& c : scope.machine.calls)
            if (c.device == device && c.code == code) out.push_back(c);
        return out;
    }
};

TEST_F(Win9xPhysical, LoadsTheDriverAtStartAndUnloadsItAtExit) {
    EXPECT_TRUE(scope.machine.int13ExtLoaded());
    StopPhysicalDiskIo(tarvik::test::Engine());
    EXPECT_FALSE(scope.machine.int13ExtLoaded());
    EXPECT_EQ(scope.machine.openHandleCount(), 2);  // the logical module's VWIN32 and INT2F.VXD stay
}

TEST_F(Win9xPhysical, FloppyParametersFromInt13Function08) {
    const int handlesBefore = scope.machine.openHandleCount();
    TDriveGeometry g;
    ASSERT_TRUE(GetPhysicalGeometry(tarvik::test::Engine(), 0x00, g));
    // The record reads kind, removable, heads, cylinders, sectors per track, bytes per sector and
    // total; 80 × 2 × 18 gives the 2,880 total.
    EXPECT_EQ(g, (TDriveGeometry{gkFloppy, 1, 2, 80, 18, 512, 2880}));
    const auto calls = callsTo("VWIN32", platform::win9x::kVwin32DosInt13);
    ASSERT_EQ(calls.size(), 1u);
    // All registers zero but AH = 08h and DL = drive; Flags preset to carry.
    const DiocRegisters in = DiocRegisters::fromBytes(calls[0].input);
    // A DiocRegisters block is 28 bytes, seven 32-bit values, one for each register the test
    // reads.
    EXPECT_EQ(calls[0].input.size(), 28u);
    EXPECT_EQ(in.eax, 0x0800u);
    EXPECT_EQ(in.edx, 0x00u);
    EXPECT_EQ(in.ebx | in.ecx | in.edi | in.esi, 0u);
    EXPECT_EQ(in.flags, 1u);
    EXPECT_EQ(scope.machine.openHandleCount(), handlesBefore);  // VWIN32 was opened for the call alone

    // Drives 0x02..0x7F answer the same call as removable drives.
    scope.machine.biosDrives[0x02] = BiosDrive{std::make_shared<PatternSource>(1 << 20), 64, 2, 16, true};
    ASSERT_TRUE(GetPhysicalGeometry(tarvik::test::Engine(), 0x02, g));
    EXPECT_EQ(g, (TDriveGeometry{gkRemovable, 1, 2, 64, 16, 512, 2048}));
}

// Calls VWIN32 directly instead of through GetPhysicalGeometry, to see the raw registers the
// machine returns for function 08h.
TEST_F(Win9xPhysical, DecodesTheInt13Registers) {
    // CL = 12h, CH = 4Fh, DH = 1 as a 1.44 MB drive answers; the machine is built to answer so.
    DiocRegisters r;
    r.eax = 0x0800;
    r.edx = 0;
    r.flags = 1;
    auto bytes = r.bytes();
    const auto handle = scope.machine.createFile(R"(\\.\vwin32)");
    ASSERT_TRUE(scope.machine.deviceIoControl(handle, platform::win9x::kVwin32DosInt13, bytes, bytes));
    scope.machine.closeHandle(handle);
    const DiocRegisters out = DiocRegisters::fromBytes(bytes);
    // CL 12h carries the sectors per track (18) in its low six bits and CH 4Fh the highest
    // cylinder (79), which give the 80 cylinders and 18 sectors of the floppy record; DH 1 is the
    // highest head, so 2 heads.
    EXPECT_EQ(out.ecx & 0xFFFF, 0x4F12u);
    EXPECT_EQ((out.edx >> 8) & 0xFF, 1u);
    // The carry preset to 1 comes back cleared, which marks success.
    EXPECT_FALSE(out.carry());
}

TEST_F(Win9xPhysical, HardDiskParametersFromTheDriver) {
    TDriveGeometry g;
    ASSERT_TRUE(GetPhysicalGeometry(tarvik::test::Engine(), 0x80, g));
    // Hard disks come from the INT13EXT parameter request instead of function 08h: 255 heads, 4
    // cylinders, 63 sectors and 4 × 16,065 = 64,260 sectors in all.
    EXPECT_EQ(g, (TDriveGeometry{gkFixed, 0, 255, 4, 63, 512, 16065 * 4}));
    ASSERT_TRUE(GetPhysicalGeometry(tarvik::test::Engine(), 0x81, g));
    // Drive 81h is declared removable, which turns the kind to gkRemovable even at or above 80h.
    EXPECT_EQ(g.GeometryKind, gkRemovable);
    EXPECT_EQ(g.Removable, 1);
    const auto calls = callsTo("INT13EXT", platform::win9x::kInt13ExtGetParams);
    ASSERT_EQ(calls.size(), 2u);
    // The parameter request uses the same 11-byte packet layout as a read: drive in byte 0, a zero
    // LBA in bytes 1 to 4 and a zero final byte.
    ASSERT_EQ(calls[0].input.size(), 11u);
    EXPECT_EQ(calls[0].input[0], 0x80);
    EXPECT_EQ(ByteView(calls[0].input).u32or0(1), 0u);
    EXPECT_EQ(calls[0].input[10], 0);
    TDriveGeometry unchanged;
    // Drive 82h has no BIOS entry; the call fails and the record keeps its default-constructed
    // value.
    EXPECT_FALSE(GetPhysicalGeometry(tarvik::test::Engine(), 0x82, unchanged));
    EXPECT_EQ(unchanged, TDriveGeometry{});
}

TEST_F(Win9xPhysical, ReadsOneSectorPerDriverRequest) {
    std::vector<std::uint8_t> buffer(3 * 512);
    // 4294967294 mod 16065 is 5609, so the request covers LBAs 5609 to 5611, inside the
    // 64,260-sector disk; nullptr as the fifth argument means no error questions.
    ASSERT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 4294967294u % 16065, 3, nullptr, buffer));
    const auto calls = callsTo("INT13EXT", platform::win9x::kInt13ExtRead);
    ASSERT_EQ(calls.size(), 3u);
    // Each packet has the drive in byte 0, an LBA that advances by one per request at byte 1, a
    // count of 1 at byte 5, a non-zero buffer address at byte 6 and zero at byte 10.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const ByteView p(calls[i].input);
        ASSERT_EQ(p.size(), 11u);
        EXPECT_EQ(p.u8or0(0), 0x80);
        EXPECT_EQ(p.u32or0(1), 4294967294u % 16065 + i);
        EXPECT_EQ(p.u8or0(5), 1);
        EXPECT_NE(p.u32or0(6), 0u);
        EXPECT_EQ(p.u8or0(10), 0);
    }
    // The three one-sector requests land in order in the caller's buffer, so together they give
    // the pattern from byte 5609 × 512 on.
    EXPECT_EQ(buffer, PatternSource::expected(std::uint64_t(4294967294u % 16065) * 512, buffer.size()));
}

TEST_F(Win9xPhysical, CountZeroReadsNothing) {
    std::vector<std::uint8_t> buffer(512, 0xCC);
    // Even with questions enabled, a zero count returns true without any service call and leaves
    // the buffer untouched.
    EXPECT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 0, 0, &tarvik::test::Engine(), buffer));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(512, 0xCC));
    EXPECT_TRUE(scope.machine.calls.empty());
}

TEST_F(Win9xPhysical, OptionsSwitchThePathsOff) {
    std::vector<std::uint8_t> buffer(512);
    // Sector 0 fails for ever, yet the read fails below without a question being asked, since the
    // hard disk path is switched off.
    disk->failSectors(0, 1);
    DisksOf(tarvik::test::Engine()).UseInt13Ext = false;
    EXPECT_FALSE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 0, 1, &tarvik::test::Engine(), buffer));
    EXPECT_TRUE(scope.prompt.questions.empty());
    TDriveGeometry g;
    EXPECT_FALSE(GetPhysicalGeometry(tarvik::test::Engine(), 0x80, g));
    // The floppy still answers through INT 13h function 08h, which UseInt13Ext does not govern.
    EXPECT_TRUE(GetPhysicalGeometry(tarvik::test::Engine(), 0x00, g));
    DisksOf(tarvik::test::Engine()).UseInt13Ext = true;
    // The two flags govern separate paths: UseInt13 alone off stops the floppy's geometry and
    // leaves the driver path for 80h working.
    DisksOf(tarvik::test::Engine()).UseInt13 = false;
    EXPECT_FALSE(GetPhysicalGeometry(tarvik::test::Engine(), 0x00, g));
    EXPECT_TRUE(GetPhysicalGeometry(tarvik::test::Engine(), 0x80, g));
}

TEST_F(Win9xPhysical, RetryResetsTheDriveFirstAndIgnoreGoesOn) {
    // Sector 11 fails on its first read only and sector 12 on every read, so the scripted Retry
    // gets 11 through and Ignore lets the request pass 12.
    disk->failSectors(11, 1, 512, 1);  // fails once
    disk->failSectors(12, 1);          // fails for ever
    scope.prompt = test::ScriptedPrompt({ReadErrorAnswer::Retry, ReadErrorAnswer::Ignore});
    std::vector<std::uint8_t> buffer(3 * 512);
    ASSERT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 10, 3, &tarvik::test::Engine(), buffer));
    ASSERT_EQ(scope.prompt.questions.size(), 2u);
    EXPECT_EQ(scope.prompt.questions[0].caption, "ExtendedRead error");
    // The text names the whole request (drive 128, which is 80h, LBA 10, 3 blocks), not the
    // failing sector 11.
    EXPECT_EQ(scope.prompt.questions[0].text, "Error reading sector, \r\ndrv:128 LBA:10 blocks:3\r\n\r\n Abort, Retry or Ignore?");
    // The reset: INT 13h AH = 00h, DL = drive, between the failed request and its repeat.
    const auto& calls = scope.machine.calls;
    // Calls in order: the read of 10, the failed read of 11, the reset, the repeat of 11, then the
    // read of 12.
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[1].device, "INT13EXT");
    EXPECT_EQ(calls[2].device, "VWIN32");
    const DiocRegisters reset = DiocRegisters::fromBytes(calls[2].input);
    EXPECT_EQ(reset.eax, 0u);
    EXPECT_EQ(reset.edx, 0x80u);
    // The repeat sends the very same packet as the failed request.
    EXPECT_EQ(calls[3].input, calls[1].input);
    const auto expected = PatternSource::expected(10 * 512, 3 * 512);
    // Only sectors 10 and 11 are compared with the pattern; the third sector is the ignored one.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 1024, expected.begin()));
    EXPECT_EQ(buffer[1024], 0xBD);  // the ignored sector keeps what the failed transfer left
}

TEST_F(Win9xPhysical, WithoutShowErrorsTheFirstBadSectorFails) {
    disk->failSectors(11, 1);
    std::vector<std::uint8_t> buffer(3 * 512);
    // The read of sector 10 succeeds and the failed read of 11 ends the request, so sector 12 is
    // never requested.
    EXPECT_FALSE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 10, 3, nullptr, buffer));
    EXPECT_TRUE(scope.prompt.questions.empty());
    EXPECT_EQ(callsTo("INT13EXT", platform::win9x::kInt13ExtRead).size(), 2u);
}

TEST(Win9xPhysicalStartUp, AMissingDriverIsReportedAndEveryReadFails) {
    DiskScope scope{platform::PlatformFamily::Windows9x};
    // With the driver absent, restart runs the start-up again so its loading failure is reported
    // as a warning.
    scope.machine.int13ExtInstalled = false;
    scope.machine.biosDrives[0x80] = BiosDrive{std::make_shared<PatternSource>(1 << 20), 2, 16, 32, false};
    scope.restart();
    ASSERT_FALSE(scope.prompt.warnings.empty());
    EXPECT_EQ(scope.prompt.warnings[0].caption, "Error");
    EXPECT_EQ(scope.prompt.warnings[0].text, "Error loading \"INT13EXT.VXD\"");
    std::vector<std::uint8_t> buffer(512);
    EXPECT_FALSE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 0, 1, &tarvik::test::Engine(), buffer));
    EXPECT_EQ(scope.prompt.questions.size(), 1u);  // the box is shown, and Abort ends it
}

}  // namespace
}  // namespace tarvik
