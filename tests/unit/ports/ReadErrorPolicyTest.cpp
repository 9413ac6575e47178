// Answers by policy to the Abort, Retry or Ignore question, on their own and on a read.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "diskio/PhysicalSectors.h"
#include "ports/ReadErrorPolicy.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// A retry count is accepted only from 1 to 1000. Keywords must be lower case. Each rejection names
// the option in its error text.
TEST(ReadErrorPolicy, ParsesTheThreeForms) {
    struct Case {
        const char* text;
        bool ok;
        ReadErrorPolicy::Mode mode;
        int retries;
    };
    const Case cases[] = {{"abort", true, ReadErrorPolicy::Mode::Abort, 0},
                          {"ignore", true, ReadErrorPolicy::Mode::Ignore, 0},
                          {"retry=3", true, ReadErrorPolicy::Mode::Retry, 3},
                          {"retry=1000", true, ReadErrorPolicy::Mode::Retry, 1000},
                          {"retry=0", false, {}, 0},
                          {"retry=1001", false, {}, 0},
                          {"retry=", false, {}, 0},
                          {"retry=-1", false, {}, 0},
                          {"retry=99999", false, {}, 0},
                          {"Abort", false, {}, 0},
                          {"", false, {}, 0}};
    for (const auto& c : cases) {
        ReadErrorPolicy p;
        std::string error;
        EXPECT_EQ(ParseReadErrorPolicy(c.text, p, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(p.mode, c.mode) << c.text;
            EXPECT_EQ(p.retries, c.retries) << c.text;
            EXPECT_TRUE(p.explicitly);
        } else {
            EXPECT_NE(error.find("--read-errors"), std::string::npos) << c.text;
            // A failed parse leaves the policy as it was, still not marked explicit.
            EXPECT_FALSE(p.explicitly);  // unchanged
        }
    }
}

// Each case counts the reports of the Abort, Retry or Ignore question and checks the read's
// result. With retry=2, two failures give two reports and then a successful try. A failure on
// every try gives three reports (the first failure plus two retries) and then aborts. Ignore and
// abort each report once.
TEST(ReadErrorPolicy, RetriesOneFailedReadNTimesThenAborts) {
    struct Case {
        const char* policy;
        int failures;  // -1: for ever
        bool result;
        std::size_t reports;
    };
    const Case cases[] = {{"retry=2", 2, true, 2}, {"retry=2", -1, false, 3}, {"ignore", -1, true, 1},
                          {"abort", 1, false, 1}};
    for (const auto& c : cases) {
        test::DiskScope scope;
        auto disk = std::make_shared<test::FaultySource>(std::make_shared<test::PatternSource>(1 << 20));
        disk->failSectors(3, 1, 512, c.failures);
        scope.devices.add(R"(\\.\PhysicalDrive0)", disk);
        ReadErrorPolicy policy;
        ASSERT_TRUE(ParseReadErrorPolicy(c.policy, policy, nullptr));
        std::vector<std::string> reports;
        PolicyReadErrorPrompt prompt(policy, [&](const std::string& line) { reports.push_back(line); });
        // The prompt is installed in the shared test engine, which ReadPhysicalSectors consults
        // when a read fails.
        tarvik::test::Engine().Prompt = &prompt;
        std::vector<std::uint8_t> buffer(8 * 512);
        // Drive 0x80 appears as drv:128 in the report. The report names the request as issued, LBA
        // 0 for 8 blocks, not the single failing sector.
        EXPECT_EQ(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 0, 8, &tarvik::test::Engine(), buffer), c.result) << c.policy << " " << c.failures;
        EXPECT_EQ(reports.size(), c.reports) << c.policy << " " << c.failures;
        ASSERT_FALSE(reports.empty());
        // The report line must not contain a carriage return.
        EXPECT_EQ(reports[0].find("\r"), std::string::npos);
        EXPECT_NE(reports[0].find("NT_read error: error no.5 drv:128 LBA:0 blocks:8 Abort, Retry or Ignore?"),
                  std::string::npos)
            << reports[0];
    }
}

}  // namespace
}  // namespace tarvik
