// A deleted file whose record needed an attribute list (tests/fixtures/ntfs-attribute-list.sh):
// its name and the later pieces of its data lie in extension records. The scan lists it by
// the name it finds there; the recovery gathers every piece, byte-identical to the original
// and to what The Sleuth Kit's icat reads for the record. The same holds for a named stream
// whose pieces lie in extension records.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tarvik::test;
namespace fs = std::filesystem;

TEST(NtfsAttributeList, TheScanFindsTheNameAndTheRecoveryEveryPiece) {
    std::string why;
    const ExpectedVolume v = expectedVolume("ntfs-attribute-list", &why);
    if (v.image.empty()) GTEST_SKIP() << why;
    const auto scan = runCli({"ntfs-scan", "--json", v.image.string()});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    std::map<std::string, std::uint64_t> found;
    std::uint64_t record = 0;
    for (const auto& o : jsonLines(scan.out)) {
        found[o["name"].get<std::string>()] = o["size"].get<std::uint64_t>();
        if (o["name"] == "holes.bin") record = o["record"].get<std::uint64_t>();
        EXPECT_TRUE(o["recoverable"].get<bool>()) << o.dump();
    }
    EXPECT_EQ(found, v.deleted);

    TempDir out;
    const auto r = runCli({"ntfs-recover", v.image.string(), "--out", out.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto recovered = readFile(out / "holes.bin");
    EXPECT_TRUE(recovered == readFile(v.expected / "holes.bin"));

    int code = 0;
    const std::string icat = toolOutput("icat '" + v.image.string() + "' " + std::to_string(record) + " 2>/dev/null", &code);
    if (code != 0) GTEST_SKIP() << "no icat (sleuthkit) to cross-check";
    EXPECT_TRUE(std::vector<std::uint8_t>(icat.begin(), icat.end()) == recovered);
}

TEST(NtfsAttributeList, ANamedStreamIsGatheredFromItsPiecesInExtensionRecords) {
    std::string why;
    const ExpectedVolume v = expectedVolume("ntfs-attribute-list", &why);
    if (v.image.empty()) GTEST_SKIP() << why;
    const auto scan = runCli({"ntfs-scan", "--json", v.image.string()});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    std::string address;
    for (const auto& o : jsonLines(scan.out))
        if (o["name"] == "notes.txt:ads")
            address = std::to_string(o["record"].get<std::uint64_t>()) + "-128-" + std::to_string(o["attribute_id"].get<int>());
    ASSERT_FALSE(address.empty()) << scan.out;

    TempDir out;
    const auto r = runCli({"ntfs-recover", v.image.string(), "--out", out.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto stream = readFile(out / "notes.txt_ads");
    EXPECT_EQ(stream.size(), v.deleted.at("notes.txt:ads"));
    EXPECT_TRUE(stream == readFile(v.expected / "notes.txt_ads"));
    EXPECT_TRUE(readFile(out / "notes.txt") == readFile(v.expected / "notes.txt"));

    int code = 0;
    const std::string icat = toolOutput("icat '" + v.image.string() + "' " + address + " 2>/dev/null", &code);
    if (code != 0) GTEST_SKIP() << "no icat (sleuthkit) to cross-check";
    EXPECT_TRUE(std::vector<std::uint8_t>(icat.begin(), icat.end()) == stream);
}
