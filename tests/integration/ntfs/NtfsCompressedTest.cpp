// Recovery of files that ntfs-3g wrote compressed (tests/fixtures/ntfs-compressed.sh), checked
// against the originals kept beside the image, against what The Sleuth Kit's icat reads for the
// same records, and against the times stat gave the files before their delete.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

struct Expected {
    std::uint64_t size = 0;
    std::int64_t modified = 0, accessed = 0;  // seconds since 1970
};

struct Volume {
    fs::path image;
    fs::path expected;
    std::map<std::string, Expected> deleted;  // the files whose clusters are free
    std::vector<std::string> reused;          // those whose clusters a live file took
};

Volume compressedVolume(std::string* why) {
    Volume v;
    v.image = fixtureImage("ntfs-compressed", why);
    if (v.image.empty()) return v;
    v.expected = v.image.parent_path() / "ntfs-compressed.expected";
    std::ifstream list(v.expected / "deleted.tsv");
    std::string name;
    Expected e;
    while (std::getline(list, name, '\t') && list >> e.size >> e.modified >> e.accessed) {
        v.deleted[name] = e;
        list.ignore(1);
    }
    std::ifstream reused(v.expected / "reused.tsv");
    while (std::getline(reused, name)) v.reused.push_back(name);
    return v;
}

#define NEED_VOLUME(v)                         \
    std::string why;                           \
    const Volume v = compressedVolume(&why);   \
    if (v.image.empty()) GTEST_SKIP() << why;

std::map<std::string, nlohmann::json> scanByName(const fs::path& image) {
    std::map<std::string, nlohmann::json> files;
    const auto scan = runCli({"ntfs-scan", "--json", image.string()});
    EXPECT_EQ(scan.exitCode, 0) << scan.err;
    for (const auto& o : jsonLines(scan.out)) files[o["name"].get<std::string>()] = o;
    return files;
}

}  // namespace

TEST(NtfsCompressed, ScanSaysWhichFilesCanComeBack) {
    NEED_VOLUME(v);
    const auto files = scanByName(v.image);
    EXPECT_EQ(files.size(), v.deleted.size() + v.reused.size());
    for (const auto& [name, e] : v.deleted) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(files.count(name));
        EXPECT_EQ(files.at(name)["size"].get<std::uint64_t>(), e.size);
        EXPECT_TRUE(files.at(name)["recoverable"].get<bool>());
        EXPECT_TRUE(files.at(name)["reason"].is_null());
    }
    for (const auto& name : v.reused) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(files.count(name));
        EXPECT_FALSE(files.at(name)["recoverable"].get<bool>());
        EXPECT_EQ(files.at(name)["reason"], "data clusters reused by a live file");
    }
}

TEST(NtfsCompressed, RecoveryDecompressesAndKeepsTheTimes) {
    NEED_VOLUME(v);
    const auto before = fileHash(v.image);
    TempDir out;
    const auto r = runCli({"ntfs-recover", v.image.string(), "--out", out.path().string()});
    // The file whose clusters were taken fails, with that reason; the others are written.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    for (const auto& name : v.reused) {
        EXPECT_FALSE(fs::exists(out / name));
        EXPECT_NE(r.err.find("failed " + name + ": 0x"), std::string::npos) << r.err;
    }
    EXPECT_NE(r.err.find("data clusters reused by a live file"), std::string::npos) << r.err;

    const bool haveIcat = !toolOutput("command -v icat").empty();
    const auto files = scanByName(v.image);
    for (const auto& [name, e] : v.deleted) {
        SCOPED_TRACE(name);
        // Before the file is read, which sets its access time.
        struct stat st {};
        ASSERT_EQ(::stat((out / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, e.modified);
        EXPECT_EQ(st.st_atim.tv_sec, e.accessed);
        const auto bytes = readFile(out / name);
        EXPECT_EQ(bytes.size(), e.size);
        EXPECT_TRUE(bytes == readFile(v.expected / name));
        if (haveIcat) {
            const std::string record = std::to_string(files.at(name)["record"].get<std::uint64_t>());
            const std::string icat = toolOutput("icat '" + v.image.string() + "' " + record);
            EXPECT_TRUE(std::vector<std::uint8_t>(icat.begin(), icat.end()) == bytes) << "icat differs";
        }
    }
    // The fraction of a second is kept too (the fixture gives text.log .25 s).
    struct stat text {};
    ASSERT_EQ(::stat((out / "text.log").c_str(), &text), 0);
    EXPECT_EQ(text.st_mtim.tv_nsec, 250000000);
    EXPECT_EQ(fileHash(v.image), before);

    TempDir now;
    const auto n = runCli({"ntfs-recover", v.image.string(), "--out", now.path().string(), "--no-keep-times"});
    EXPECT_EQ(n.exitCode, 1) << n.err;
    struct stat st {};
    ASSERT_EQ(::stat((now / "text.log").c_str(), &st), 0);
    EXPECT_GT(st.st_mtim.tv_sec, v.deleted.at("text.log").modified + 86400);
}

TEST(NtfsCompressed, CorruptCompressedDataFailsThatFileOnly) {
    NEED_VOLUME(v);
    const auto files = scanByName(v.image);
    // The first cluster of text.log (a compressed unit) overwritten with a stream whose
    // first item refers back before any byte.
    const std::string record = std::to_string(files.at("text.log")["record"].get<std::uint64_t>());
    const std::string runs = toolOutput("istat '" + v.image.string() + "' " + record +
                                        " | sed -n '/^Type: \\$DATA/{n;p;q}'");
    std::istringstream words(runs);
    std::uint64_t firstCluster = 0;
    ASSERT_TRUE(words >> firstCluster) << runs;
    ASSERT_GT(firstCluster, 0u);

    TempDir work;
    const fs::path copy = work / "corrupt.img";
    fs::copy_file(v.image, copy);
    {
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(firstCluster * 4096));
        const char stream[] = {0x05, static_cast<char>(0xB0), 0x01, 0x00, 0x00};
        f.write(stream, sizeof stream);
    }
    const fs::path out = work / "out";
    const auto r = runCli({"ntfs-recover", copy.string(), "--out", out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("failed text.log: 0x"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("compressed data is corrupt at byte 0"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out / "text.log"));
    EXPECT_TRUE(readFile(out / "mixed.dat") == readFile(v.expected / "mixed.dat"));
}
