// The scan and the recovery on a real NTFS volume made by mkntfs and ntfs-3g
// (tests/fixtures/ntfs-deleted-files.sh), checked against the originals kept beside it and
// against The Sleuth Kit's fls.
#include "TestSupport.h"

#include "ntfs/DeletedFile.h"
#include "ntfs/FileTime.h"
#include "ntfs/Scan.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace tarvik;
using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

#define NEED_VOLUME(v)                                      \
    std::string why;                                        \
    const ExpectedVolume v = expectedVolume("ntfs-deleted-files", &why); \
    if (v.image.empty()) GTEST_SKIP() << why;

class ListSink : public ntfs::ScanSink {
public:
    void SetFact(ntfs::ScanFact, const std::string&) override {}
    void LoopStarting(std::uint64_t) override {}
    void Visited(std::uint64_t) override {}
    void Found(std::vector<ntfs::FoundFile> batch) override {
        for (auto& f : batch) files.push_back(std::move(f));
    }
    void Finished(bool) override {}
    std::vector<ntfs::FoundFile> files;
};

// The names of the deleted regular files that fls -rd reports, its orphan entries aside.
std::set<std::string> flsDeletedFiles(const fs::path& image) {
    std::set<std::string> names;
    const std::string command = "fls -rd -p '" + image.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return names;
    char buffer[4096];
    const std::regex line(R"(^-/r \* [0-9-]+:\t(.*)$)");
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string text(buffer);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        std::smatch m;
        if (!std::regex_match(text, m, line) || m[1].str().rfind("$OrphanFiles", 0) == 0) continue;
        names.insert(fs::path(m[1].str()).filename().string());
    }
    ::pclose(pipe);
    return names;
}

}  // namespace

TEST(NtfsDeletedFiles, ScanListsExactlyTheDeletedFiles) {
    NEED_VOLUME(v);
    std::string error;
    auto source = platform::openFileSource(v.image.string(), &error);
    ASSERT_TRUE(source) << error;
    ListSink sink;
    std::atomic<bool> stop{false};
    const auto result = ntfs::RunScan(*source, sink, stop, nullptr);
    ASSERT_TRUE(result.loopRan) << result.error;

    std::map<std::string, std::uint64_t> found;
    for (const auto& f : sink.files) {
        found[f.name] = f.size;
        EXPECT_EQ(f.type, ntfs::ExtensionOf(f.name));
        EXPECT_FALSE(ntfs::FileTimeIsoUtc(f.modified).empty()) << f.name;
    }
    EXPECT_EQ(found, v.deleted);
    EXPECT_EQ(sink.files.size(), v.deleted.size());  // no name twice

    if (std::system("command -v fls >/dev/null 2>&1") != 0) GTEST_SKIP() << "no fls (sleuthkit) to cross-check";
    std::set<std::string> names;
    for (const auto& [name, size] : found) names.insert(name);
    EXPECT_EQ(flsDeletedFiles(v.image), names);
}

TEST(NtfsDeletedFiles, RecoveryIsByteIdenticalAndLeavesTheImageAlone) {
    NEED_VOLUME(v);
    const auto before = fileHash(v.image);
    TempDir out;
    const auto r = runCli({"ntfs-recover", v.image.string(), "--out", out.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const auto& [name, size] : v.deleted) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(out / name));
        EXPECT_EQ(fs::file_size(out / name), size);
        EXPECT_TRUE(readFile(out / name) == readFile(v.expected / name));
    }
    EXPECT_EQ(fileHash(v.image), before);
}

TEST(NtfsDeletedFilesCli, ScanPrintsTheListAndJsonLines) {
    NEED_VOLUME(v);
    const auto text = runCli({"ntfs-scan", v.image.string()});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    std::istringstream rows(text.out);
    std::string row;
    std::size_t count = 0;
    const std::regex shape(R"(^0x[0-9A-F]{2,}\t[^\t]+\t(\.[^\t]*)?\t[0-9]+\t[^\t]+\t[^\t]+$)");
    while (std::getline(rows, row)) {
        EXPECT_TRUE(std::regex_match(row, shape)) << row;
        ++count;
    }
    EXPECT_EQ(count, v.deleted.size());

    const auto json = runCli({"ntfs-scan", "--json", v.image.string()});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    std::istringstream lines(json.out);
    std::string line;
    const std::regex iso(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)");
    count = 0;
    while (std::getline(lines, line)) {
        const auto o = nlohmann::json::parse(line);
        std::set<std::string> keys;
        for (const auto& [key, value] : o.items()) keys.insert(key);
        EXPECT_EQ(keys, (std::set<std::string>{"position", "position_text", "record", "name", "path", "extension",
                                               "type_name", "size", "created", "modified", "recoverable", "reason"}));
        EXPECT_TRUE(o["position"].is_number_unsigned());
        EXPECT_TRUE(o["recoverable"].get<bool>());
        EXPECT_TRUE(o["reason"].is_null());
        EXPECT_TRUE(o["size"].is_number_unsigned());
        EXPECT_TRUE(o["record"].is_number_unsigned());
        EXPECT_EQ(o["size"].get<std::uint64_t>(), v.deleted.at(o["name"].get<std::string>()));
        EXPECT_TRUE(std::regex_match(o["created"].get<std::string>(), iso));
        EXPECT_TRUE(std::regex_match(o["modified"].get<std::string>(), iso));
        EXPECT_EQ(ntfs::ParsePositionCaption(o["position_text"].get<std::string>()), o["position"].get<std::uint64_t>());
        ++count;
    }
    EXPECT_EQ(count, v.deleted.size());
}

TEST(NtfsDeletedFilesCli, RecoverByPositionAndAsIndex) {
    NEED_VOLUME(v);
    const auto json = runCli({"ntfs-scan", "--json", v.image.string()});
    std::istringstream lines(json.out);
    std::string first;
    std::getline(lines, first);
    const auto file = nlohmann::json::parse(first);

    TempDir only;
    const auto r = runCli({"ntfs-recover", v.image.string(), "--out", only.path().string(), "--only",
                           file["position_text"].get<std::string>()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(only.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{file["name"].get<std::string>()});

    TempDir indexed;
    const auto a = runCli({"ntfs-recover", v.image.string(), "--out", indexed.path().string(), "--as-index"});
    EXPECT_EQ(a.exitCode, 0) << a.err;
    for (std::size_t i = 0; i < v.deleted.size(); ++i) EXPECT_TRUE(fs::exists(indexed / ("File_" + std::to_string(i))));
    EXPECT_TRUE(readFile(indexed / "File_0") == readFile(v.expected / file["name"].get<std::string>()));
}

TEST(NtfsDeletedFilesCli, ExitCodesNameWhatFailed) {
    NEED_VOLUME(v);
    // A folder in the way of one output: that file fails, the others are written; exit 1.
    TempDir out;
    fs::create_directory(out / "note.txt");
    const auto blocked = runCli({"ntfs-recover", v.image.string(), "--out", out.path().string(), "--overwrite", "all"});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.err.find("note.txt"), std::string::npos) << blocked.err;
    EXPECT_NE(blocked.err.find("Is a directory"), std::string::npos) << blocked.err;
    EXPECT_TRUE(fs::exists(out / "README"));

    TempDir other;
    const auto unknown = runCli({"ntfs-recover", v.image.string(), "--out", other.path().string(), "--only", "0x10"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("0x10"), std::string::npos);

    const auto badPosition = runCli({"ntfs-recover", v.image.string(), "--out", other.path().string(), "--only", "12"});
    EXPECT_EQ(badPosition.exitCode, 2);

    const auto missing = runCli({"ntfs-scan", (other / "no-such.img").string()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("no-such.img"), std::string::npos);

    std::string fatWhy;
    const auto fat = fixtureImage("fat16-plain", &fatWhy);
    if (fat.empty()) GTEST_SKIP() << fatWhy;
    const auto notNtfs = runCli({"ntfs-scan", fat.string()});
    EXPECT_EQ(notNtfs.exitCode, 2);
    EXPECT_NE(notNtfs.err.find("FAT16 volume: use ls"), std::string::npos) << notNtfs.err;
    const auto notNtfsRecover = runCli({"ntfs-recover", fat.string(), "--out", other.path().string()});
    EXPECT_EQ(notNtfsRecover.exitCode, 2);
}

TEST(NtfsFourKiBSectors, ProbeScanAndRecoveryReadTheVolume) {
    // mkntfs on 4,096-byte sectors writes 4,096-byte records whose fixups still come every 512 bytes.
    std::string why;
    const ExpectedVolume v = expectedVolume("ntfs-4k-sectors", &why);
    if (v.image.empty()) GTEST_SKIP() << why;
    const auto probe = runCli({"probe", v.image.string()});
    EXPECT_EQ(probe.exitCode, 0) << probe.err;
    EXPECT_NE(probe.out.find("label \"Four K\""), std::string::npos) << probe.out;

    const auto scan = runCli({"ntfs-scan", "--json", v.image.string()});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    std::map<std::string, std::uint64_t> found;
    for (const auto& o : jsonLines(scan.out)) found[o["name"].get<std::string>()] = o["size"].get<std::uint64_t>();
    EXPECT_EQ(found, v.deleted);

    TempDir out;
    const auto r = runCli({"ntfs-recover", v.image.string(), "--out", out.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const auto& [name, size] : v.deleted) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(readFile(out / name) == readFile(v.expected / name));
    }
}

TEST(NtfsTwoMiBClusters, ScanAndRecoveryReadTheVolume) {
    // mkntfs -c 2097152 writes 0xF4 as the sectors-per-cluster byte: 4,096 sectors. (The Sleuth
    // Kit 4.11 refuses such a volume: "invalid cluster size 244".)
    std::string why;
    const ExpectedVolume v = expectedVolume("ntfs-2m-clusters", &why);
    if (v.image.empty()) GTEST_SKIP() << why;
    std::ifstream boot(v.image, std::ios::binary);
    boot.seekg(13);
    ASSERT_EQ(boot.get(), 0xF4);
    const auto probe = runCli({"probe", v.image.string()});
    EXPECT_EQ(probe.exitCode, 0) << probe.err;
    EXPECT_NE(probe.out.find("label \"Two MiB\""), std::string::npos) << probe.out;

    const auto scan = runCli({"ntfs-scan", "--json", v.image.string()});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    std::map<std::string, std::uint64_t> found;
    for (const auto& o : jsonLines(scan.out)) {
        found[o["name"].get<std::string>()] = o["size"].get<std::uint64_t>();
        EXPECT_TRUE(o["recoverable"].get<bool>()) << o.dump();
    }
    EXPECT_EQ(found, v.deleted);

    TempDir out;
    const auto r = runCli({"ntfs-recover", v.image.string(), "--out", out.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const auto& [name, size] : v.deleted) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(readFile(out / name) == readFile(v.expected / name));
    }
}

TEST(NtfsDeletedFilesCli, ATruncatedImageSaysTheScanMissedRecordsAndExitsOne) {
    // The MFT's later extents, where the deleted files' records lie, are past the cut.
    NEED_VOLUME(v);
    TempDir dir;
    auto bytes = readFile(v.image);
    bytes.resize(8'000'000);
    writeFile(dir / "cut.img", bytes);
    const auto scan = runCli({"ntfs-scan", (dir / "cut.img").string()});
    EXPECT_EQ(scan.exitCode, 1) << scan.err;
    EXPECT_NE(scan.err.find("MFT records lie past the end of the source (the image is cut short); deleted files "
                            "among them are not listed"),
              std::string::npos)
        << scan.err;
    const auto recover = runCli({"ntfs-recover", (dir / "cut.img").string(), "--out", (dir / "out").string()});
    EXPECT_EQ(recover.exitCode, 1) << recover.err;
}
