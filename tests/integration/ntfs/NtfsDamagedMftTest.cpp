// A real NTFS volume (mkntfs and ntfs-3g) whose MFT's own run list was damaged into one run
// of 2^64-1 clusters (tests/fixtures/ntfs-mft-run-outside.sh): the scan and the recovery say
// which record holds the run and which records they did not read, and exit 1, rather than
// list what the run would read from the wrong clusters as if the volume were whole.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

TEST(NtfsDamagedMft, ARunLeavingTheVolumeIsNamedWithTheRecordsNotRead) {
    std::string why;
    const fs::path image = fixtureImage("ntfs-mft-run-outside", &why);
    if (image.empty()) GTEST_SKIP() << why;
    const std::uint64_t before = fileHash(image);
    // The warning names the place of record 0's run list first: "byte B (sector S + b): ".
    const std::string place = image.string() + ": byte ";
    const std::string warning = "): MFT record 0: a data run of the MFT leaves the volume (18446744073709551615 "
                                "clusters from cluster ";
    TempDir out;
    const auto scan = runCli({"ntfs-scan", image.string()});
    const auto recover = runCli({"ntfs-recover", image.string(), "--out", (out / "out").string()});
    for (const auto* r : {&scan, &recover}) {
        EXPECT_EQ(r->exitCode, 1) << r->err;
        const auto named = r->err.find(place);
        ASSERT_NE(named, std::string::npos) << r->err;
        const auto at = r->err.find(warning, named);
        ASSERT_NE(at, std::string::npos) << r->err;
        EXPECT_NE(r->err.find("MFT records 16 to ", at), std::string::npos) << r->err;
        EXPECT_NE(r->err.find(" are not read; deleted files among them are not listed", at), std::string::npos)
            << r->err;
    }
    EXPECT_EQ(scan.out, "");
    EXPECT_NE(recover.err.find("0 written, 0 skipped, 0 failed"), std::string::npos) << recover.err;
    EXPECT_EQ(fileHash(image), before);
}

}  // namespace
