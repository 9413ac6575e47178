// A whole NTFS volume in memory: the MFT found along its runs and walked, every deleted file
// listed, and each one rebuilt into a scratch folder.
#include "FuzzSupport.h"
#include "ntfs/Recover.h"
#include "ntfs/Scan.h"
#include "platform/ByteSource.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Keeps every file the scan reports, moving each batch onto the end of files in the order it
// arrives; the other callbacks take their arguments and do nothing, since only the found files are
// recovered afterwards.
class Collect : public tarvik::ntfs::ScanSink {
public:
    void SetFact(tarvik::ntfs::ScanFact, const std::string&) override {}
    void LoopStarting(std::uint64_t) override {}
    void Visited(std::uint64_t) override {}
    void Found(std::vector<tarvik::ntfs::FoundFile> batch) override {
        for (auto& f : batch) files.push_back(std::move(f));
    }
    void Finished(bool) override {}
    std::vector<tarvik::ntfs::FoundFile> files;
};

// The folder is made once per process by the static's initialiser, and falls back to /tmp when
// mkdtemp fails; every recovery writes to the same "recovered" path inside it.
const std::string& scratchFile() {
    static const std::string path = [] {
        char folder[] = "/tmp/tarvik-fuzz-XXXXXX";
        return std::string(::mkdtemp(folder) ? folder : "/tmp") + "/recovered";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    platform::MemorySource volume(std::vector<std::uint8_t>(data, data + size));
    Collect sink;
    ntfs::TNtfsGeometry geometry;
    const std::atomic<bool> stop{false};
    // RunScan fills geometry through the pointer for the recovery calls below; stop stays false,
    // so the scan never stops early.
    ntfs::RunScan(volume, sink, stop, &geometry);
    // At most the first 16 found files are rebuilt, which caps the time one input can take.
    for (std::size_t i = 0; i < sink.files.size() && i < 16; ++i) {
        ntfs::RecoverContext context;
        context.stream = sink.files[i].stream ? &*sink.files[i].stream : nullptr;
        (void)ntfs::RecoverRecord(volume, sink.files[i].position, geometry, scratchFile(), context);
    }
    return 0;
}
