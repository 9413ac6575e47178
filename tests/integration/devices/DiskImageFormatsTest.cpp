// The disks a user brings: GPT disks made by sfdisk (The Sleuth Kit's mmls agreeing on the
// partitions, a damaged primary header read through the backup), and the same disk as EWF
// images made by ewfacquire (one segment and several) and as split raw images made by
// split: every command lists the same and saves the same bytes as from the raw image; a
// missing segment, a damaged one or one cut short is named, and so is a split piece of
// another size; no file of a set changes.
#include "TestSupport.h"
#include "platform/ByteSource.h"
#include "platform/ExaminedSources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <set>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

#define NEED_FIXTURE(var, name)                  \
    std::string var##Why;                        \
    const fs::path var = fixtureImage(name, &var##Why); \
    if (var.empty()) GTEST_SKIP() << var##Why;

fs::path setsOf(const fs::path& image) { return image.parent_path() / (image.stem().string() + ".sets"); }

// What a command prints, with the source's own path replaced, so that runs on the raw image
// and on an image of it compare.
std::string output(const std::vector<std::string>& args, const fs::path& source, int* exitCode = nullptr) {
    std::vector<std::string> full;
    for (const auto& a : args) full.push_back(a == "IMAGE" ? source.string() : a);
    const auto r = runCli(full);
    if (exitCode) *exitCode = r.exitCode;
    std::string text = r.out + r.err;
    for (std::size_t at = text.find(source.string()); at != std::string::npos; at = text.find(source.string(), at))
        text.replace(at, source.string().size(), "IMAGE");
    return text;
}

// Every file below a folder, by its path there, with its bytes.
std::map<std::string, std::vector<std::uint8_t>> filesBelow(const fs::path& folder) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    return files;
}

std::map<fs::path, std::uint64_t> hashesOf(const fs::path& image) {
    std::map<fs::path, std::uint64_t> hashes{{image, fileHash(image)}};
    const fs::path sets = setsOf(image);
    if (fs::exists(sets))
        for (const auto& entry : fs::recursive_directory_iterator(sets))
            if (entry.is_regular_file()) hashes[entry.path()] = fileHash(entry.path());
    return hashes;
}

// The partitions mmls lists (its numbered slots), as start and length in sectors.
std::set<std::pair<std::uint64_t, std::uint64_t>> mmlsPartitions(const fs::path& image) {
    int code = 0;
    const std::string text = toolOutput("mmls " + image.string(), &code);
    std::set<std::pair<std::uint64_t, std::uint64_t>> parts;
    static const std::regex row(R"(^\d+:\s+\d+\s+(\d+)\s+\d+\s+(\d+)\s)");
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (std::smatch m; std::regex_search(line, m, row)) parts.insert({std::stoull(m[1]), std::stoull(m[2])});
    return parts;
}

TEST(GptDisk, DrivesInEntryOrderAndMmlsAgreesOnThePartitions) {
    NEED_FIXTURE(disk, "disk-gpt-fat-ntfs");
    const auto before = hashesOf(disk);
    const auto drives = jsonLines(output({"drives", "IMAGE", "--json"}, disk));
    std::vector<std::pair<std::string, std::uint64_t>> fat;
    for (const auto& d : drives)
        if (d["kind"] == "drive") fat.push_back({d["label"], d["start_sector"]});
    const std::vector<std::pair<std::string, std::uint64_t>> entryOrder = {{"GPTFAT32", 18432}, {"GPTFAT16", 2048}};
    EXPECT_EQ(fat, entryOrder);

    // Every partition of the table, as the drive map and the volume probe see them.
    std::set<std::pair<std::uint64_t, std::uint64_t>> ours;
    std::vector<std::string> systems;
    for (const auto& v : jsonLines(output({"probe", "IMAGE", "--json"}, disk))) {
        ours.insert({v["offset"].get<std::uint64_t>() / 512, v["size"].get<std::uint64_t>() / 512});
        systems.push_back(v["file_system"].is_string() ? v["file_system"].get<std::string>() : "");
    }
    const auto theirs = mmlsPartitions(disk);
    if (theirs.empty()) GTEST_SKIP() << "mmls is not installed";
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(systems, (std::vector<std::string>{"FAT32", "FAT16", "NTFS", ""}));

    EXPECT_EQ(output({"cat", "IMAGE", "--drive", "1", "WHERE.TXT"}, disk), "the fat16 partition\n");
    // The NTFS partition is the first (and only) NTFS volume of the disk.
    int code = -1;
    const std::string scan = output({"ntfs-scan", "IMAGE"}, disk, &code);
    EXPECT_EQ(code, 0) << scan;
    EXPECT_NE(scan.find("IMAGE: 0 deleted files"), std::string::npos) << scan;
    EXPECT_EQ(hashesOf(disk), before);
}

TEST(GptDisk, ADamagedPrimaryHeaderIsReadThroughTheBackup) {
    NEED_FIXTURE(intact, "disk-gpt-fat-ntfs");
    NEED_FIXTURE(damaged, "disk-gpt-damaged-primary");
    for (const auto& args : std::vector<std::vector<std::string>>{{"drives", "IMAGE", "--json"},
                                                                  {"probe", "IMAGE", "--json"},
                                                                  {"ls", "IMAGE", "--drive", "0", "-r"}}) {
        // Serial numbers and times differ between the two builds of the disk.
        const auto strip = [](std::string text) {
            text = std::regex_replace(text, std::regex(R"("serial":"[0-9A-F-]+")"), "");
            return std::regex_replace(text, std::regex(R"(\d{4}-\d\d-\d\d[ T]\d\d:\d\d:\d\d)"), "");
        };
        EXPECT_EQ(strip(output(args, damaged)), strip(output(args, intact))) << args[0];
    }
}

struct Format {
    const char* what;
    const char* fixture;
    const char* first;  // in OUT.sets/
};

// Each image of a raw disk lists and saves exactly what the raw disk does.
void expectSameAsRaw(const fs::path& raw, const fs::path& image, const std::vector<std::vector<std::string>>& listings,
                     const std::vector<std::string>& save) {
    for (const auto& args : listings) {
        int rawCode = -1, imageCode = -1;
        const std::string expected = output(args, raw, &rawCode);
        EXPECT_EQ(output(args, image, &imageCode), expected) << image << ": " << args[0];
        EXPECT_EQ(imageCode, rawCode) << image << ": " << args[0];
    }
    // What save says names the folder it saved into: the same word for both.
    TempDir fromRaw, fromImage;
    const auto saveInto = [&](const fs::path& source, const fs::path& out, int* code) {
        std::vector<std::string> args = save;
        args.push_back("--out");
        args.push_back(out.string());
        std::string text = output(args, source, code);
        for (std::size_t at = text.find(out.string()); at != std::string::npos; at = text.find(out.string(), at))
            text.replace(at, out.string().size(), "OUT");
        return text;
    };
    int rawCode = -1, imageCode = -1;
    const std::string said = saveInto(raw, fromRaw / "out", &rawCode);
    EXPECT_EQ(rawCode, 0) << said;
    EXPECT_EQ(saveInto(image, fromImage / "out", &imageCode), said) << image;
    EXPECT_EQ(imageCode, 0) << image;
    const auto saved = filesBelow(fromRaw / "out");
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(filesBelow(fromImage / "out"), saved) << image;
}

TEST(ImageFormats, EwfAndSplitImagesOfAGptDiskReadAsTheDisk) {
    NEED_FIXTURE(raw, "ewf-gpt-disk");
    const auto before = hashesOf(raw);
    const std::vector<std::vector<std::string>> listings = {
        {"drives", "IMAGE", "--json"},
        {"probe", "IMAGE", "--json"},
        {"ls", "IMAGE", "--drive", "0", "-r", "--json"},
        {"ls", "IMAGE", "--drive", "1", "-r"},
        {"ntfs-scan", "IMAGE", "--json"},
    };
    for (const char* first : {"whole.E01", "segmented.E01", "disk.001", "disk.aa"}) {
        SCOPED_TRACE(first);
        for (const char* drive : {"0", "1"})
            expectSameAsRaw(raw, setsOf(raw) / first, listings, {"save", "IMAGE", "--drive", drive, "DOCS"});
    }
    EXPECT_EQ(hashesOf(raw), before);
}

TEST(ImageFormats, EwfImageOfAnNtfsVolumeRecoversTheSameFiles) {
    NEED_FIXTURE(raw, "ewf-ntfs-volume");
    const fs::path e01 = setsOf(raw) / "ntfs.E01";
    ASSERT_TRUE(fs::exists(setsOf(raw) / "ntfs.E02")) << "the fixture should span two segments";
    const auto before = hashesOf(raw);
    int code = -1;
    const std::string scan = output({"ntfs-scan", "IMAGE", "--json"}, raw, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output({"ntfs-scan", "IMAGE", "--json"}, e01), scan);
    TempDir fromRaw, fromImage;
    EXPECT_EQ(runCli({"ntfs-recover", raw.string(), "--out", (fromRaw / "out").string()}).exitCode, 0);
    EXPECT_EQ(runCli({"ntfs-recover", e01.string(), "--out", (fromImage / "out").string()}).exitCode, 0);
    const auto recovered = filesBelow(fromRaw / "out");
    EXPECT_FALSE(recovered.empty());
    EXPECT_EQ(filesBelow(fromImage / "out"), recovered);
    EXPECT_EQ(hashesOf(raw), before);
}

TEST(ImageFormats, EverySegmentIsKeptFromTheWritersWhileOpen) {
    NEED_FIXTURE(raw, "ewf-gpt-disk");
    for (const auto& [first, prefix] : {std::pair{"segmented.E01", "segmented."}, {"disk.001", "disk.0"}}) {
        std::vector<fs::path> members;
        for (const auto& entry : fs::directory_iterator(setsOf(raw)))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) members.push_back(entry.path());
        ASSERT_EQ(members.size(), 3u) << first;
        std::string error;
        auto source = platform::openFileSource((setsOf(raw) / first).string(), &error);
        ASSERT_TRUE(source) << error;
        EXPECT_EQ(source->size(), fs::file_size(raw)) << first;
        for (const auto& member : members) EXPECT_TRUE(platform::ExaminedSourceAt(member.string())) << member;
        source.reset();
        for (const auto& member : members) EXPECT_FALSE(platform::ExaminedSourceAt(member.string())) << member;
    }
}

// A copy of the segmented set, for damaging.
fs::path copySet(const fs::path& raw, const fs::path& into) {
    for (const auto& entry : fs::directory_iterator(setsOf(raw)))
        if (entry.path().filename().string().rfind("segmented.", 0) == 0)
            fs::copy_file(entry.path(), into / entry.path().filename());
    return into / "segmented.E01";
}

TEST(ImageFormats, AMissingOrDamagedSegmentIsNamed) {
    NEED_FIXTURE(raw, "ewf-gpt-disk");
    {
        TempDir dir;
        const fs::path e01 = copySet(raw, dir.path());
        fs::remove(dir / "segmented.E02");
        for (const char* command : {"drives", "ls", "probe", "ntfs-scan"}) {
            const auto r = runCli({command, e01.string()});
            EXPECT_EQ(r.exitCode, 2) << command;
            EXPECT_NE(r.err.find(e01.string() + ": segment file " + (dir / "segmented.E02").string() +
                                 " of the EWF image is missing"),
                      std::string::npos)
                << command << ": " << r.err;
        }
    }
    {
        // A segment cut short is named itself, not the one after the last.
        TempDir dir;
        const fs::path e01 = copySet(raw, dir.path());
        fs::resize_file(dir / "segmented.E02", 300000);
        for (const char* command : {"probe", "ls"}) {
            const auto r = runCli({command, e01.string()});
            EXPECT_EQ(r.exitCode, 2) << command;
            EXPECT_NE(r.err.find(e01.string() + ": segment file " + (dir / "segmented.E02").string() +
                                 " of the EWF image is cut short: it holds 300000 bytes"),
                      std::string::npos)
                << command << ": " << r.err;
            EXPECT_EQ(r.err.find("missing"), std::string::npos) << r.err;
        }
    }
    {
        TempDir dir;
        const fs::path e01 = copySet(raw, dir.path());
        // Overwrite compressed chunk data in the middle of the second segment.
        std::fstream file(dir / "segmented.E02", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(500000);
        file.write("DAMAGED!DAMAGED!", 16);
        file.close();
        std::string messages;
        int worst = 0;
        for (const char* drive : {"0", "1"}) {
            TempDir out;
            const auto r = runCli({"save", e01.string(), "--drive", drive, "--out", (out / "out").string(), "DOCS"});
            messages += r.err;
            worst = std::max(worst, r.exitCode);
        }
        EXPECT_EQ(worst, 1) << messages;
        EXPECT_NE(messages.find(e01.string() + ": checksum error in the image's sectors"), std::string::npos)
            << messages;
    }
}

TEST(ImageFormats, ASplitPieceOfAnotherSizeRefusesTheSet) {
    NEED_FIXTURE(raw, "split-fat-short-piece");
    const fs::path whole = setsOf(raw) / "whole" / "floppy.aa";
    const fs::path shortSet = setsOf(raw) / "short" / "floppy.aa";
    const auto before = hashesOf(raw);
    expectSameAsRaw(raw, whole, {{"probe", "IMAGE", "--json"}, {"ls", "IMAGE", "-r"}}, {"save", "IMAGE", "--all"});
    for (const char* command : {"probe", "ls", "drives"}) {
        const auto r = runCli({command, shortSet.string()});
        EXPECT_EQ(r.exitCode, 2) << command;
        EXPECT_NE(r.err.find(shortSet.string() + ": piece " + (setsOf(raw) / "short" / "floppy.ad").string() +
                             " of the split image holds 1000 bytes, not the 131072 of the first piece"),
                  std::string::npos)
            << command << ": " << r.err;
        EXPECT_EQ(r.out, "") << command;
    }
    TempDir out;
    const auto saved = runCli({"save", shortSet.string(), "--all", "--out", (out / "out").string()});
    EXPECT_EQ(saved.exitCode, 2) << saved.err;
    EXPECT_FALSE(fs::exists(out / "out" ) && !fs::is_empty(out / "out"));
    EXPECT_EQ(hashesOf(raw), before);
}

}  // namespace
}  // namespace tarvik::test
