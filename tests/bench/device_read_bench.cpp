// One-sector sequential reads of a 1 GiB disk image through TDevice.ReadSectors with the
// read-ahead cache on, against a plain sequential read of the same bytes (64 KiB reads),
// and against one-sector reads without the cache. The image is made once in the folder
// given by TARVIK_BENCH_DIR (default: the current folder).
#include "devices/Device.h"
#include "devices/ReadCache.h"
#include "platform/ByteSource.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tarvik;

constexpr std::uint64_t kImageBytes = 1ull << 30;
constexpr std::uint32_t kSectors = kImageBytes / 512;

// Non-zero, non-repeating bytes, so that no layer can take a shortcut on empty pages.
fs::path benchImage() {
    const char* dir = std::getenv("TARVIK_BENCH_DIR");
    const fs::path path = fs::path(dir ? dir : ".") / "bench-1gib.img";
    std::error_code ec;
    if (fs::exists(path, ec) && fs::file_size(path, ec) == kImageBytes) return path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint8_t> chunk(1 << 20);
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t done = 0; done < kImageBytes; done += chunk.size()) {
        for (auto& b : chunk) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            b = static_cast<std::uint8_t>(x);
        }
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    }
    return path;
}

// The device over the image's file source, with a read-ahead cache of its own.
std::unique_ptr<TDevice> imageDevice(EngineContext& engine, const std::shared_ptr<TReadCache>& cache) {
    std::string error;
    std::shared_ptr<platform::ByteSource> source = platform::openFileSource(benchImage().string(), &error);
    if (!source) return nullptr;
    return DeviceOverSource(engine, source, true, cache);
}

void BM_PlainSequentialRead(benchmark::State& state) {
    std::string error;
    auto source = platform::openFileSource(benchImage().string(), &error);
    std::vector<std::uint8_t> buffer(65536);
    // One untimed pass first: the image may have left the page cache (another benchmark's
    // image made meanwhile), and the device reads that follow find it warm.
    for (std::uint64_t at = 0; at < kImageBytes; at += buffer.size())
        if (!source->readAt(at, buffer)) state.SkipWithError("read failed");
    for (auto _ : state) {
        for (std::uint64_t at = 0; at < kImageBytes; at += buffer.size())
            if (!source->readAt(at, buffer)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kImageBytes));
}

void oneSectorReads(benchmark::State& state, bool cached) {
    const auto cache = std::make_shared<TReadCache>();
    EngineContext engine;
    const auto device = imageDevice(engine, cache);
    if (!device) {
        state.SkipWithError("cannot open the image");
        return;
    }
    cache->SetEnabled(cached);
    if (cached) {
        device->MeasureReadAhead();
        device->SetCacheActive(true);
    }
    state.counters["readAhead"] = device->ReadAhead;
    std::vector<std::uint8_t> sector(512);
    for (auto _ : state) {
        for (std::uint32_t s = 0; s < kSectors; ++s)
            if (!device->ReadSectors(s, 1, false, sector)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(sector.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kImageBytes));
}

void BM_DeviceOneSectorCached(benchmark::State& state) { oneSectorReads(state, true); }
void BM_DeviceOneSectorUncached(benchmark::State& state) { oneSectorReads(state, false); }

}  // namespace

BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeviceOneSectorCached)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeviceOneSectorUncached)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
