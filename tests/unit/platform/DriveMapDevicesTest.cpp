// Raw devices of a drive map: which file a system name opens, and the geometry, drive type
// and file system the platform reports for it.
#include "TestSupport.h"
#include "platform/RawDevices.h"
#include "util/ByteView.h"

#include <gtest/gtest.h>

namespace tarvik::platform {
namespace {

// A 1.44 MB FAT12 floppy image: only the boot sector matters here.
std::vector<std::uint8_t> floppyImage() {
    std::vector<std::uint8_t> image(2880 * 512, 0);
    image[0] = 0xEB;
    putLE(image, 0x0B, 512, 2);
    image[0x0D] = 1;
    putLE(image, 0x0E, 1, 2);
    image[0x10] = 2;
    putLE(image, 0x11, 224, 2);
    putLE(image, 0x13, 2880, 2);
    putLE(image, 0x16, 9, 2);
    putLE(image, 0x1FE, 0xAA55, 2);
    return image;
}

TEST(DriveMapDevices, ResolveNamesToTheMappedFiles) {
    test::TempDir dir;
    const auto floppy = (dir / "floppy.img").string();
    const auto stick = (dir / "stick.img").string();
    test::writeFile(floppy, floppyImage());
    test::writeFile(stick, {});
    std::filesystem::resize_file(stick, 20 << 20);  // sparse
    DriveMap map;
    map.addVolume({'A', floppy, DriveType::Removable, false});
    map.addDisk({0x00, floppy, true, false});
    map.addDisk({0x80, stick, true, false});
    DriveMapDevices devices(&map);

    EXPECT_EQ(devices.linuxSource(R"(\\.\A:)"), floppy);
    EXPECT_EQ(devices.linuxSource(R"(\\.\PhysicalDrive0)"), stick);
    EXPECT_EQ(devices.linuxSource(R"(\\.\PhysicalDrive1)"), "");
    std::string error;
    EXPECT_EQ(devices.open(R"(\\.\PhysicalDrive1)", &error), nullptr);
    EXPECT_NE(error.find("PhysicalDrive1"), std::string::npos);
    auto source = devices.open(R"(\\.\A:)", &error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->size(), 2880u * 512);

    const auto a = devices.geometry(R"(\\.\A:)");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->mediaType, kMediaFloppy144);
    EXPECT_EQ(a->exactBytes, 2880u * 512);
    EXPECT_EQ(a->tracksPerCylinder, 255u);  // an image answers no HDIO_GETGEO
    const auto disk = devices.geometry(R"(\\.\PhysicalDrive0)");
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->mediaType, kMediaRemovable);
    EXPECT_EQ(disk->cylinders, 2u);  // 20 MiB over 255 x 63 x 512
    EXPECT_EQ(devices.driveType(R"(A:\)"), DriveType::Removable);
    EXPECT_EQ(devices.driveType(R"(C:\)"), DriveType::Unknown);
    const auto info = devices.volumeInformation(R"(A:\)");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileSystem, "FAT12");
}

}  // namespace
}  // namespace tarvik::platform
