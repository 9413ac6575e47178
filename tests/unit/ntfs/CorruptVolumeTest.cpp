// Damaged volumes: random bytes changed in the MFT and the boot sector (seeded, so a
// failure repeats) must never crash, hang or write outside the folder; the scan and the
// recovery end with an error or fewer files.
#include "ntfs/RecoveryLoop.h"
#include "ntfs/Scan.h"

#include "CraftedNtfs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace tarvik;
using namespace tarvik::ntfs;
using namespace tarvik::test::ntfs;

namespace {

// Keeps every found file from each batch the scan reports and notes that Finished was called; the
// other callbacks are ignored.
class CollectSink : public ScanSink {
public:
    void SetFact(ScanFact, const std::string&) override {}
    void LoopStarting(std::uint64_t) override {}
    void Visited(std::uint64_t) override {}
    void Found(std::vector<FoundFile> batch) override {
        for (auto& f : batch) files.push_back(std::move(f));
    }
    void Finished(bool) override { finished = true; }
    std::vector<FoundFile> files;
    bool finished = false;
};

// Offers every file the scan found for recovery, each with its own name, into one save folder.
class AllHost : public RecoveryHost {
public:
    AllHost(const std::vector<FoundFile>& files, std::string folder) : files_(files), folder_(std::move(folder)) {}
    std::size_t ItemCount() override { return files_.size(); }
    std::optional<RecoveryItem> Item(std::size_t i) override {
        return RecoveryItem{true, PositionCaption(files_[i].position), files_[i].name, files_[i].position};
    }
    bool UseOwnNames() override { return true; }
    std::string SaveFolder() override { return folder_; }
    void Step() override {}
    void Summary(const RecoverySummary&) override {}

private:
    // Held by reference, so the vector passed in must outlive the host; here that vector is the
    // sink's file list from the same round.
    const std::vector<FoundFile>& files_;
    std::string folder_;
};

// 96 clusters of 4096 bytes with 1024-byte records: the MFT extents (clusters 4..9 and 40..43)
// hold 10 clusters, exactly the 40 records. Records 16..39 are deleted files; odd ones carry
// resident data, even ones a run list with a sparse run in the middle.
CraftedVolume healthyVolume() {
    CraftedVolume v(4096, 96);
    v.setMft({{4, 6}, {40, 4}}, 40);
    for (std::uint64_t i = 16; i < 40; ++i) {
        const Bytes content(100 + i, static_cast<std::uint8_t>(i));
        const Bytes data = i % 2 ? residentData(content)
                                 : nonResidentAttribute(0x80, encodeRuns({{60 + i, 1}, {0, 1}, {50, 2}}), 9000 + i);
        v.placeRecord(i, deletedFileRecord(u"file" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), data));
    }
    return v;
}

}  // namespace

TEST(NtfsCorruptVolume, RandomDamageNeverCrashesOrEscapesTheFolder) {
    std::mt19937 random(20261216);
    const CraftedVolume healthy = healthyVolume();
    tarvik::test::TempDir dir;
    for (int round = 0; round < 300; ++round) {
        // Each round damages a fresh copy, so changes never pile up from one round to the next.
        CraftedVolume v = healthy;
        auto& bytes = v.bytes();
        // Damage the boot sector now and then, the MFT's records always.
        const int changes = 1 + static_cast<int>(random() % 40);
        for (int k = 0; k < changes; ++k) {
            const bool boot = random() % 10 == 0;
            // The offsets match the MFT extents set above: bytes 4*4096 to 10*4096, or 40*4096 to
            // 44*4096.
            const std::size_t at = boot ? random() % 512
                                        : (random() % 2 ? 4 * 4096 + random() % (6 * 4096) : 40 * 4096 + random() % (4 * 4096));
            bytes[at] = static_cast<std::uint8_t>(random());
        }
        platform::MemorySource source(bytes);
        CollectSink sink;
        std::atomic<bool> stop{false};
        // The scan fills this geometry; recovery needs it, so the scan must run first.
        TNtfsGeometry geometry;
        RunScan(source, sink, stop, &geometry);
        // Even a damaged volume must make the scan reach Finished.
        ASSERT_TRUE(sink.finished);
        if (round % 5 == 0) {  // writing files is slow beside scanning: recover every 5th round
            AllHost host(sink.files, dir.path().string());
            RunRecovery(source, geometry, host, stop);
        }
    }
    // Each created entry must sit directly in the temporary folder, never in a subfolder.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(e.path().parent_path(), dir.path()) << e.path();
}
