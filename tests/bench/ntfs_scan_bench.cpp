// The deleted-file scan inside the process, against a plain read of the same MFT extents
// with 1 MiB reads: how close the engine comes to the cost of reading the bytes. The volume
// is tests/bench/ntfs-fragmented-mft.sh's, made by ntfs-scan.sh into TARVIK_BENCH_DIR.
#include "ntfs/MftLayout.h"
#include "ntfs/Scan.h"
#include "ntfs/Volume.h"
#include "platform/ByteSource.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tarvik;

std::unique_ptr<platform::ByteSource> benchVolume(benchmark::State& state) {
    const char* dir = std::getenv("TARVIK_BENCH_DIR");
    std::string error;
    auto source = platform::openFileSource(std::string(dir ? dir : ".") + "/ntfs-fragmented-mft.img", &error);
    if (!source) state.SkipWithError(error.c_str());
    return source;
}

class CountingSink : public ntfs::ScanSink {
public:
    void SetFact(ntfs::ScanFact, const std::string&) override {}
    void LoopStarting(std::uint64_t) override {}
    void Visited(std::uint64_t) override {}
    void Found(std::vector<ntfs::FoundFile> batch) override { found += batch.size(); }
    void Finished(bool) override {}
    std::size_t found = 0;
};

void BM_PlainReadOfMftExtents(benchmark::State& state) {
    auto volume = benchVolume(state);
    if (!volume) return;
    const auto boot = ntfs::ReadBootSector(*volume);
    const auto info = ntfs::ParseGeometry(ByteView(boot));
    const auto layout = ntfs::ReadMftLayout(*volume, *info).layout;
    const auto pieces = layout->Segments(0, layout->DataSize());
    std::vector<std::uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        for (const auto& piece : pieces)
            for (std::uint64_t done = 0; done < piece.length; done += buffer.size()) {
                const auto n = std::min<std::uint64_t>(buffer.size(), piece.length - done);
                benchmark::DoNotOptimize(volume->readAt(piece.volumePosition + done, {buffer.data(), n}));
            }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * layout->DataSize()));
}
BENCHMARK(BM_PlainReadOfMftExtents)->Unit(benchmark::kMillisecond);

void BM_NtfsScanEngine(benchmark::State& state) {
    auto volume = benchVolume(state);
    if (!volume) return;
    std::atomic<bool> stop{false};
    std::size_t found = 0;
    for (auto _ : state) {
        CountingSink sink;
        ntfs::RunScan(*volume, sink, stop, nullptr);
        found = sink.found;
    }
    state.counters["deleted_files"] = static_cast<double>(found);
}
BENCHMARK(BM_NtfsScanEngine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
