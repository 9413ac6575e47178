#include "cli/NtfsScanRunner.h"

#include "cli/TerminalProgress.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <unordered_set>

namespace tarvik::cli {

namespace {

// The facts and the progress, which both ways of running the scan share.
class ProgressSink : public ntfs::ScanSink {
public:
    explicit ProgressSink(NtfsScanRun& run) : run_(run) {}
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
    void Finished(bool) override {
        progress_.Hide();
        progress_.finish();
    }

protected:
    NtfsScanRun& run_;
    std::uint64_t done_ = 0;  // records visited

private:
    TerminalProgress progress_;
};

class CollectingSink : public ProgressSink {
public:
    using ProgressSink::ProgressSink;
    void Found(std::vector<ntfs::FoundFile> batch) override {
        if (run_.files.empty()) {
            run_.files = std::move(batch);
            return;
        }
        run_.files.insert(run_.files.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    }
};

class StreamingSink : public ProgressSink {
public:
    StreamingSink(NtfsScanRun& run, bool withPaths, const FoundRow& row)
        : ProgressSink(run), withPaths_(withPaths), row_(row) {}
    void WatchFolders(const ntfs::FolderTable& folders) override { folders_ = &folders; }
    void Found(std::vector<ntfs::FoundFile> batch) override {
        // A file is handed on straight from the batch when none waits before it.
        const std::uint64_t passed = ntfs::kFirstUserRecord + done_;
        for (auto& file : batch) {
            if (pending_.empty() && isFinal(file, passed))
                row_(file, *folders_);
            else
                pending_.push_back(std::move(file));
        }
        hand(false);
    }
    void Finished(bool loopRan) override {
        hand(true);  // every folder has been met
        folders_ = &none_;
        ProgressSink::Finished(loopRan);
    }

private:
    // Hands on the files from the front whose rows are final, keeping the order.
    void hand(bool all) {
        // The scan tells how many records it has passed before each batch.
        const std::uint64_t passed = ntfs::kFirstUserRecord + done_;
        while (!pending_.empty()) {
            const ntfs::FoundFile& file = pending_.front();
            if (!all && !isFinal(file, passed)) break;
            row_(file, *folders_);
            pending_.pop_front();
        }
    }

    // Whether the file's row can no longer change. A folder path once final stays so (the
    // records that could change it are passed), so the folders found final are kept: most
    // files share their folder with many others.
    bool isFinal(const ntfs::FoundFile& file, std::uint64_t passed) {
        if (!withPaths_ || finalFolders_.contains(file.parent)) return true;
        if (!folders_->PathIsFinal(file.parent, passed)) return false;
        finalFolders_.insert(file.parent);
        return true;
    }

    const bool withPaths_;
    const FoundRow& row_;
    ntfs::FolderTable none_;
    const ntfs::FolderTable* folders_ = &none_;
    std::deque<ntfs::FoundFile> pending_;
    std::unordered_set<std::uint64_t> finalFolders_;
};

}  // namespace

NtfsScanRun scanForDeletedFiles(platform::ByteSource& volume, const std::atomic<bool>& stop) {
    NtfsScanRun run;
    CollectingSink sink(run);
    run.result = ntfs::RunScan(volume, sink, stop, &run.geometry);
    return run;
}

NtfsScanRun streamDeletedFiles(platform::ByteSource& volume, const std::atomic<bool>& stop, bool WithPaths,
                               const FoundRow& Row) {
    NtfsScanRun run;
    StreamingSink sink(run, WithPaths, Row);
    run.result = ntfs::RunScan(volume, sink, stop, &run.geometry);
    return run;
}

}  // namespace tarvik::cli
