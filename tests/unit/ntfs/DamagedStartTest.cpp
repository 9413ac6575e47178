// A volume whose first sector or MFT record 0 is damaged opens from the copies NTFS keeps:
// the backup boot sector in the volume's last sector, record 0 in $MFTMirr.
#include "ntfs/BootSectorCopy.h"
#include "ntfs/Scan.h"
#include "ntfs/Volume.h"

#include "CraftedNtfs.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarvik;
using namespace tarvik::ntfs;
using namespace tarvik::test::ntfs;

namespace {

class Sink : public ScanSink {
public:
    void SetFact(ScanFact, const std::string&) override {}
    void LoopStarting(std::uint64_t) override {}
    void Visited(std::uint64_t) override {}
    void Found(std::vector<FoundFile> batch) override {
        for (auto& f : batch) names.push_back(f.name);
    }
    void Finished(bool) override {}
    std::vector<std::string> names;
};

// 64 clusters of 4 KiB: the MFT at cluster 4, its mirror at cluster 30, a deleted file in
// record 20, the label in record 3 and the backup boot sector in the last sector, as mkntfs
// lays them out (the total sector count leaves that sector out).
CraftedVolume Volume() {
    CraftedVolume v(4096, 64);
    v.setMft({{4, 10}}, 40);
    v.placeRecord(3, record({residentAttribute(0x60, utf16le(u"Mirrored"))}, 1));
    v.placeRecord(20, deletedFileRecord(u"gone.txt", residentData(Bytes(100, 0x5A))));
    Bytes& b = v.bytes();
    putLE(b, 0x38, 30, 8);
    std::copy_n(b.begin() + 4 * 4096, 4 * 1024, b.begin() + 30 * 4096);
    putLE(b, 0x28, b.size() / 512 - 1, 8);
    std::copy_n(b.begin(), 512, b.end() - 512);
    return v;
}

TEST(NtfsDamagedStart, CopiesStandInForTheBootSectorAndRecord0) {
    const auto zero = [](CraftedVolume& v, std::size_t at, std::size_t n) {
        std::fill_n(v.bytes().begin() + static_cast<std::ptrdiff_t>(at), n, 0x66);
    };
    const struct {
        const char* what;
        std::function<void(CraftedVolume&)> damage;
        bool opens;
        std::string copies;  // what the scan says it read from a copy
    } cases[] = {
        {"intact", [](CraftedVolume&) {}, true, ""},
        {"boot sector overwritten", [&](CraftedVolume& v) { zero(v, 0, 512); }, true,
         "the boot sector is damaged; its backup copy at byte 261632 (sector 511 + 0) was read"},
        // The damaged record is named by the place of what failed its check: the signature.
        {"record 0 overwritten", [&](CraftedVolume& v) { zero(v, 4 * 4096, 1024); }, true,
         "the MFT's first record is damaged at byte 16384 (sector 32 + 0); its copy in $MFTMirr was read"},
        {"record 0's second sector torn", [&](CraftedVolume& v) { zero(v, 4 * 4096 + 1000, 24); }, true,
         "the MFT's first record is damaged at byte 17406 (sector 33 + 510); its copy in $MFTMirr was read"},
        {"both", [&](CraftedVolume& v) { zero(v, 0, 512), zero(v, 4 * 4096, 4096); }, true,
         "the boot sector is damaged; its backup copy at byte 261632 (sector 511 + 0) was read; the MFT's first record is "
         "damaged at byte 16384 (sector 32 + 0); its copy in $MFTMirr was read"},
        {"boot sector and its copy overwritten", [&](CraftedVolume& v) { zero(v, 0, 512), zero(v, 261632, 512); },
         false, ""},
        {"record 0 and its mirror overwritten", [&](CraftedVolume& v) { zero(v, 4 * 4096, 1024), zero(v, 30 * 4096, 1024); },
         false, ""},
        // A copy whose count does not end at the last sector belongs to no volume ending there.
        {"a copy of another size", [&](CraftedVolume& v) { zero(v, 0, 512), putLE(v.bytes(), 261632 + 0x28, 400, 8); },
         false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedVolume v = Volume();
        c.damage(v);
        platform::MemorySource source(v.bytes());
        Sink sink;
        std::atomic<bool> stop{false};
        const auto result = RunScan(source, sink, stop, nullptr);
        EXPECT_EQ(result.loopRan, c.opens) << result.error;
        EXPECT_EQ(result.readFromCopies, c.copies);
        EXPECT_EQ(sink.names, c.opens ? std::vector<std::string>{"gone.txt"} : std::vector<std::string>{});
        // The label needs the boot sector and record 3, from either copy.
        EXPECT_EQ(ReadVolumeLabel(source), c.opens || c.what == std::string("record 0 and its mirror overwritten")
                                               ? "Mirrored"
                                               : "");
    }
}

}  // namespace
