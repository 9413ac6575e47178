// The typed findings of the sector analyser, and the rule that makes the hits of a stream
// type one file, shared by the analyser (sectors) and the lost-data search (clusters).
#include "fat/SectorFindings.h"
#include "TestEngine.h"

#include "FatTestSupport.h"
#include "devices/Device.h"
#include "fat/FatAnalyser.h"
#include "fat/StreamRun.h"

#include <gtest/gtest.h>

namespace tarvik::fat {
namespace {

// Continues says whether a hit at a position joins the run recorded so far; Record then makes that
// hit the run's last one.
TEST(StreamRun, HitsOfAStreamTypeWithinReachAreOneFile) {
    const FileTypeHit mp3{"MP3", true}, jpg{"JPG", false};
    struct Step {
        std::uint32_t at;
        FileTypeHit hit;
        bool continues;
    };
    struct Case {
        const char* what;
        std::uint32_t reach;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"neighbours join", 1, {{10, mp3, false}, {11, mp3, true}, {12, mp3, true}}},
        {"a gap parts them", 1, {{10, mp3, false}, {12, mp3, false}}},
        {"signature types never join", 1, {{10, jpg, false}, {11, jpg, false}}},
        {"another type between ends the run", 1, {{10, mp3, false}, {11, jpg, false}, {12, mp3, false}}},
        {"a wider reach passes over misses", 8, {{10, mp3, false}, {18, mp3, true}, {27, mp3, false}}},
    };
    for (const Case& c : cases) {
        // Each case starts a fresh run.
        StreamRun run(c.reach);
        for (const Step& s : c.steps) {
            // The run is asked before the hit is recorded, so each answer depends only on the
            // earlier steps.
            EXPECT_EQ(run.Continues(s.at, s.hit), s.continues) << c.what << " at " << s.at;
            run.Record(s.at, s.hit);
        }
    }
}

TEST(StreamRun, TheEndTheFramesGiveHoldsTheRunTogetherAcrossGaps) {
    const FileTypeHit mp3{"MP3", true};
    StreamRun run;
    run.Record(100, mp3);
    // The end position given by the frames lets hits join well past the last recorded one, up to
    // that end; 150 lies beyond it.
    run.EndsAt("MP3", 140);
    EXPECT_TRUE(run.Continues(130, mp3));
    run.Record(130, mp3);
    EXPECT_TRUE(run.Continues(140, mp3));
    EXPECT_FALSE(run.Continues(150, mp3));
    EXPECT_FALSE(run.Continues(131, FileTypeHit{"WAV", true}));  // another stream type
}

// Classify returns an empty optional, or a variant that holds one kind of finding.
TEST(SectorClassifier, EachSectorGetsItsFirstFindingAsAValue) {
    TDevice device{tarvik::test::Engine(), nullptr};
    TFATAnalyser analyser;
    SectorClassifier classifier;
    std::vector<std::uint8_t> window(8 * 512, 0);

    test::BootParams p;
    const auto boot = test::MakeBootSector(p);
    std::copy(boot.begin(), boot.end(), window.begin());
    auto found = classifier.Classify(device, analyser, 0, window);
    ASSERT_TRUE(found);
    ASSERT_TRUE(std::holds_alternative<BootSectorFinding>(*found));
    EXPECT_FALSE(std::get<BootSectorFinding>(*found).BackupOf);

    std::fill(window.begin(), window.end(), 0);
    // A zeroed window yields no finding.
    EXPECT_FALSE(classifier.Classify(device, analyser, 1, window));

    window[0] = 0xFF;
    window[1] = 0xD8;
    window[2] = 0xFF;
    found = classifier.Classify(device, analyser, 2, window);
    ASSERT_TRUE(found);
    ASSERT_TRUE(std::holds_alternative<FileStartFinding>(*found));
    EXPECT_EQ(std::get<FileStartFinding>(*found).File, (FileTypeHit{"JPG", false}));
}

}  // namespace
}  // namespace tarvik::fat
