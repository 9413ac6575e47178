#include "cli/NtfsScanRunner.h"

#include "cli/TerminalProgress.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tarvik::cli {

namespace {

class CollectingSink : public ntfs::ScanSink {
public:
    explicit CollectingSink(NtfsScanRun& run) : run_(run) {}
    void SetFact(ntfs::ScanFact which, const std::string& text) override { run_.facts[which] = text; }
    void LoopStarting(std::uint64_t recordCount) override {
        run_.files.clear();
        const std::uint64_t toVisit = recordCount > ntfs::kFirstUserRecord ? recordCount - ntfs::kFirstUserRecord : 0;
        progress_.Maximum = static_cast<std::uint32_t>(std::min<std::uint64_t>(toVisit, UINT32_MAX));
        progress_.Interval = 100;
        progress_.Setup({.Caption = "Scanning", .Line1 = "Scanning the MFT for deleted files", .Bar = ProgressBar::Plain});
        progress_.Show();
    }
    void Visited(std::uint64_t recordsDone) override {
        if (recordsDone <= done_) return;
        progress_.Step = static_cast<std::uint32_t>(std::min<std::uint64_t>(recordsDone - done_, UINT32_MAX));
        done_ = recordsDone;
        progress_.StepIt();
    }
    void Found(std::vector<ntfs::FoundFile> batch) override {
        if (run_.files.empty()) {
            run_.files = std::move(batch);
            return;
        }
        run_.files.insert(run_.files.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    }
    void Finished(bool) override {
        progress_.Hide();
        progress_.finish();
    }

private:
    NtfsScanRun& run_;
    TerminalProgress progress_;
    std::uint64_t done_ = 0;
};

}  // namespace

NtfsScanRun scanForDeletedFiles(platform::ByteSource& volume, const std::atomic<bool>& stop) {
    NtfsScanRun run;
    CollectingSink sink(run);
    run.result = ntfs::RunScan(volume, sink, stop, &run.geometry);
    return run;
}

}  // namespace tarvik::cli
