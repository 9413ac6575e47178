// FAT volumes made by mkfs.fat and mtools, and a disk partitioned by sfdisk, opened by the
// engine and by tarvik-cli drives, checked against fsck.fat, fsstat and istat of the same images.
#include "FatTestSupport.h"
#include "TestEngine.h"
#include "TestSupport.h"
#include "devices/DeviceList.h"
#include "devices/DriveList.h"
#include "devices/ImageDevices.h"
#include "fat/FatDrive.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <regex>
#include <sstream>

namespace tarvik {
namespace {

using test::fixtureImage;
using test::jsonLines;
using test::toolOutput;

std::uint64_t number(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) {
        ADD_FAILURE() << "no match for " << pattern << " in\n" << text;
        return 0;
    }
    return std::stoull(m[1].str());
}

std::string seqText(int last) {
    std::string s;
    for (int i = 1; i <= last; ++i) s += std::to_string(i) + "\n";
    return s;
}

struct VolumeCase {
    const char* fixture;
    std::uint8_t fatType;
    const char* label;
    int seqLast;          // NUMBERS.TXT holds `seq 1 seqLast`
    bool fragmented;
};

class FatVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(FatVolume, LayoutMatchesFsckAndChainsMatchIstat) {
    const VolumeCase& c = GetParam();
    std::string why;
    const auto image = fixtureImage(c.fixture, &why);
    if (image.empty()) GTEST_SKIP() << why;
    const std::uint64_t hash = test::fileHash(image);

    TDeviceList devices(tarvik::test::Engine());
    TDriveList drives(FatDriveClass());
    std::string error;
    TDevice* device = AddImageDevice(devices, image.string(), &error);
    ASSERT_NE(device, nullptr) << error;
    drives.DetectDrives(*device);
    ASSERT_EQ(drives.Count(), 1);
    auto* drive = dynamic_cast<TFATdrive*>(drives.Items(0));
    ASSERT_NE(drive, nullptr);
    ASSERT_TRUE(drive->Readable());
    const fat::FatLayout& L = drive->Layout;
    EXPECT_EQ(L.FatType, c.fatType);
    EXPECT_EQ(drive->Name, c.label);

    // The layout as fsck.fat reads the boot sector.
    const std::string fsck = toolOutput("fsck.fat -n -v '" + image.string() + "'");
    if (fsck.empty()) GTEST_SKIP() << "fsck.fat is not installed";
    EXPECT_EQ(L.BytesPerCluster, number(fsck, R"((\d+) bytes per cluster)"));
    EXPECT_EQ(L.ReservedSectors, number(fsck, R"((\d+) reserved sector)"));
    EXPECT_EQ(L.NumberOfFats, number(fsck, R"((\d+) FATs, \d+ bit entries)"));
    EXPECT_EQ(L.FatSize, number(fsck, R"(= (\d+) sectors\))"));
    EXPECT_EQ(L.FirstDataSector, number(fsck, R"(Data area starts at byte \d+ \(sector (\d+)\))"));
    EXPECT_EQ(L.ClusterCount, number(fsck, R"((\d+) data clusters)"));
    EXPECT_EQ(L.TotalSectors, number(fsck, R"((\d+) sectors total)"));
    if (c.fatType == fat::ftFat32)
        EXPECT_EQ(L.RootCluster, number(fsck, R"(Root directory start at cluster (\d+))"));
    else
        EXPECT_EQ(L.RootSector, number(fsck, R"(Root directory starts at byte \d+ \(sector (\d+)\))"));
    EXPECT_EQ(L.FatType, 1 + (number(fsck, R"(\d+ FATs, (\d+) bit entries)") == 16 ? 1 : 0) +
                             (number(fsck, R"(\d+ FATs, (\d+) bit entries)") == 32 ? 2 : 0));

    // The root folder through the directory cursor: the label entry, then HELLO.TXT.
    fat::TDirCursor cursor;
    cursor.Cluster = L.RootCluster;
    cursor.Sector = L.RootSector;
    std::array<std::uint8_t, 32> entry{};
    ASSERT_TRUE(drive->ReadNextEntry(cursor, entry));
    EXPECT_EQ(std::string(entry.begin(), entry.begin() + 11), c.label);
    ASSERT_TRUE(drive->ReadNextEntry(cursor, entry));
    EXPECT_EQ(std::string(entry.begin(), entry.begin() + 11), "HELLO   TXT");

    // DOCS/NUMBERS.TXT through the chain reader, from where istat says it starts.
    const std::string listing = toolOutput("fls -r -p '" + image.string() + "'");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(listing, m, std::regex(R"((\d+):\s+DOCS/NUMBERS.TXT)"))) << listing;
    const std::string stat = toolOutput("istat '" + image.string() + "' " + m[1].str());
    const auto size = static_cast<std::uint32_t>(number(stat, R"(Size: (\d+))"));
    const auto firstSector = static_cast<std::uint32_t>(number(stat, R"(Sectors:\s+(\d+))"));
    const std::uint32_t cluster = (firstSector - L.FirstDataSector) / L.SectorsPerCluster + 2;
    const std::string expected = seqText(c.seqLast);
    ASSERT_EQ(size, expected.size());

    TChainPosition p;
    drive->InitChain(cluster, size, p);
    std::string text(size, '\0');
    std::uint32_t got = 0;
    ASSERT_TRUE(drive->ReadChain(p, size, got, TFatMode::Copy(1), std::span(reinterpret_cast<std::uint8_t*>(text.data()), size)));
    EXPECT_EQ(got, size);
    EXPECT_TRUE(text == expected) << "the file read along its chain differs";
    // From the middle, after a seek.
    const std::uint32_t middle = size / 2 + 3;
    ASSERT_TRUE(drive->SeekChain(p, middle, TFatMode::Copy(1)));
    std::string rest(size - middle, '\0');
    ASSERT_TRUE(drive->ReadChain(p, size, got, TFatMode::Copy(1), std::span(reinterpret_cast<std::uint8_t*>(rest.data()), rest.size())));
    EXPECT_TRUE(rest == expected.substr(middle));
    // Consecutive clusters only give the file where it is not split.
    drive->InitChain(cluster, size, p);
    ASSERT_TRUE(drive->ReadChain(p, size, got, TFatMode::Copy(0), std::span(reinterpret_cast<std::uint8_t*>(text.data()), size)));
    EXPECT_EQ(text == expected, !c.fragmented);

    // The same volume as bytes in memory, on a device made over a memory source: the same file.
    const auto inMemory = DeviceOverSource(tarvik::test::Engine(), std::make_shared<platform::MemorySource>(test::readFile(image)), false);
    TFATdrive memoryDrive;
    memoryDrive.Device = inMemory.get();
    memoryDrive.SectorCount = inMemory->TotalSectors;
    ASSERT_TRUE(memoryDrive.Open(true));
    std::string fromMemory(size, '\0');
    memoryDrive.InitChain(cluster, size, p);
    ASSERT_TRUE(memoryDrive.ReadChain(p, size, got, TFatMode::Copy(1),
                                      std::span(reinterpret_cast<std::uint8_t*>(fromMemory.data()), size)));
    EXPECT_TRUE(fromMemory == expected);

    EXPECT_EQ(test::fileHash(image), hash);
}

INSTANTIATE_TEST_SUITE_P(
    MadeByMkfsFat, FatVolume,
    ::testing::Values(VolumeCase{"fat12-floppy", fat::ftFat12, "FLOPPY12   ", 70000, true},
                      VolumeCase{"fat16-volume", fat::ftFat16, "VOLUME16   ", 50000, true},
                      VolumeCase{"fat32-volume", fat::ftFat32, "VOLUME32   ", 50000, false}),
    [](const auto& info) {
        std::string name = info.param.fixture;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

TEST(FatDisk, DrivesInPartitionOrderWithTheirStarts) {
    std::string why;
    const auto image = fixtureImage("disk-fat-partitions", &why);
    if (image.empty()) GTEST_SKIP() << why;
    const std::uint64_t hash = test::fileHash(image);

    // The FAT partitions as sfdisk wrote them: primaries in entry order, then the logical ones.
    const std::string dump = toolOutput("sfdisk --dump '" + image.string() + "'");
    std::vector<std::uint32_t> starts;
    const std::regex row(R"(start=\s*(\d+),\s*size=\s*\d+,\s*type=(\w+))");
    for (std::sregex_iterator it(dump.begin(), dump.end(), row), end; it != end; ++it) {
        const std::string type = (*it)[2].str();
        if (type == "6" || type == "1" || type == "e" || type == "b" || type == "c" || type == "4")
            starts.push_back(static_cast<std::uint32_t>(std::stoul((*it)[1].str())));
    }
    ASSERT_EQ(starts.size(), 4u) << dump;

    const auto result = test::runCli({"drives", "--json", image.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<nlohmann::json> lines;
    for (const auto& line : jsonLines(result.out))
        if (line["kind"] == "drive") lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& d = lines[i];
        EXPECT_EQ(d["index"], i);
        EXPECT_EQ(d["start_sector"], starts[i]);
        EXPECT_EQ(d["opened"], true);
        EXPECT_EQ(d["label"], "AT" + std::to_string(starts[i]));  // trimmed; the name keeps the padding
        EXPECT_EQ(d["name"].get<std::string>().rfind("AT" + std::to_string(starts[i]) + std::string(9 - std::to_string(starts[i]).size(), ' ') + "   on ", 0), 0u);
        const std::string fs = toolOutput("fsstat -o " + std::to_string(starts[i]) + " '" + image.string() + "'");
        EXPECT_EQ(d["cluster_count"], number(fs, R"(Total Cluster Range: 2 - (\d+))") - 1);
        EXPECT_EQ(d["cluster_size"], number(fs, R"(Cluster Size: (\d+))"));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(fs, m, std::regex(R"(File System Type: (FAT\d+))")));
        EXPECT_EQ(d["fat_type"], m[1].str());
        EXPECT_EQ(d["fat_copies"], 2);
    }
    // The readable table has one row per drive too, besides the unallocated stretches.
    const auto table = test::runCli({"drives", image.string()});
    const auto unallocated = static_cast<long>(jsonLines(result.out).size() - lines.size());
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 4 + unallocated);
    EXPECT_EQ(test::fileHash(image), hash);
}

TEST(FatDisk, ExtendedChainThatLinksBackEnds) {
    test::TempDir dir;
    std::vector<std::uint8_t> disk(4096 * 512, 0);
    const auto entry = [&disk](std::uint32_t table, int index, std::uint8_t type, std::uint32_t start) {
        const std::size_t at = std::size_t(table) * 512 + 446 + index * 16;
        disk[at + 4] = type;
        putLE(disk, at + 8, start, 4);
        putLE(disk, at + 12, 100, 4);
        putLE(disk, std::size_t(table) * 512 + 510, 0xAA55, 2);
    };
    entry(0, 0, 0x05, 100);
    entry(100, 0, 0x01, 10);
    entry(100, 1, 0x05, 200);  // -> 300
    entry(300, 0, 0x06, 10);
    entry(300, 1, 0x05, 0);    // back to 100
    const test::BootParams floppy{.rootEntries = 224, .totalSectors = 100, .fatSize = 1, .label = "LOOPED     "};
    const auto boot = test::MakeBootSector(floppy);
    std::copy(boot.begin(), boot.end(), disk.begin() + 110 * 512);
    std::copy(boot.begin(), boot.end(), disk.begin() + 310 * 512);
    test::writeFile(dir / "looped.img", disk);
    const auto result = test::runCli({"drives", "--json", (dir / "looped.img").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto lines = jsonLines(result.out);
    ASSERT_EQ(lines.size(), 3u) << result.out;
    EXPECT_EQ(lines[2]["kind"], "unallocated");  // after the last partition, to the disk's end
    EXPECT_EQ(lines[0]["start_sector"], 110);
    EXPECT_EQ(lines[1]["start_sector"], 310);
}

TEST(FatDisk, SourcesThatCannotBeUsed) {
    test::TempDir dir;
    auto missing = test::runCli({"drives", (dir / "missing.img").string()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("missing.img"), std::string::npos);
    // A volume image without a FAT boot sector: no drive of 0 clusters, but the reason.
    test::writeFile(dir / "zeros.img", std::vector<std::uint8_t>(64 * 1024, 0));
    const auto zeros = test::runCli({"drives", "--json", (dir / "zeros.img").string()});
    EXPECT_EQ(zeros.exitCode, 2);
    EXPECT_EQ(zeros.out, "");
    EXPECT_NE(zeros.err.find("no FAT file system found"), std::string::npos) << zeros.err;
}

}  // namespace
}  // namespace tarvik
