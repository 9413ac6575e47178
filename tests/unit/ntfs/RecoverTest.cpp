/*
 * Exercises RecoverRecord end to end: each test crafts an NTFS volume image in memory, places a
 * file record at an MFT index, recovers it into a temporary directory, and checks the written
 * bytes or the outcome's status and reason. The Fixture holds the volume, a geometry matching it
 * and the output directory. place must run before recover, because recover reads the volume bytes
 * as they are at that moment. RecoverContext is given as the MFT layout, a cluster bitmap, whether
 * to keep the record's times, and a stop flag; each test sets only the parts it needs. Failures
 * must leave no output file, while cut-short outcomes keep what the runs held.
 */
#include "ntfs/Recover.h"
#include "ntfs/Recoverability.h"
#include "ntfs/Volume.h"

#include "CraftedNtfs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace tarvik;
using namespace tarvik::ntfs;
using namespace tarvik::test::ntfs;
using tarvik::test::TempDir;

namespace {

// Byte i is seed + 7i + i/251, wrapped to 8 bits, so neighbouring bytes and bytes 256 apart differ
// and a shifted copy shows up in a comparison: for seed 1, byte 0 is 1, byte 1 is 8, and byte 256
// is 1 + 1792 + 1 = 1794, which wraps to 2 rather than 1.
Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    return b;
}

// A source that remembers its largest read and fails reads at or past a given offset.
class WatchedSource : public platform::MemorySource {
public:
    using MemorySource::MemorySource;
    // The size is recorded before the offset is judged, so refused reads count too; a read fails
    // when it would end past failFrom, reporting the offset and length asked for.
    platform::ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        largestRead = std::max<std::uint64_t>(largestRead, out.size());
        if (offset + out.size() > failFrom) return platform::ReadStatus::failure(5, offset, out.size());
        return MemorySource::readAt(offset, out);
    }
    std::uint64_t largestRead = 0;
    // Left at UINT64_MAX, reads fail only once a test lowers it.
    std::uint64_t failFrom = UINT64_MAX;
};

// The geometry mirrors the crafted volume: the MFT starts at cluster 4 with 1024-byte records, so
// record i lies at 4 × 4096 + i × 1024, for example 36864 for record 20.
struct Fixture {
    CraftedVolume volume{4096, 1024};
    TNtfsGeometry geometry{1024, 4096, 512, 8};
    TempDir dir;

    Fixture() { volume.setMft({{4, 10}}, 40); }
    // Writes the record into the image and returns its byte position, the value RecoverRecord
    // takes; the failure tests place every case at one index, each one replacing the last.
    std::uint64_t place(std::uint64_t index, const Bytes& r) {
        volume.placeRecord(index, r);
        return volume.recordPosition(index);
    }
    // Copies the volume as it is now into a fresh source, or into the caller's WatchedSource when
    // one is given, so the caller can read its counters afterwards; the output goes to name inside
    // the temporary directory.
    RecoverOutcome recover(std::uint64_t position, const std::string& name, WatchedSource* watched = nullptr) {
        WatchedSource source(volume.bytes());
        WatchedSource& s = watched ? *watched : source;
        if (watched) s.bytes() = volume.bytes();
        return RecoverRecord(s, position, geometry, (dir / name).string());
    }
};

}  // namespace

TEST(NtfsRecover, WritesTheBytesOfResidentAndNonResidentData) {
    Fixture f;
    const Bytes small = pattern(300, 1);
    const Bytes twoClusters = pattern(8192, 2);
    const Bytes a = pattern(3 * 4096, 3), c = pattern(4096, 4);
    f.volume.placeBytes(100 * 4096, twoClusters);
    f.volume.placeBytes(200 * 4096, a);
    f.volume.placeBytes(184 * 4096, c);  // after a sparse run, 0xF0 back from... see runs below

    // The expected bytes of the sparse case: the three clusters of a, two clusters of zeros for
    // the sparse run, the cluster of c, then 100 bytes trimmed to match the data size of 6 × 4096
    // − 100 = 24476.
    Bytes holey = a;
    holey.resize(holey.size() + 2 * 4096, 0);
    holey.insert(holey.end(), c.begin(), c.end());
    holey.resize(holey.size() - 100);

    const struct {
        const char* what;
        Bytes data;
        Bytes expected;
    } cases[] = {
        {"resident", residentData(small), small},
        {"empty resident", residentData({}), {}},
        {"5000 bytes in 2 clusters", nonResidentAttribute(0x80, encodeRuns({{100, 2}}), 5000),
         Bytes(twoClusters.begin(), twoClusters.begin() + 5000)},
        {"sparse middle run, second run 16 clusters back",
         nonResidentAttribute(0x80, encodeRuns({{200, 3}, {0, 2}, {184, 1}}), holey.size()), holey},
    };
    // Each case takes a fresh MFT index from 16 on but writes the same output name, so each
    // recovery replaces the file of the one before.
    std::uint64_t index = 16;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto position = f.place(index++, deletedFileRecord(u"x", c.data));
        const auto outcome = f.recover(position, "out");
        ASSERT_TRUE(outcome.ok()) << outcome.reason;
        EXPECT_EQ(tarvik::test::readFile(f.dir / "out"), c.expected);
    }
}

TEST(NtfsRecover, CopiesLargeFilesThroughABoundedBuffer) {
    Fixture f;
    // 3 MiB + 123 bytes fit within the single run of 800 clusters (3,276,800 bytes), so the file
    // comes back whole; the largest read must still stay within kCopyBytes, showing the copy goes
    // in bounded pieces.
    const Bytes big = pattern(3 * 1024 * 1024 + 123, 9);
    f.volume.placeBytes(64 * 4096, big);
    const auto position =
        f.place(16, deletedFileRecord(u"big", nonResidentAttribute(0x80, encodeRuns({{64, 800}}), big.size())));
    // Starts empty: recover copies the volume bytes into it before reading.
    WatchedSource watched(Bytes{});
    ASSERT_TRUE(f.recover(position, "big", &watched).ok());
    EXPECT_EQ(tarvik::test::readFile(f.dir / "big"), big);
    EXPECT_LE(watched.largestRead, kCopyBytes);
}

TEST(NtfsRecover, FailuresSayWhyAndLeaveNoFile) {
    Fixture f;
    // The run list is two raw bytes, and the attribute's length is then set to 0x42, just two
    // bytes past the 0x40 where its runs begin, so the run list cannot be read to its end inside
    // the attribute.
    Bytes corruptRuns = nonResidentAttribute(0x80, {0x11, 0x02}, 100);
    putLE(corruptRuns, 4, 0x42, 4);
    const struct {
        const char* what;
        Bytes record;
        RecoverStatus status;
    } cases[] = {
        {"reused since the scan", record({standardInformation(1, 2), fileName(u"x"), residentData({1})}, 1),
         RecoverStatus::NotDeleted},
        {"no data attribute", record({standardInformation(1, 2), fileName(u"x")}), RecoverStatus::NoData},
        {"runs past the attribute's end", record({standardInformation(1, 2), fileName(u"x"), corruptRuns}),
         RecoverStatus::CorruptRuns},
        {"bad fixups", [] {
             Bytes r = deletedFileRecord(u"x", residentData({1}));
             // Flips one bit of the record's last byte so the sector end no longer matches the
             // update sequence number and the fixup check refuses the record.
             r[1023] ^= 1;
             return r;
         }(), RecoverStatus::NotARecord},
        {"clusters past the volume's end",
         deletedFileRecord(u"x", nonResidentAttribute(0x80, encodeRuns({{100, 1}, {5000, 1}}), 8192)),
         RecoverStatus::ReadError},
    };
    // All cases share index 20 and the output name, so each must leave no file behind for the
    // exists check to mean anything.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto position = f.place(20, c.record);
        const auto outcome = f.recover(position, "out");
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_FALSE(outcome.reason.empty());
        EXPECT_FALSE(std::filesystem::exists(f.dir / "out"));
    }
    // Repeats the last case to read its reason: the second run starts at cluster 5000, and 5000 ×
    // 4096 = 20,480,000 = 0x1388000, the offset the read error must name.
    const auto readError = f.recover(f.place(20, cases[4].record), "out");
    EXPECT_NE(readError.reason.find("read error at offset 0x1388000"), std::string::npos) << readError.reason;
}

TEST(NtfsRecover, ReplacesFilesButNeverFollowsALink) {
    Fixture f;
    const auto position = f.place(16, deletedFileRecord(u"x", residentData({'n', 'e', 'w'})));
    // A 5000-byte file is replaced by the 3 recovered bytes, so the old tail must not survive.
    tarvik::test::writeFile(f.dir / "existing", Bytes(5000, 'o'));
    ASSERT_TRUE(f.recover(position, "existing").ok());
    EXPECT_EQ(tarvik::test::readFile(f.dir / "existing"), (Bytes{'n', 'e', 'w'}));

    tarvik::test::writeFile(f.dir / "target", Bytes{'k', 'e', 'e', 'p'});
    // The output name is a symbolic link: recovery must fail with OutputError and leave the link's
    // target as it was.
    std::filesystem::create_symlink(f.dir / "target", f.dir / "link");
    const auto outcome = f.recover(position, "link");
    EXPECT_EQ(outcome.status, RecoverStatus::OutputError);
    EXPECT_EQ(tarvik::test::readFile(f.dir / "target"), (Bytes{'k', 'e', 'e', 'p'}));

    // A missing parent folder fails as well, and the reason carries the system's error text.
    const auto missing = f.recover(position, "no/such/folder");
    EXPECT_EQ(missing.status, RecoverStatus::OutputError);
    EXPECT_NE(missing.reason.find("No such file or directory"), std::string::npos) << missing.reason;
}

TEST(NtfsRecover, ASizeItsRunsDoNotCoverIsWrittenAsFarAsTheyGoAndSaidCutShort) {
    // A damaged or hostile record may claim terabytes over a cluster or two: the file stops
    // where the runs stop, stays on disk, and the outcome says so.
    Fixture f;
    // One cluster lies on disk while each case claims more: 6000 bytes, 8 TiB and 2^62 bytes all
    // stop at byte 4096, where the one-cluster run ends, and the file keeps those 4096 bytes.
    const Bytes cluster = pattern(4096, 5);
    f.volume.placeBytes(100 * 4096, cluster);
    const struct {
        const char* what;
        std::uint64_t size;
    } cases[] = {{"6000 bytes over one cluster", 6000}, {"8 TiB over one cluster", 8ull << 40}, {"2^62 bytes", 1ull << 62}};
    std::uint64_t index = 16;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto position =
            f.place(index++, deletedFileRecord(u"x", nonResidentAttribute(0x80, encodeRuns({{100, 1}}), c.size)));
        const auto outcome = f.recover(position, "short");
        EXPECT_EQ(outcome.status, RecoverStatus::CutShort);
        EXPECT_EQ(outcome.reason, "cut short after byte 4096 of " + std::to_string(c.size) + ": its data runs end there");
        EXPECT_EQ(tarvik::test::readFile(f.dir / "short"), cluster);
    }
}

TEST(NtfsRecover, AStopRequestEndsALargeFileAndLeavesNoFile) {
    Fixture f;
    f.volume.placeBytes(64 * 4096, pattern(3 * 1024 * 1024, 9));
    const auto position =
        f.place(16, deletedFileRecord(u"big", nonResidentAttribute(0x80, encodeRuns({{64, 768}}), 3 * 1024 * 1024)));
    // The flag is set before the call, so recovery meets a stop request at once, and no output,
    // not even a partial one, may remain.
    const std::atomic<bool> stop{true};
    platform::MemorySource source(f.volume.bytes());
    const auto outcome = RecoverRecord(source, position, f.geometry, (f.dir / "big").string(),
                                       RecoverContext{nullptr, nullptr, false, &stop});
    EXPECT_EQ(outcome.status, RecoverStatus::Stopped);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "big"));
}

namespace {

// A compressed data attribute: the runs, the data size and a unit of 2^4 clusters.
Bytes compressedData(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& runs, std::uint64_t size) {
    // Passes 0x0001 as the flags for a compressed attribute and writes 4 as the compression unit
    // at 0x22, so a unit spans 2^4 = 16 clusters, 65536 bytes here.
    Bytes a = nonResidentAttribute(0x80, encodeRuns(runs), size, 0x0001);
    putLE(a, 0x22, 4, 2);
    return a;
}

// One LZNT1 chunk: "abc" and a reference 3 back of 9 bytes, then the end of the stream.
const Bytes kAbcStream{0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06, 0x20, 0x00, 0x00};

}  // namespace

TEST(NtfsRecover, CompressedUnitsAreStoredCompressedOrSparse) {
    Fixture f;
    const std::uint64_t unit = 16 * 4096;
    const Bytes stored = pattern(unit, 6);
    f.volume.placeBytes(300 * 4096, kAbcStream);
    f.volume.placeBytes(400 * 4096, stored);
    // Unit 0: one cluster on disk and 15 sparse (compressed); unit 1: all 16 on disk, in
    // two runs (stored); unit 2: no cluster at all (zeros); unit 3: compressed again, cut by the size.
    const auto data = compressedData({{300, 1}, {0, 15}, {400, 10}, {410, 6}, {0, 16}, {300, 1}, {0, 15}},
                                     3 * unit + 5);
    // Unit 0 inflates to twelve bytes, then zeros up to 65536; unit 1 is the 16 stored clusters as
    // they are; unit 2 is all zeros; unit 3 inflates again, but the data size 3 × 65536 + 5 keeps
    // only its first five bytes.
    Bytes expected = Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'};
    expected.resize(unit, 0);
    expected.insert(expected.end(), stored.begin(), stored.end());
    expected.resize(3 * unit, 0);
    expected.insert(expected.end(), {'a', 'b', 'c', 'a', 'b'});
    ASSERT_TRUE(f.recover(f.place(16, deletedFileRecord(u"x", data)), "out").ok());
    EXPECT_EQ(tarvik::test::readFile(f.dir / "out"), expected);

    // A size past the runs' end is cut there, however large it claims to be.
    const auto past = compressedData({{300, 1}, {0, 15}}, 200ull << 20);
    // The runs hold one 65536-byte unit against a claimed 200 MiB, so the status is CutShort and
    // the file is exactly one unit long.
    EXPECT_EQ(f.recover(f.place(17, deletedFileRecord(u"x", past)), "past").status, RecoverStatus::CutShort);
    EXPECT_EQ(std::filesystem::file_size(f.dir / "past"), unit);

    // A hole of 2^28 clusters (1 TiB) between two units is skipped at once: the file either
    // comes back or fails for its size, but the unit loop does not walk the hole.
    const auto hole = compressedData({{300, 1}, {0, 15}, {0, 1ull << 28}, {300, 1}, {0, 15}}, (1ull << 40) + 2 * unit);
    const auto outcome = f.recover(f.place(18, deletedFileRecord(u"x", hole)), "hole");
    // The test accepts either success with the full claimed size or an OutputError; on success the
    // huge file is removed at once.
    if (outcome.ok()) {
        EXPECT_EQ(std::filesystem::file_size(f.dir / "hole"), (1ull << 40) + 2 * unit);
        std::filesystem::remove(f.dir / "hole");
    } else {
        EXPECT_EQ(outcome.status, RecoverStatus::OutputError) << outcome.reason;
    }
}

TEST(NtfsRecover, UnrecoverableDataFailsWithItsReason) {
    Fixture f;
    f.volume.placeBytes(300 * 4096, Bytes{0x05, 0xB0, 0x01, 0x00, 0x00});  // a reference before any byte
    Bytes badUnit = compressedData({{300, 1}, {0, 15}}, 4096);
    putLE(badUnit, 0x22, 12, 2);
    // 128 bytes of bitmap hold 1024 clusters; cluster 500 sets bit 500 % 8 = 4 of byte 500 / 8 =
    // 62. The run {498, 4} spans clusters 498 to 501 and hits it, while {1020, 8} reaches cluster
    // 1027, past the bitmap.
    Bytes bitmap(128, 0);
    bitmap[500 / 8] = 1u << (500 % 8);  // cluster 500 is in use
    const ClusterBitmap clusters(bitmap);
    const struct {
        const char* what;
        Bytes data;
        RecoverStatus status;
        const char* reason;
    } cases[] = {
        {"corrupt compressed unit", compressedData({{300, 1}, {0, 15}}, 4096), RecoverStatus::CorruptData,
         "compressed data is corrupt at byte 0"},
        {"unusable compression unit", badUnit, RecoverStatus::CorruptRuns, "compression unit"},
        {"encrypted", nonResidentAttribute(0x80, encodeRuns({{100, 1}}), 100, 0x4000), RecoverStatus::Encrypted,
         "encrypted"},
        {"a cluster taken by a live file", nonResidentAttribute(0x80, encodeRuns({{498, 4}}), 16384),
         RecoverStatus::ClustersReused, "reused by a live file"},
        {"runs past the bitmap's clusters", nonResidentAttribute(0x80, encodeRuns({{1020, 8}}), 100),
         RecoverStatus::CorruptRuns, "damaged data runs"},
    };
    // Each case passes the bitmap in the context, which is what lets the reuse and bounds cases be
    // judged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto position = f.place(20, deletedFileRecord(u"x", c.data));
        platform::MemorySource s(f.volume.bytes());
        const auto outcome = RecoverRecord(s, position, f.geometry, (f.dir / "out").string(),
                                           RecoverContext{nullptr, &clusters, false});
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
        EXPECT_FALSE(std::filesystem::exists(f.dir / "out"));
    }
    // Fields that would shift by 64 or more: judged before any shift, in the scan's verdict too.
    for (const std::uint32_t unit : {12u, 64u, 255u, 0x1000u, 0x7FFFu, 0xFFFFu}) {
        SCOPED_TRACE(unit);
        Bytes data = compressedData({{300, 1}, {0, 15}}, 4096);
        putLE(data, 0x22, unit, 2);
        EXPECT_EQ(AssessData(ByteView(data), &clusters), Unrecoverable::CompressionUnit);
        const auto position = f.place(21, deletedFileRecord(u"y", data));
        platform::MemorySource s(f.volume.bytes());
        const auto outcome = RecoverRecord(s, position, f.geometry, (f.dir / "unit").string(),
                                           RecoverContext{nullptr, &clusters, false});
        EXPECT_EQ(outcome.status, RecoverStatus::CorruptRuns);
        EXPECT_NE(outcome.reason.find("compression unit"), std::string::npos) << outcome.reason;
    }
}

// A failure that judges a field names the field's byte on the volume, in its 512-byte sectors:
// record 20 lies at byte 36864 (the MFT at cluster 4, records of 1024 bytes).
TEST(NtfsRecover, FailuresNameTheByteOfTheFieldTheyJudge) {
    Fixture f;
    f.volume.placeBytes(300 * 4096, Bytes{0x05, 0xB0, 0x01, 0x00, 0x00});  // a reference before any byte
    const Bytes bitmap(128, 0);
    const ClusterBitmap clusters(bitmap);
    // Formats a volume byte the way the reasons do: 36886 gives "byte 36886 (sector 72 + 22): ".
    const auto place = [](std::uint64_t b) {
        return "byte " + std::to_string(b) + " (sector " + std::to_string(b / 512) + " + " + std::to_string(b % 512) + "): ";
    };
    const Bytes si = standardInformation(1, 2), name = fileName(u"x");
    Bytes corruptRuns = nonResidentAttribute(0x80, {0x11, 0x02}, 100);
    putLE(corruptRuns, 4, 0x42, 4);
    Bytes badUnit = compressedData({{300, 1}, {0, 15}}, 4096);
    putLE(badUnit, 0x22, 12, 2);
    // The data attribute follows the standard information and the name, from the record's
    // first attribute on; its run list lies 0x40 into it, the compression unit 0x22.
    const std::size_t dataAt = ByteView(record({})).u16or0(0x14) + si.size() + name.size();
    const struct {
        const char* what;
        Bytes record;
        std::string says;
    } cases[] = {
        {"reused since the scan", record({si, name, residentData({1})}, 1),
         "byte 36886 (sector 72 + 22): the record is no longer a deleted file (reused since the scan)"},
        {"no data attribute", record({si, name}), "byte 36864 (sector 72 + 0): the record has no data attribute"},
        {"corrupt runs", record({si, name, corruptRuns}), place(36864 + dataAt + 0x40) + "the data runs are corrupt"},
        {"unusable compression unit", record({si, name, badUnit}),
         place(36864 + dataAt + 0x22) + "the compression unit field (12) is not one NTFS writes"},
        {"runs past the bitmap's clusters", record({si, name, nonResidentAttribute(0x80, encodeRuns({{1020, 8}}), 100)}),
         place(36864 + dataAt + 0x40) + "damaged data runs: they reach past the volume's clusters"},
        // The unit's first stored cluster, 300, is the one that fails.
        {"corrupt compressed unit", record({si, name, compressedData({{300, 1}, {0, 15}}, 4096)}),
         "the compressed data is corrupt at byte 0, in its unit at byte 1228800 (sector 2400 + 0): "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto position = f.place(20, c.record);
        // The expected positions hold only if record 20 sits at 16384 + 20 × 1024 = 36864; the
        // reuse case names byte 36886, 0x16 into the record, and the corrupt unit names cluster
        // 300 at 300 × 4096 = 1228800, sector 2400.
        ASSERT_EQ(position, 36864u);
        platform::MemorySource s(f.volume.bytes());
        const auto outcome = RecoverRecord(s, position, f.geometry, (f.dir / "out").string(),
                                           RecoverContext{nullptr, &clusters, false});
        EXPECT_EQ(outcome.reason.substr(0, c.says.size()), c.says);
    }
}

TEST(NtfsRecover, KeepsTheRecordsModifiedAndAccessTimes) {
    Fixture f;
    // 2021-03-04 05:06:07.1234567 UTC modified, 2022-01-02 03:04:05 UTC accessed.
    const std::uint64_t modified = (1614834367ull + 11644473600ull) * 10000000ull + 1234567;
    const std::uint64_t accessed = (1641092645ull + 11644473600ull) * 10000000ull;
    Bytes info = standardInformation(1, modified);
    // The access time goes at 0x30 of the standard information, beside the modified time the
    // helper wrote.
    putLE(info, 0x30, accessed, 8);
    f.volume.placeBytes(100 * 4096, pattern(4096, 1));
    // With keep false the file carries the time it was written, checked only as later than a fixed
    // past moment.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        const auto position = f.place(16, record({info, fileName(u"x"), nonResidentAttribute(0x80, encodeRuns({{100, 1}}), 4000)}));
        platform::MemorySource s(f.volume.bytes());
        const std::string path = (f.dir / (keep ? "kept" : "now")).string();
        ASSERT_TRUE(RecoverRecord(s, position, f.geometry, path, RecoverContext{nullptr, nullptr, keep}).ok());
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        if (keep) {
            EXPECT_EQ(st.st_mtim.tv_sec, 1614834367);
            EXPECT_EQ(st.st_mtim.tv_nsec, 123456700);
            EXPECT_EQ(st.st_atim.tv_sec, 1641092645);
        } else {
            EXPECT_GT(st.st_mtim.tv_sec, 1700000000);
        }
    }
}

namespace {

// An attribute list entry (0x20 bytes): type, first VCN, record reference.
Bytes listEntry(std::uint32_t type, std::uint64_t firstVcn, std::uint64_t record, std::uint16_t sequence) {
    // The record reference packs the record number into its low 48 bits and the sequence above
    // them: record 20 with sequence 1 becomes 20 | 1 << 48.
    Bytes e(0x20, 0);
    putLE(e, 0x00, type, 4);
    putLE(e, 0x04, 0x20, 2);
    e[0x07] = 0x1A;
    putLE(e, 0x08, firstVcn, 8);
    putLE(e, 0x10, record | (std::uint64_t{sequence} << 48), 8);
    return e;
}

// Overwrites the starting VCN at 0x10 so the piece claims to begin at firstVcn, while every piece
// still carries the whole file size.
Bytes dataPiece(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& runs, std::uint64_t firstVcn,
                std::uint64_t size) {
    Bytes a = nonResidentAttribute(0x80, encodeRuns(runs), size);
    putLE(a, 0x10, firstVcn, 8);
    return a;
}

}  // namespace

TEST(NtfsRecover, DataInExtensionRecordsIsGatheredOrFailsWhenReused) {
    // Base record 20 holds VCNs 0-1, extension record 21 VCNs 2-4, extension 22 VCNs 5-5.
    const Bytes a = pattern(2 * 4096, 1), b = pattern(3 * 4096, 2), c = pattern(4096, 3);
    // Six clusters less 300 bytes, 24276, so the last piece's cluster is cut by the size.
    const std::uint64_t size = 6 * 4096 - 300;
    Bytes expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), c.begin(), c.end());
    expected.resize(size);
    Bytes list;
    // The list names the data pieces out of VCN order (0, 5, then 2), so recovery must place each
    // piece by its starting VCN rather than by list order.
    for (const Bytes& e : {listEntry(0x10, 0, 20, 1), listEntry(0x30, 0, 20, 1), listEntry(0x80, 0, 20, 1),
                           listEntry(0x80, 5, 22, 1), listEntry(0x80, 2, 21, 1)})
        list.insert(list.end(), e.begin(), e.end());
    // Builds an extension record holding one piece, with the given flags, its sequence at 0x10,
    // and at 0x20 a base reference to record base with sequence 1.
    const auto extension = [](std::uint64_t base, std::uint16_t flags, std::uint16_t sequence, const Bytes& piece) {
        Bytes r = record({piece}, flags);
        putLE(r, 0x10, sequence, 2);
        putLE(r, 0x20, base | (std::uint64_t{1} << 48), 8);
        return r;
    };
    // Only the first case is accepted: a free record whose sequence is one above the list's, whose
    // base is 20 and whose piece starts at VCN 2; an in-use flag, another base, sequence 4 or a
    // piece at VCN 3 each count as reuse.
    const struct {
        const char* what;
        Bytes second;
        RecoverStatus status;
    } cases[] = {
        {"deleted with the file (its sequence raised)", extension(20, 0, 2, dataPiece({{200, 3}}, 2, size)),
         RecoverStatus::Written},
        {"in use again", extension(20, 1, 2, dataPiece({{200, 3}}, 2, size)), RecoverStatus::ExtensionReused},
        {"another file's extension", extension(30, 0, 2, dataPiece({{200, 3}}, 2, size)),
         RecoverStatus::ExtensionReused},
        {"sequence of a later use", extension(20, 0, 4, dataPiece({{200, 3}}, 2, size)),
         RecoverStatus::ExtensionReused},
        {"piece of other VCNs", extension(20, 0, 2, dataPiece({{200, 3}}, 3, size)), RecoverStatus::ExtensionReused},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh fixture per case keeps an earlier case's record 21 from lingering in the image.
        Fixture f;
        f.volume.placeBytes(100 * 4096, a);
        f.volume.placeBytes(200 * 4096, b);
        f.volume.placeBytes(300 * 4096, c);
        const auto position = f.place(
            20, record({standardInformation(1, 2), residentAttribute(0x20, list), fileName(u"x"), dataPiece({{100, 2}}, 0, size)}));
        const auto extensionAt = f.place(21, k.second);
        f.place(22, extension(20, 0, 2, dataPiece({{300, 1}}, 5, size)));
        platform::MemorySource s(f.volume.bytes());
        // The MFT layout is read from the volume itself and passed in the context so recovery can
        // reach records 21 and 22 by number.
        const auto info = ParseGeometry(ByteView(ReadBootSector(s)));
        ASSERT_TRUE(info);
        const auto layout = ReadMftLayout(s, *info).layout;
        ASSERT_TRUE(layout);
        const auto outcome =
            RecoverRecord(s, position, f.geometry, (f.dir / "out").string(), RecoverContext{&*layout, nullptr, false});
        EXPECT_EQ(outcome.status, k.status) << outcome.reason;
        if (k.status == RecoverStatus::Written) {
            EXPECT_EQ(tarvik::test::readFile(f.dir / "out"), expected);
        } else {
            // Named by its place: 512-byte sectors.
            const std::string named = "extension record reused: extension record 21 at byte " +
                                      std::to_string(extensionAt) + " (sector " + std::to_string(extensionAt / 512) +
                                      " + 0)";
            EXPECT_NE(outcome.reason.find(named), std::string::npos) << outcome.reason;
        }
    }

    // A list that no longer names the last piece: the rest is lost, not zeros. What the
    // named pieces hold is kept, and the outcome says where it ends.
    Fixture f;
    // This list keeps VCN 0 in record 20 and VCN 2 in record 21 but drops the piece at VCN 5, so
    // the named pieces cover clusters 0 to 4, 5 × 4096 = 20480 of the 24276 bytes.
    Bytes cut;
    for (const Bytes& e : {listEntry(0x10, 0, 20, 1), listEntry(0x80, 0, 20, 1), listEntry(0x80, 2, 21, 1)})
        cut.insert(cut.end(), e.begin(), e.end());
    const auto position = f.place(
        20, record({standardInformation(1, 2), residentAttribute(0x20, cut), fileName(u"x"), dataPiece({{100, 2}}, 0, size)}));
    f.place(21, extension(20, 0, 2, dataPiece({{200, 3}}, 2, size)));
    platform::MemorySource s(f.volume.bytes());
    const auto layout = ReadMftLayout(s, *ParseGeometry(ByteView(ReadBootSector(s)))).layout;
    const auto outcome =
        RecoverRecord(s, position, f.geometry, (f.dir / "out").string(), RecoverContext{&*layout, nullptr, false});
    EXPECT_EQ(outcome.status, RecoverStatus::CutShort);
    EXPECT_NE(outcome.reason.find("cut short after byte 20480 of " + std::to_string(size) +
                                  ": the attribute list names no piece past it"),
              std::string::npos)
        << outcome.reason;
    EXPECT_EQ(std::filesystem::file_size(f.dir / "out"), 20480u);
}
