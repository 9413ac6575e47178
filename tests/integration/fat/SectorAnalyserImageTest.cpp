// The sector analyser on volumes made by the real tools: the first cluster of files written
// by ImageMagick, zip, lame, tar and Python is detected with the right extension; on volumes
// made by mkfs.fat the boot sector, the first sector of each FAT copy and the folder sectors
// are found where fsstat and istat put them (on a volume of 2,048-byte sectors too, whose
// sectors fsstat counts in its own size and the analyser in the image's 512 bytes); and a FAT32 volume whose boot sectors were
// zeroed is rebuilt with the geometry that fsstat gave before the damage.
#include "TestSupport.h"
#include "TestEngine.h"
#include "devices/Device.h"
#include "devices/DriveList.h"
#include "fat/FatDrive.h"
#include "fat/FileType.h"
#include "platform/ByteSource.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::fixtureImage;

std::uint32_t number(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) {
        ADD_FAILURE() << "no match for " << pattern << " in\n" << text;
        return 0;
    }
    return static_cast<std::uint32_t>(std::stoul(m[1].str()));
}

struct OpenedVolume {
    std::unique_ptr<TDevice> device;
    TFATdrive drive;
};

// The image as one volume on a device over its file, opened read-only.
void OpenVolume(const fs::path& image, OpenedVolume& v) {
    std::string error;
    std::shared_ptr<platform::ByteSource> source = platform::openFileSource(image.string(), &error);
    ASSERT_TRUE(source) << error;
    v.device = DeviceOverSource(tarvik::test::Engine(), source, false);
    v.drive.Device = v.device.get();
    v.drive.SectorCount = v.device->TotalSectors;
    ASSERT_TRUE(v.drive.Open(true));
}

// Name -> first cluster of the files in the root folder.
std::map<std::string, std::uint32_t> RootClusters(TFATdrive& drive) {
    std::map<std::string, std::uint32_t> clusters;
    fat::TDirCursor cursor;
    cursor.Cluster = drive.Layout.RootCluster;
    cursor.Sector = drive.Layout.RootSector;
    std::string name;
    std::array<std::uint8_t, 32> entry{};
    while (drive.ReadNextItem(cursor, false, name, entry)) clusters[name] = fat::DecodeDirEntry(entry).FirstCluster;
    return clusters;
}

TEST(SectorAnalyserImage, FirstClustersOfFilesMadeByRealTools) {
    std::string why;
    const fs::path image = fixtureImage("fat16-typed-files", &why);
    if (image.empty()) GTEST_SKIP() << why;
    const std::uint64_t hash = test::fileHash(image);
    OpenedVolume v;
    OpenVolume(image, v);
    ASSERT_EQ(v.drive.Layout.SectorsPerCluster, 8);
    const auto clusters = RootClusters(v.drive);
    const std::pair<const char*, const char*> files[] = {
        {"PHOTO.JPG", "JPG"},  {"IMAGE.PNG", "PNG"},  {"PACKED.ZIP", "ZIP"},   {"PAPER.PDF", "PDF"},
        {"SOUND.WAV", "WAV"},  {"PLAIN.MP3", "MP3"},  {"CRC.MP3", "MP3"},      {"TEXT.RTF", "RTF"},
        {"DRAWING.DXF", "DXF"}, {"BUNDLE.TAR", "TAR"}, {"ZEROS.BIN", ""},       {"RANDOM.BIN", ""},
    };
    for (const auto& [name, extension] : files) {
        ASSERT_TRUE(clusters.count(name)) << name;
        std::uint8_t code = 0;
        std::string found;
        const bool hit = v.drive.Analyser.DetectFileInCluster(v.drive, clusters.at(name), code, found);
        EXPECT_EQ(hit, extension[0] != '\0') << name << " gave " << found;
        if (hit) {
            EXPECT_EQ(found, extension) << name;
        }
        EXPECT_EQ(code, std::string(extension) == "MP3" ? fat::kStreamHit : fat::kFileStartHit) << name;
    }
    // Clusters from the middle of both MP3 files (mcopy wrote them in one piece): stream hits.
    for (const char* name : {"PLAIN.MP3", "CRC.MP3"}) {
        std::uint8_t code = 0;
        std::string found;
        EXPECT_TRUE(v.drive.Analyser.DetectFileInCluster(v.drive, clusters.at(name) + 5, code, found)) << name;
        EXPECT_EQ(found, "MP3");
        EXPECT_EQ(code, fat::kStreamHit);
    }
    // The middle of the WAVE file is no file start.
    std::uint8_t code = 0;
    std::string found;
    EXPECT_FALSE(v.drive.Analyser.DetectFileInCluster(v.drive, clusters.at("SOUND.WAV") + 5, code, found)) << found;
    EXPECT_EQ(test::fileHash(image), hash);
}

// First sector of an item by istat, from its inode in fls.
std::uint32_t FirstSectorOf(const fs::path& image, const std::string& name) {
    const std::string listing = test::toolOutput("fls '" + image.string() + "'");
    const std::uint32_t inode = number(listing, R"((\d+):\s+)" + name + "\\n");
    const std::string stat = test::toolOutput("istat '" + image.string() + "' " + std::to_string(inode));
    return number(stat, R"(Sectors:\s*\n\s*(\d+))");
}

// The lines of tarvik-cli analyse --json by sector.
std::map<std::uint32_t, nlohmann::json> Analyse(const fs::path& image, const std::string& range = "") {
    std::vector<std::string> arguments{"analyse", image.string(), "--json"};
    if (!range.empty()) arguments.insert(arguments.end(), {"--sectors", range});
    const auto result = test::runCli(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::map<std::uint32_t, nlohmann::json> bySector;
    for (const auto& line : test::jsonLines(result.out))
        if (line["kind"] != "rebuilt_drive") bySector[line["sector"].get<std::uint32_t>()] = line;
    return bySector;
}

struct AnalysedCase {
    const char* fixture;
    int fatBits;
    std::uint32_t scale = 1;  // image sectors per volume sector
};

class AnalysedVolume : public ::testing::TestWithParam<AnalysedCase> {};

TEST_P(AnalysedVolume, StructuresWhereFsstatPutsThem) {
    std::string why;
    const fs::path image = fixtureImage(GetParam().fixture, &why);
    if (image.empty()) GTEST_SKIP() << why;
    const std::string fsstat = test::toolOutput("fsstat '" + image.string() + "'");
    if (fsstat.empty()) GTEST_SKIP() << "fsstat is not installed";
    const std::uint64_t hash = test::fileHash(image);
    const std::uint32_t k = GetParam().scale;
    const std::uint32_t boot = k * number(fsstat, R"(\*\* Boot Sector: (\d+))");
    const std::uint32_t fat0 = k * number(fsstat, R"(\* FAT 0: (\d+))");
    const std::uint32_t fat1 = k * number(fsstat, R"(\* FAT 1: (\d+))");
    const std::uint32_t root = k * number(fsstat, R"(\*\*\*? Root Directory: (\d+))");
    const std::uint32_t dir1 = k * FirstSectorOf(image, "DIR1");
    const std::uint32_t dir2 = k * FirstSectorOf(image, "DIR2");

    const auto lines = Analyse(image, "0:" + std::to_string(dir2 + 40));
    ASSERT_TRUE(lines.count(boot));
    EXPECT_EQ(lines.at(boot)["kind"], "boot_sector");
    EXPECT_FALSE(lines.at(boot).contains("backup_of"));
    // FAT32 keeps a copy of its boot sector (at sector 6): it names the volume's start.
    std::smatch backup;
    if (std::regex_search(fsstat, backup, std::regex(R"(\*\* Backup Boot Sector: (\d+))"))) {
        const auto at = k * static_cast<std::uint32_t>(std::stoul(backup[1].str()));
        ASSERT_TRUE(lines.count(at)) << at;
        EXPECT_EQ(lines.at(at)["kind"], "boot_sector");
        EXPECT_EQ(lines.at(at)["backup_of"], boot);
    }
    for (const std::uint32_t fat : {fat0, fat1}) {
        ASSERT_TRUE(lines.count(fat)) << fat;
        EXPECT_EQ(lines.at(fat)["kind"], "fat_sector");
        EXPECT_EQ(lines.at(fat)["fat_type"], GetParam().fatBits);
        EXPECT_EQ(lines.at(fat)["starts_fat"], true);
    }
    // The sectors between the two copies' starts are FAT too, but none starts a FAT.
    for (const auto& [sector, line] : lines)
        if (line["kind"] == "fat_sector" && sector != fat0 && sector != fat1) {
            EXPECT_EQ(line["starts_fat"], false) << sector;
        }
    ASSERT_TRUE(lines.count(root));
    EXPECT_EQ(lines.at(root)["kind"], "directory_sector");
    EXPECT_EQ(lines.at(root)["root_candidate"], true);
    for (const std::uint32_t dir : {dir1, dir2}) {
        ASSERT_TRUE(lines.count(dir)) << dir;
        EXPECT_EQ(lines.at(dir)["kind"], "folder_start");
    }
    EXPECT_EQ(test::fileHash(image), hash);
}

INSTANTIATE_TEST_SUITE_P(MadeByMkfsFat, AnalysedVolume,
                         ::testing::Values(AnalysedCase{"fat12-analysed", 12}, AnalysedCase{"fat16-analysed", 16},
                                           AnalysedCase{"fat32-analysed", 32}, AnalysedCase{"fat16-2k-analysed", 16, 4}),
                         [](const auto& info) {
                             std::string name = info.param.fixture;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

struct Geometry {
    std::uint32_t fatStart = 0, fatSize = 0, sectorsPerCluster = 0, dataStart = 0, rootCluster = 0;
    std::uint32_t lastCluster = 0, lastSector = 0;
};

// The geometry that fsstat gave of the volume before its boot sectors were zeroed.
Geometry GeometryBeforeDamage(const fs::path& image) {
    std::ifstream in(image.string() + ".fsstat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    Geometry g;
    g.fatStart = number(s, R"(\* FAT 0: (\d+))");
    g.fatSize = number(s, R"(\* FAT 1: (\d+))") - g.fatStart;
    g.sectorsPerCluster = number(s, R"(Cluster Size: (\d+))") / 512;
    g.dataStart = number(s, R"(\* Data Area: (\d+))");
    g.rootCluster = number(s, R"(\nRoot Directory: (\d+))");
    g.lastCluster = number(s, R"(Total Cluster Range: \d+ - (\d+))");
    g.lastSector = number(s, R"(Total Range: \d+ - (\d+))");
    return g;
}

TEST(SectorAnalyserImage, RebuildsAFat32VolumeWhoseBootSectorsWereZeroed) {
    std::string why;
    const fs::path image = fixtureImage("fat32-no-boot-sector", &why);
    if (image.empty()) GTEST_SKIP() << why;
    const std::uint64_t hash = test::fileHash(image);
    const Geometry before = GeometryBeforeDamage(image);
    ASSERT_GT(before.sectorsPerCluster, 1u);

    std::string error;
    std::shared_ptr<platform::ByteSource> source = platform::openFileSource(image.string(), &error);
    ASSERT_TRUE(source) << error;
    const auto device = DeviceOverSource(tarvik::test::Engine(), source, false);
    TDriveList drives{FatDriveClass()};
    TFATAnalyser analyser;
    analyser.BeginScan(*device, drives);
    std::vector<std::uint8_t> sector(512);
    bool rebuilt = false;
    for (std::uint32_t s = 0; s < device->TotalSectors && !rebuilt; ++s) {
        ASSERT_TRUE(device->ReadSectors(s, 1, false, sector));
        EXPECT_FALSE(fat::IsBootSector(sector) && (s == 0 || s == 6)) << s;
        rebuilt = analyser.AnalyseSector(*device, s, sector);
    }
    analyser.EndScan();
    ASSERT_TRUE(rebuilt);
    ASSERT_EQ(drives.Count(), 1);
    auto& drive = dynamic_cast<TFATdrive&>(*drives.Items(0));
    EXPECT_EQ(drive.Name, "DRIVE (without BootSec)");
    EXPECT_EQ(drive.StartSector + drive.Layout.ReservedSectors, before.fatStart);
    EXPECT_EQ(drive.Layout.FatSize, before.fatSize);
    EXPECT_EQ(drive.Layout.NumberOfFats, 2);
    EXPECT_EQ(drive.Layout.SectorsPerCluster, before.sectorsPerCluster);
    EXPECT_EQ(drive.StartSector + drive.Layout.FirstDataSector, before.dataStart);
    EXPECT_EQ(drive.Layout.RootCluster, before.rootCluster);
    // Its size is the volume's: the clusters up to the image's end, not the 2^32 sectors that
    // nothing on the disk gives.
    EXPECT_EQ(drive.Layout.MaxCluster(), before.lastCluster);
    EXPECT_EQ(drive.StartSector + drive.Layout.TotalSectors, before.lastSector + 1);
    EXPECT_EQ(drive.SectorCount, drive.Layout.TotalSectors);
    EXPECT_EQ(drive.Layout.FatType, fat::ftFat32);
    // The rebuilt drive reads the volume's folders: the root holds BIG.BIN, the notes and the folders.
    const auto root = RootClusters(drive);
    EXPECT_TRUE(root.count("BIG.BIN"));
    EXPECT_TRUE(root.count("NOTE15.TXT"));
    ASSERT_TRUE(root.count("DIR2"));
    EXPECT_TRUE(drive.Analyser.IsSubdirectoryStart(drive, root.at("DIR2"), 0));

    // tarvik-cli analyse shows the same volume.
    const auto result = test::runCli({"analyse", image.string(), "--json", "--sectors", "0:4000"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    bool shown = false;
    for (const auto& line : test::jsonLines(result.out)) {
        if (line["kind"] != "rebuilt_drive") continue;
        shown = true;
        EXPECT_EQ(line["fat_start"], before.fatStart);
        EXPECT_EQ(line["fat_size"], before.fatSize);
        EXPECT_EQ(line["sectors_per_cluster"], before.sectorsPerCluster);
        EXPECT_EQ(line["data_start"], before.dataStart);
        EXPECT_EQ(line["root_cluster"], before.rootCluster);
    }
    EXPECT_TRUE(shown) << result.out;
    EXPECT_EQ(test::fileHash(image), hash);
}

TEST(SectorAnalyserCli, BadUsageAndTextLines) {
    std::string why;
    const fs::path image = fixtureImage("fat12-analysed", &why);
    if (image.empty()) GTEST_SKIP() << why;
    for (const std::string range : {"5", "9:3", "0:999999", "a:b"}) {
        const auto result = test::runCli({"analyse", image.string(), "--sectors", range});
        EXPECT_EQ(result.exitCode, 2) << range;
        EXPECT_NE(result.err.find(image.string()), std::string::npos) << result.err;
    }
    const auto missing = test::runCli({"analyse", "/nonexistent/image.img"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_FALSE(missing.err.empty());

    const auto text = test::runCli({"analyse", image.string(), "--sectors", "0:1"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("         0  boot sector\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("         1  FAT12 sector, starts a FAT, largest cluster "), std::string::npos) << text.out;
}

}  // namespace
}  // namespace tarvik
