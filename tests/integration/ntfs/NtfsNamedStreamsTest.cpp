// Named data streams of deleted files on a real NTFS volume (tests/fixtures/ntfs-named-streams.sh,
// streams written through ntfs-3g and deleted through it): the scan lists each as
// "file:stream" with its size, the attribute The Sleuth Kit names for it, and the recovery
// writes each beside its file as FILE_STREAM, byte-identical to the original and to icat.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <regex>
#include <sstream>

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

#define NEED_VOLUME(v)                                                   \
    std::string why;                                                     \
    const ExpectedVolume v = expectedVolume("ntfs-named-streams", &why); \
    if (v.image.empty()) GTEST_SKIP() << why;

// The name under which the fixture keeps an original, and the recovery saves it.
std::string savedName(std::string name) {
    if (const auto colon = name.find(':'); colon != std::string::npos) name[colon] = '_';
    return name;
}

// fls -rd: deleted name ("file:stream" for a stream) -> its address "RECORD-128-ID".
std::map<std::string, std::string> flsAddresses(const fs::path& image, int* code) {
    std::map<std::string, std::string> addresses;
    std::istringstream lines(toolOutput("fls -rd '" + image.string() + "'", code));
    const std::regex line(R"(^-/r \* ([0-9]+-128-[0-9]+):\t(.*)$)");
    std::smatch m;
    for (std::string text; std::getline(lines, text);)
        if (std::regex_match(text, m, line)) addresses[m[2].str()] = m[1].str();
    return addresses;
}

}  // namespace

TEST(NtfsNamedStreams, TheScanListsEveryStreamWithItsSizeAsTheSleuthKitDoes) {
    NEED_VOLUME(v);
    const auto scan = runCli({"ntfs-scan", "--json", v.image.string()});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_NE(scan.err.find(": 3 deleted files; 4 named streams; "), std::string::npos) << scan.err;
    std::map<std::string, std::uint64_t> found;
    std::map<std::string, std::string> addresses;
    for (const auto& o : jsonLines(scan.out)) {
        const auto name = o["name"].get<std::string>();
        found[name] = o["size"].get<std::uint64_t>();
        EXPECT_TRUE(o["recoverable"].get<bool>()) << o.dump();
        const bool isStream = name.find(':') != std::string::npos;
        ASSERT_EQ(o.contains("stream"), isStream) << o.dump();
        if (!isStream) continue;
        EXPECT_EQ(name, name.substr(0, name.find(':')) + ":" + o["stream"].get<std::string>());
        EXPECT_EQ(o["save_name"].get<std::string>(), savedName(name));
        if (o["stream"] == "summary") EXPECT_EQ(o["type_name"], "File");
        addresses[name] = std::to_string(o["record"].get<std::uint64_t>()) + "-128-" +
                          std::to_string(o["attribute_id"].get<int>());
    }
    EXPECT_EQ(found, v.deleted);  // the live file's stream is not among them

    const auto text = runCli({"ntfs-scan", v.image.string()});
    EXPECT_TRUE(std::regex_search(text.out, std::regex("\treport\\.doc:Zone\\.Identifier\t\\.Identifier\t26\t")))
        << text.out;
    EXPECT_TRUE(std::regex_search(text.out, std::regex("\tempty\\.txt:hidden\t\t7000\t"))) << text.out;

    int code = 0;
    const auto fls = flsAddresses(v.image, &code);
    if (code != 0 || fls.empty()) GTEST_SKIP() << "no fls (sleuthkit) to cross-check";
    for (const auto& [name, address] : addresses) EXPECT_EQ(fls.at(name), address) << name;
}

TEST(NtfsNamedStreams, TheRecoveryWritesEachStreamBesideItsFile) {
    NEED_VOLUME(v);
    const auto before = fileHash(v.image);
    TempDir out;
    const auto r = runCli({"ntfs-recover", v.image.string(), "--out", out.path().string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, long long> expected;
    for (const auto& [name, size] : v.deleted) expected[savedName(name)] = static_cast<long long>(size);
    EXPECT_EQ(treeOf(out.path()), expected);
    for (const auto& [name, size] : v.deleted)
        EXPECT_TRUE(readFile(out / savedName(name)) == readFile(v.expected / savedName(name))) << name;
    EXPECT_EQ(fileHash(v.image), before);

    // What icat reads for each stream's attribute is what was written.
    int code = 0;
    const auto fls = flsAddresses(v.image, &code);
    if (code != 0 || fls.empty()) GTEST_SKIP() << "no fls (sleuthkit) to cross-check";
    for (const auto& [name, size] : v.deleted) {
        if (name.find(':') == std::string::npos) continue;
        const std::string icat = toolOutput("icat '" + v.image.string() + "' " + fls.at(name));
        EXPECT_TRUE(std::vector<std::uint8_t>(icat.begin(), icat.end()) == readFile(out / savedName(name))) << name;
    }
}

TEST(NtfsNamedStreams, OnlyAFilesPositionBringsItsStreamsWithIt) {
    NEED_VOLUME(v);
    const auto scan = runCli({"ntfs-scan", "--json", v.image.string()});
    std::string position;
    for (const auto& o : jsonLines(scan.out))
        if (o["name"] == "empty.txt") position = o["position_text"].get<std::string>();
    ASSERT_FALSE(position.empty()) << scan.out;
    TempDir out;
    const auto r = runCli({"ntfs-recover", v.image.string(), "--out", out.path().string(), "--only", position});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(treeOf(out.path()), (std::map<std::string, long long>{{"empty.txt", 0}, {"empty.txt_hidden", 7000}}));

    TempDir indexed;
    const auto i = runCli({"ntfs-recover", v.image.string(), "--out", indexed.path().string(), "--as-index"});
    ASSERT_EQ(i.exitCode, 0) << i.err;
    EXPECT_EQ(treeOf(indexed.path()).size(), v.deleted.size());
}
