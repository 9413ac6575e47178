// NTFS volumes in the lost-drive search: which sectors are NTFS boot sectors, and how a volume
// found by its boot sector, its backup copy or both becomes one find at its start.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "FatTestSupport.h"
#include "devices/Device.h"
#include "devices/DriveList.h"
#include "devices/NtfsBootSectorFind.h"
#include "fat/FatDrive.h"
#include "fat/LostDriveAnalyser.h"
#include "ports/Progress.h"
#include "util/ByteView.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An NTFS boot sector as mkntfs writes it for a 16 MiB volume of 4 KiB clusters.
constexpr std::uint64_t kTotal = 32767;  // the backup lies in the volume's sector 32,767
Bytes NtfsBoot() {
    Bytes s(512, 0);
    s[0] = 0xEB, s[1] = 0x52, s[2] = 0x90;
    std::copy_n("NTFS    ", 8, s.begin() + 3);
    putLE(s, 0x0B, 512, 2);
    s[0x0D] = 8;
    putLE(s, 0x28, kTotal, 8);
    putLE(s, 0x30, 4, 8);     // $MFT at cluster 4 (volume sector 32)
    putLE(s, 0x38, 2048, 8);  // $MFTMirr at cluster 2,048 (volume sector 16,384)
    s[0x40] = 0xF6;
    putLE(s, 0x48, 0x1122334455667788ull, 8);
    s[510] = 0x55, s[511] = 0xAA;
    return s;
}

TEST(RecogniseNtfsBootSector, TakesNtfsBootSectorsOnly) {
    const auto boot = RecogniseNtfsBootSector(NtfsBoot());
    ASSERT_TRUE(boot);
    EXPECT_EQ(boot->BytesPerSector, 512);
    EXPECT_EQ(boot->BytesPerCluster, 4096u);
    EXPECT_EQ(boot->TotalSectors, kTotal);
    EXPECT_EQ(boot->MftCluster, 4u);
    EXPECT_EQ(boot->MftMirrorCluster, 2048u);
    EXPECT_EQ(boot->SerialNumber, 0x1122334455667788ull);

    const struct {
        const char* what;
        std::function<void(Bytes&)> change;
    } refused[] = {
        {"another OEM name", [](Bytes& s) { s[6] = 'T'; }},
        {"no signature", [](Bytes& s) { s[511] = 0; }},
        {"sector size 256", [](Bytes& s) { putLE(s, 0x0B, 256, 2); }},
        {"sector size 3000", [](Bytes& s) { putLE(s, 0x0B, 3000, 2); }},
        {"no sectors per cluster", [](Bytes& s) { s[0x0D] = 0; }},
        {"no total sectors", [](Bytes& s) { putLE(s, 0x28, 0, 8); }},
        {"MFT past the volume", [](Bytes& s) { putLE(s, 0x30, kTotal, 8); }},
        {"mirror past the volume", [](Bytes& s) { putLE(s, 0x38, kTotal, 8); }},
        {"too short", [](Bytes& s) { s.resize(300); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        Bytes s = NtfsBoot();
        c.change(s);
        EXPECT_FALSE(RecogniseNtfsBootSector(s));
    }
}

struct NtfsLostVolumeTest : ::testing::Test {
    test::DiskScope scope;
    test::RecordingLog log;
    test::RecordingDialogs dialogs;
    Progress progress{scope.clock};

    // A 100,000-sector disk with the given sectors.
    struct Disk {
        std::shared_ptr<test::SparseSource> bytes = std::make_shared<test::SparseSource>(std::uint64_t(100'000) * 512);
        TDevice device{tarvik::test::Engine(), bytes};
        TDriveList drives{FatDriveClass()};
        FatLostDriveAnalyser analyser;
        Disk() { test::SetUpTestDisk(device, 100'000); }
        void Record(std::uint64_t sector) { std::copy_n("FILE", 4, bytes->sector(sector).begin()); }
    };
    TLostDriveSearchResult Search(Disk& d) { return d.device.FindLostDrives(0, 99'999, d.drives, d.analyser, progress); }
};

TEST_F(NtfsLostVolumeTest, AVolumeIsFoundOnceAtItsStartByWhicheverCopyIsLeft) {
    struct Case {
        const char* what;
        bool primary, backup, mft, mirror;
        std::uint32_t start, bootSector;
        bool hasBackup;
    } cases[] = {
        {"both copies", true, true, true, true, 2048, 2048, true},
        {"the backup alone, its MFT in place", false, true, true, false, 2048, 2048 + kTotal, true},
        {"the backup alone, only the mirror in place", false, true, false, true, 2048, 2048 + kTotal, true},
        {"the primary alone", true, false, true, true, 2048, 2048, false},
        // Without an MFT on either reading, the sector is taken for what it says it is.
        {"a lone copy with no MFT anywhere", false, true, false, false, 2048 + kTotal, 2048 + kTotal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disk d;
        if (c.primary) d.bytes->sector(2048) = NtfsBoot();
        if (c.backup) d.bytes->sector(2048 + kTotal) = NtfsBoot();
        if (c.mft) d.Record(2048 + 32);
        if (c.mirror) d.Record(2048 + 16384);
        const auto result = Search(d);
        EXPECT_EQ(d.drives.Count(), 0);  // no FAT drive of an NTFS boot sector
        EXPECT_EQ(result.Found, 1u);
        ASSERT_EQ(result.NtfsVolumes.size(), 1u);
        const TFoundNtfsVolume& v = result.NtfsVolumes.front();
        EXPECT_EQ(v.StartSector, c.start);
        EXPECT_EQ(v.BootSector, c.bootSector);
        EXPECT_EQ(v.SectorCount, kTotal + 1);
        EXPECT_EQ(v.HasBackup, c.hasBackup);
        EXPECT_EQ(v.FromBackup(), c.bootSector != c.start);
    }
}

TEST_F(NtfsLostVolumeTest, TwoVolumesStayApart) {
    Disk d;
    for (const std::uint32_t start : {2048u, 40'000u}) {
        d.bytes->sector(start) = NtfsBoot();
        d.bytes->sector(start + kTotal) = NtfsBoot();
        d.Record(start + 32);
    }
    putLE(d.bytes->sector(40'000), 0x48, 0x99, 8);  // another serial number
    putLE(d.bytes->sector(40'000 + kTotal), 0x48, 0x99, 8);
    const auto result = Search(d);
    ASSERT_EQ(result.NtfsVolumes.size(), 2u);
    EXPECT_EQ(result.NtfsVolumes[0].StartSector, 2048u);
    EXPECT_EQ(result.NtfsVolumes[1].StartSector, 40'000u);
    EXPECT_TRUE(result.NtfsVolumes[0].HasBackup && result.NtfsVolumes[1].HasBackup);
    EXPECT_EQ(result.Found, 2u);
}

}  // namespace
}  // namespace tarvik
