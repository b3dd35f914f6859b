// The C interface's calls, timed as a C program makes them: torvik_pack and
// torvik_unpack of the corpus's English text at 1 KiB and 64 KiB, into
// buffers made before the timing starts. bench/python_calls.py sets the
// Python package's calls of the same inputs beside these, for what the
// package costs over the C call.
//
//     torvik_c_bench [BENCHMARK FLAGS]
#include "corpus.hpp"

#include <torvik/torvik.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/// The first `size` bytes of the English sample, as python_calls.py cuts
/// them: the held file repeated from its start.
std::vector<std::uint8_t> english(std::size_t size)
{
    for (const torvik::corpus::Sample& sample : torvik::corpus::load_samples(torvik::corpus::source_corpus_dir())) {
        if (sample.kind == "english") {
            return {sample.bytes.begin(), sample.bytes.begin() + static_cast<std::ptrdiff_t>(size)};
        }
    }
    throw std::runtime_error("no English sample in the corpus");
}

void check(int status)
{
    if (status != TORVIK_OK) {
        throw std::runtime_error(torvik_error_name(status));
    }
}

void c_pack(benchmark::State& state)
{
    const std::vector<std::uint8_t> data = english(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> output(torvik_pack_bound(data.size()));
    std::size_t size = 0;
    for (auto _ : state) {
        check(torvik_pack(TORVIK_PACK_FORCED, data.data(), data.size(), 0, output.data(), output.size(), &size));
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

void c_unpack(benchmark::State& state)
{
    const std::vector<std::uint8_t> data = english(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> packed(torvik_pack_bound(data.size()));
    std::size_t packed_size = 0;
    check(torvik_pack(TORVIK_PACK_FORCED, data.data(), data.size(), 0, packed.data(), packed.size(), &packed_size));
    std::vector<std::uint8_t> output(data.size());
    std::size_t size = 0;
    for (auto _ : state) {
        check(torvik_unpack(packed.data(), packed_size, 0, output.data(), output.size(), &size));
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(c_pack)->Arg(1024)->Arg(65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(c_unpack)->Arg(1024)->Arg(65536)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
