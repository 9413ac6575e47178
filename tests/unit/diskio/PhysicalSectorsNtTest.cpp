// Physical sector access on the Linux (NT-style) path: device names, the one cached handle,
// 64 KiB chunks, 64-bit positions, and the Abort/Retry/Ignore question.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "devices/Device.h"
#include "diskio/PhysicalSectors.h"

#include <functional>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::DiskScope;
using test::FaultySource;
using test::PatternSource;

constexpr std::uint64_t kMiB = 1024 * 1024;

// Fixture with two hard disks, 64 MiB at PhysicalDrive0 and 8 MiB at PhysicalDrive1, both able to
// fail chosen sectors, and a 1.44 MB floppy image at B:.
struct NtPhysical : ::testing::Test {
    DiskScope scope;
    std::shared_ptr<FaultySource> disk0 = std::make_shared<FaultySource>(std::make_shared<PatternSource>(64 * kMiB));
    std::shared_ptr<FaultySource> disk1 = std::make_shared<FaultySource>(std::make_shared<PatternSource>(8 * kMiB));
    NtPhysical() {
        scope.devices.add(R"(\\.\PhysicalDrive0)", disk0);
        scope.devices.add(R"(\\.\PhysicalDrive1)", disk1);
        scope.devices.add(R"(\\.\B:)", std::make_shared<PatternSource>(2880 * 512), platform::kMediaFloppy144);
    }
};

TEST(PhysicalDeviceName, FollowsTheDriveNumber) {
    // 80h and above map to PhysicalDrive numbered from 0, so FFh is 127; 00h and 01h map to A: and
    // B:; any other number below 80h has no name.
    const std::pair<int, const char*> cases[] = {
        {0x80, R"(\\.\PhysicalDrive0)"}, {0x81, R"(\\.\PhysicalDrive1)"}, {0xFF, R"(\\.\PhysicalDrive127)"},
        {0x00, R"(\\.\A:)"},             {0x01, R"(\\.\B:)"},             {0x05, ""},
        {0x7F, ""},
    };
    for (const auto& [drive, name] : cases) EXPECT_EQ(PhysicalDeviceName(static_cast<std::uint8_t>(drive)), name) << drive;
}

TEST_F(NtPhysical, OpensTheDeviceOfTheDriveNumber) {
    std::vector<std::uint8_t> buffer(512);
    // Drive 81h opens PhysicalDrive1 and reads its sector 3, at byte 1,536.
    EXPECT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x81, 3, 1, &tarvik::test::Engine(), buffer));
    EXPECT_EQ(buffer, PatternSource::expected(3 * 512, 512));
    EXPECT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x01, 0, 1, &tarvik::test::Engine(), buffer));
    // 05h has no device name, so the read fails without opening anything, and no question is asked
    // even though questions are enabled.
    EXPECT_FALSE(ReadPhysicalSectors(tarvik::test::Engine(), 0x05, 0, 1, &tarvik::test::Engine(), buffer));
    // Only the two named devices were opened, in the order they were asked for.
    EXPECT_EQ(scope.devices.opened, (std::vector<std::string>{R"(\\.\PhysicalDrive1)", R"(\\.\B:)"}));
    EXPECT_TRUE(scope.prompt.questions.empty());
}

TEST_F(NtPhysical, KeepsOneHandleAndReopensForAnotherDrive) {
    std::vector<std::uint8_t> buffer(512);
    ASSERT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 0, 1, nullptr, buffer));
    ASSERT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 1, 1, nullptr, buffer));
    // Two reads from the same drive share one open.
    EXPECT_EQ(scope.devices.opened.size(), 1u);
    ASSERT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x81, 0, 1, nullptr, buffer));
    EXPECT_EQ(scope.devices.liveHandles, 1);  // the handle of 0x80 was closed
    ASSERT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x81, 5, 1, nullptr, buffer));
    // The second read from 81h reuses its handle, so PhysicalDrive1 appears once.
    EXPECT_EQ(scope.devices.opened, (std::vector<std::string>{R"(\\.\PhysicalDrive0)", R"(\\.\PhysicalDrive1)"}));
    // Stopping closes the cached handle, leaving none open.
    StopPhysicalDiskIo(tarvik::test::Engine());
    EXPECT_EQ(scope.devices.liveHandles, 0);
}

TEST_F(NtPhysical, ReadsInChunksOfAtMost64KiB) {
    std::vector<std::uint8_t> buffer(200 * 512);
    // 200 sectors are 102,400 bytes: one 65,536-byte chunk (128 sectors) and a 36,864-byte rest
    // (72 sectors), read at consecutive offsets.
    ASSERT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 10, 200, nullptr, buffer));
    ASSERT_EQ(disk0->reads.size(), 2u);
    EXPECT_EQ(disk0->reads[0].offset, 10u * 512);
    EXPECT_EQ(disk0->reads[0].size, 65536u);
    EXPECT_EQ(disk0->reads[1].offset, 10u * 512 + 65536);
    EXPECT_EQ(disk0->reads[1].size, 36864u);
    EXPECT_EQ(buffer, PatternSource::expected(10 * 512, buffer.size()));
}

TEST_F(NtPhysical, ReachesTheLastSectorBelow2TiB) {
    // The source is 2 TiB plus 4,096 bytes, so the sector at the largest 32-bit LBA lies wholly
    // inside it.
    auto huge = std::make_shared<FaultySource>(std::make_shared<PatternSource>(2 * 1024 * 1024 * kMiB + 4096));
    scope.devices.add(R"(\\.\PhysicalDrive2)", huge);
    std::vector<std::uint8_t> buffer(512);
    ASSERT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x82, 4294967295u, 1, nullptr, buffer));
    ASSERT_EQ(huge->reads.size(), 1u);
    // 4,294,967,295 × 512 = 2,199,023,255,040, a value that only fits when the product is formed
    // in 64 bits.
    EXPECT_EQ(huge->reads[0].offset, 2199023255040ull);
    EXPECT_EQ(buffer, PatternSource::expected(2199023255040ull, 512));
}

TEST_F(NtPhysical, CountZeroReadsNothing) {
    std::vector<std::uint8_t> buffer(512, 0xCC);
    EXPECT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 0, 0, &tarvik::test::Engine(), buffer));
    // A zero count needs no buffer at all: an empty span succeeds too.
    EXPECT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 0, 0, &tarvik::test::Engine(), {}));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(512, 0xCC));
    EXPECT_TRUE(disk0->reads.empty());
}

TEST_F(NtPhysical, BufferShorterThanTheRequestIsRefused) {
    std::vector<std::uint8_t> buffer(511);
    // One byte short of a sector fails without any read reaching the disk.
    EXPECT_FALSE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 0, 1, &tarvik::test::Engine(), buffer));
    EXPECT_TRUE(disk0->reads.empty());
}

TEST_F(NtPhysical, WithoutShowErrorsTheFirstBadChunkFailsQuietly) {
    // Chunks hold 128 sectors, so sector 200 lies in the second chunk (sectors 128 to 255) of this
    // read.
    disk0->failSectors(200, 1);  // in the second chunk of a read from 0
    std::vector<std::uint8_t> buffer(300 * 512, 0);
    EXPECT_FALSE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 0, 300, nullptr, buffer));
    EXPECT_TRUE(scope.prompt.questions.empty());
    // The failing second chunk ends the request, so the third chunk is never read.
    EXPECT_EQ(disk0->reads.size(), 2u);
    // The first chunk, read before the failure, stays in the buffer.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 65536), PatternSource::expected(0, 65536));
}

// Three chunks (128 + 128 + 44 sectors); the second fails once or for ever.
struct AnswerCase {
    const char* name;
    // Answers the scripted prompt gives, in order.
    std::deque<ReadErrorAnswer> answers;
    // How many reads of the failing sector fail before it reads well.
    int failures;  // -1 for ever
    // Expected return value of the read.
    bool result;
    // How many questions the prompt must have been asked.
    std::size_t questions;
    // Whether the second chunk ends up holding the disk's data.
    bool secondChunkRead;
};
// Test logs name a case by its name, not by its bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

// Reuses the NtPhysical fixture, with one AnswerCase per instance.
class NtPhysicalAnswers : public NtPhysical, public ::testing::WithParamInterface<AnswerCase> {};

// The module's path by drive number, and a device over the disk's own source (which reads
// its chunks straight into the caller's buffer): the answers decide alike.
void expectAnswersDecide(const AnswerCase& c, test::DiskScope& scope, FaultySource& disk,
                         const std::function<bool(std::span<std::uint8_t>)>& read) {
    // A fresh scripted prompt per pass, so each pass starts with the case's full answer list and
    // its own question log.
    scope.prompt = test::ScriptedPrompt(c.answers);
    // Sector 1130 is 130 sectors into the read from 1000, so it falls in the second chunk: sectors
    // 128 to 255 of the request, bytes 65,536 to 131,071 of the buffer.
    disk.failSectors(1000 + 130, 1, 512, c.failures);
    // The 0xEE fill shows which bytes no read wrote.
    std::vector<std::uint8_t> buffer(300 * 512, 0xEE);
    EXPECT_EQ(read(buffer), c.result);
    EXPECT_EQ(scope.prompt.questions.size(), c.questions);
    const auto expected = PatternSource::expected(1000 * 512, buffer.size());
    // The first chunk is always there.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 65536, expected.begin()));
    if (c.result) {
        // On success the third chunk, from byte 131,072 on, holds the disk's data whether the
        // second chunk was read or ignored.
        EXPECT_TRUE(std::equal(buffer.begin() + 131072, buffer.end(), expected.begin() + 131072));
    } else {
        EXPECT_EQ(buffer.back(), 0xEE);  // nothing after the aborted chunk
    }
    // The second chunk matches the disk only when a retry read it; ignored and aborted chunks do
    // not.
    EXPECT_EQ(std::equal(buffer.begin() + 65536, buffer.begin() + 131072, expected.begin() + 65536),
              c.secondChunkRead);
}

TEST_P(NtPhysicalAnswers, DecideWhatHappensToTheFailedChunk) {
    expectAnswersDecide(GetParam(), scope, *disk0,
                        [](std::span<std::uint8_t> buffer) {
                            auto& engine = tarvik::test::Engine();
                            return ReadPhysicalSectors(engine, 0x80, 1000, 300, &engine, buffer);
                        });
    // Copies the first pass's questions before the second pass replaces the prompt.
    const auto questions = scope.prompt.questions;
    // The same disk through a TDevice of 512-byte sectors and 131,072 sectors (64 MiB), read with
    // its error questions enabled.
    TDevice device(tarvik::test::Engine(), disk0);
    device.BytesPerSector = 512;
    device.TotalSectors = 64 * 2048;
    expectAnswersDecide(GetParam(), scope, *disk0,
                        [&](std::span<std::uint8_t> buffer) { return device.ReadSectors(1000, 300, true, buffer); });
    // Both paths must ask the same number of questions with the same text.
    ASSERT_EQ(scope.prompt.questions.size(), questions.size());
    for (std::size_t i = 0; i < questions.size(); ++i) EXPECT_EQ(scope.prompt.questions[i].text, questions[i].text);
}

// Each case fails sector 1130 once (1) or for ever (-1); only a Retry against a single failure
// gets the second chunk read.
INSTANTIATE_TEST_SUITE_P(
    Cases, NtPhysicalAnswers,
    ::testing::Values(AnswerCase{"Abort", {ReadErrorAnswer::Abort}, -1, false, 1, false},
                      AnswerCase{"IgnoreKeepsTheFirstAndThirdChunk", {ReadErrorAnswer::Ignore}, -1, true, 1, false},
                      AnswerCase{"RetrySucceeds", {ReadErrorAnswer::Retry}, 1, true, 1, true},
                      AnswerCase{"RetryUntilIgnore",
                                 {ReadErrorAnswer::Retry, ReadErrorAnswer::Retry, ReadErrorAnswer::Ignore},
                                 -1, true, 3, false},
                      AnswerCase{"RetryThenAbort", {ReadErrorAnswer::Retry, ReadErrorAnswer::Abort}, -1, false, 2,
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NtPhysical, TheQuestionNamesTheWholeRequest) {
    // The failure is in the second chunk, yet the text below names the request's start LBA 1000
    // and its 300 blocks.
    disk0->failSectors(1130, 1);
    std::vector<std::uint8_t> buffer(300 * 512);
    EXPECT_FALSE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 1000, 300, &tarvik::test::Engine(), buffer));
    ASSERT_EQ(scope.prompt.questions.size(), 1u);
    EXPECT_EQ(scope.prompt.questions[0].caption, "NT_read error");
    EXPECT_EQ(scope.prompt.questions[0].text, "error no.5\r\ndrv:128 LBA:1000 blocks:300\r\n\r\nAbort, Retry or Ignore?");
}

TEST_F(NtPhysical, WithoutAPromptEveryFailureAborts) {
    // With no prompt to ask, a failed read ends the request even though questions are enabled.
    tarvik::test::Engine().Prompt = nullptr;
    disk0->failSectors(0, 1);
    std::vector<std::uint8_t> buffer(512);
    EXPECT_FALSE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 0, 1, &tarvik::test::Engine(), buffer));
}

TEST(GeometryFromDisk, MediaTypesAndTheSectorProduct) {
    // Fields are cylinders, media type, heads, sectors per track, bytes per sector and exact byte
    // size; a zero size leaves the total to the cylinder product, 4865 × 255 × 63 = 78,156,225.
    platform::DiskGeometry disk{4865, 12, 255, 63, 512, 0};
    const TDriveGeometry fixed = GeometryFromDisk(disk);
    EXPECT_EQ(fixed, (TDriveGeometry{gkFixed, 0, 255, 4865, 63, 512, 78156225}));

    // Media types 1 to 10 and 13 to 22 give a removable floppy, 11 a removable disk, 12 a fixed
    // disk, and 0 and 23 an unknown, non-removable kind.
    const std::pair<std::uint32_t, std::pair<int, int>> media[] = {
        {0, {gkUnknown, 0}}, {1, {gkFloppy, 1}},     {10, {gkFloppy, 1}}, {11, {gkRemovable, 1}},
        {12, {gkFixed, 0}},  {13, {gkFloppy, 1}},    {22, {gkFloppy, 1}}, {23, {gkUnknown, 0}},
    };
    // The same disk record is reused, with only its media type changed per case.
    for (const auto& [type, expected] : media) {
        disk.mediaType = type;
        const TDriveGeometry g = GeometryFromDisk(disk);
        EXPECT_EQ(g.GeometryKind, expected.first) << type;
        EXPECT_EQ(g.Removable, expected.second) << type;
    }
}

TEST(GeometryFromDisk, TheExactSizeWinsOverTheCylinderProduct) {
    // A 1.44 MB image has no whole 255 x 63 cylinder; its 2,880 sectors are all there.
    EXPECT_EQ(GeometryFromDisk({0, 12, 255, 63, 512, 2880 * 512}).TotalSectors, 2880u);
    // Above 2 TiB the count is capped, not wrapped.
    EXPECT_EQ(GeometryFromDisk({267349, 12, 255, 63, 512, 3000ull * 1000 * 1000 * 1000}).TotalSectors, 0xFFFFFFFFu);
    // Without the exact size the product wraps as a 32-bit value.
    EXPECT_EQ(GeometryFromDisk({267349, 12, 255, 63, 512, 0}).TotalSectors,
              static_cast<std::uint32_t>(267349ull * 255 * 63));
}

TEST_F(NtPhysical, GeometryOfAnAbsentDriveLeavesTheRecord) {
    TDriveGeometry g;
    g.Heads = 77;
    // 85h has no device and 05h no name; both fail and leave the record's 77 heads.
    EXPECT_FALSE(GetPhysicalGeometry(tarvik::test::Engine(), 0x85, g));
    EXPECT_FALSE(GetPhysicalGeometry(tarvik::test::Engine(), 0x05, g));
    EXPECT_EQ(g.Heads, 77u);
    // B: was added with a 1.44 MB floppy medium, so it reports a floppy kind of 2,880 sectors.
    ASSERT_TRUE(GetPhysicalGeometry(tarvik::test::Engine(), 0x01, g));
    EXPECT_EQ(g.GeometryKind, gkFloppy);
    EXPECT_EQ(g.TotalSectors, 2880u);
    ASSERT_TRUE(GetPhysicalGeometry(tarvik::test::Engine(), 0x80, g));
    EXPECT_EQ(g.GeometryKind, gkFixed);
    // 64 MiB over 512-byte sectors is 131,072 sectors.
    EXPECT_EQ(g.TotalSectors, 64u * 2048);
}

}  // namespace
}  // namespace tarvik
