// Partitions, whole disks and loop devices as sysfs describes them, on a tree of the test's
// own: a disk sdb with two partitions, and a loop device with a partition over an image.
#include "TestSupport.h"

#include "platform/BlockDeviceStack.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvik::platform {
namespace {

namespace fs = std::filesystem;

class FakeSysfs : public ::testing::Test {
protected:
    test::TempDir dir;
    BlockDeviceTables tables;

    // Builds devices/<where> with a "major:minor" dev file and an optional partition marker, then
    // links it under dev-block by its number. Partitions sit inside their disk's folder, which is
    // how their whole disk is found.
    void device(const std::string& where, const std::string& number, bool partition) {
        const fs::path at = dir / "devices" / where;
        fs::create_directories(at);
        std::ofstream(at / "dev") << number << "\n";
        if (partition) std::ofstream(at / "partition") << "1\n";
        fs::create_symlink(at, dir / "dev-block" / number);
    }
    void SetUp() override {
        fs::create_directories(dir / "dev-block");
        // All lookups go through this fake dev-block folder instead of the system's.
        tables.sysDevBlock = (dir / "dev-block").string();
        device("sdb", "8:16", false);
        device("sdb/sdb1", "8:17", true);
        device("sdb/sdb2", "8:18", true);
        device("loop0", "7:0", false);
        device("loop0/loop0p1", "259:0", true);
        fs::create_directories(dir / "devices/loop0/loop");
        // Only loop0 has a loop/backing_file, so its partition has to reach it through its parent.
        std::ofstream(dir / "devices/loop0/loop/backing_file") << "/images/disk.img\n";
    }
};

constexpr BlockDeviceNumber sdb{8, 16}, sdb1{8, 17}, sdb2{8, 18}, loop0{7, 0}, loop0p1{259, 0};

TEST_F(FakeSysfs, APartitionBelongsToItsWholeDisk) {
    EXPECT_EQ(WholeDiskOf(sdb1, tables), sdb);
    EXPECT_EQ(WholeDiskOf(loop0p1, tables), loop0);
    // A whole disk has no parent disk, and an unknown number finds nothing.
    EXPECT_EQ(WholeDiskOf(sdb, tables), std::nullopt);
    EXPECT_EQ(WholeDiskOf({9, 9}, tables), std::nullopt);
}

TEST_F(FakeSysfs, DevicesOverlapWhenOneIsTheOtherOrHoldsIt) {
    struct Case {
        BlockDeviceNumber a, b;
        bool overlap;
    };
    const Case cases[] = {
        {sdb1, sdb1, true}, {sdb, sdb1, true}, {sdb1, sdb, true},
        {sdb1, sdb2, false}, {sdb, loop0, false}, {loop0p1, loop0, true},
    };
    // Devices overlap when they are the same or one contains the other; sibling partitions and
    // unrelated disks do not.
    for (const Case& c : cases) EXPECT_EQ(DevicesOverlap(c.a, c.b, tables), c.overlap) << c.a.text() << " " << c.b.text();
}

TEST_F(FakeSysfs, ALoopDeviceAndItsPartitionsNameTheBackingFile) {
    EXPECT_EQ(LoopBackingFile(loop0, tables), "/images/disk.img");
    EXPECT_EQ(LoopBackingFile(loop0p1, tables), "/images/disk.img");
    // A device that is not a loop device gives an empty string.
    EXPECT_EQ(LoopBackingFile(sdb1, tables), "");
}

}  // namespace
}  // namespace tarvik::platform
