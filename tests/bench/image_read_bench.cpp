// Sequential reads of a whole image through openFileSource in 1 MiB pieces: the EWF image
// in TARVIK_BENCH_EWF (decompressed and checked by libewf) and the raw image it was made
// of in TARVIK_BENCH_RAW. ewf-read.sh makes both and sets these; it times ewfexport beside.
#include "platform/ByteSource.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace tarvik;

void readWhole(benchmark::State& state, const char* variable) {
    const char* path = std::getenv(variable);
    if (!path) {
        state.SkipWithError("set TARVIK_BENCH_EWF and TARVIK_BENCH_RAW (ewf-read.sh does)");
        return;
    }
    std::string error;
    auto source = platform::openFileSource(path, &error);
    if (!source) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        for (std::uint64_t at = 0; at < source->size(); at += buffer.size()) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), source->size() - at));
            if (!source->readAt(at, std::span(buffer).first(n))) state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source->size()));
}

void BM_EwfImageRead(benchmark::State& state) { readWhole(state, "TARVIK_BENCH_EWF"); }
void BM_RawImageRead(benchmark::State& state) { readWhole(state, "TARVIK_BENCH_RAW"); }

BENCHMARK(BM_EwfImageRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawImageRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
