// The codec's speed and compression beside zlib's, on the inputs of
// corpus.hpp and on any files named on the command line:
//
//     torvik_bench [BENCHMARK FLAGS] [FILE...]
//
// A file is measured as the corpus's held files are, its first 4 KiB and
// its first 64 KiB (repeated from its start where it is shorter), under its
// file name as the kind.
//
// Each input gets seven benchmarks, registered one after another so that
// they stand together in the output:
//     torvik_encode      torvik::lzss::encode_stream
//     torvik_smallest    the same with Parse::Smallest, the smallest stream
//     zlib_compress_6    compress2 at zlib's default level
//     zlib_compress_9    compress2 at its best compression
//     torvik_decode      torvik::lzss::decode_stream, the tool's decoder
//     torvik_decode_memory  torvik::lzss::decode, into a vector in memory
//     zlib_uncompress    uncompress
// and each 64 KiB input two more, under the name of its 4 KiB pieces:
//     torvik_encode_chunks    encode_stream of its next 4 KiB piece each call
//     zlib_compress_9_chunks  compress2 at level 9 the same way
// Every one counts the uncompressed bytes as its throughput, the decoders
// too, so that all the figures of an input compare directly. Each also
// reports the compressed size ("compressed", in bytes) and that size as a
// fraction of the input ("ratio", smaller is better).
//
// Output goes into memory reserved before the timing starts, for both
// codecs. Setting up a run is timed: torvik zeroes its window and trees,
// compress2 and uncompress allocate and free zlib's state, on every call,
// as a caller that codes one file at a time would see.
#include "corpus.hpp"

#include "memory_io.hpp"

#include <torvik/lzss/decoder.hpp>
#include <torvik/lzss/encoder.hpp>
#include <torvik/lzss/format.hpp>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using torvik::corpus::Input;

/// How each benchmark is run unless the command line says otherwise: a short
/// warm-up, then three measurements of at least 0.2 s each, of which the
/// median is reported; the corpus alone then takes a minute or two. Other
/// programs on the machine can slow a single measurement; the median of
/// three rides that out. These are flags rather than settings on each
/// benchmark, whose names would then carry them.
constexpr std::array DEFAULT_FLAGS{
    "--benchmark_min_warmup_time=0.05",
    "--benchmark_min_time=0.2",
    "--benchmark_repetitions=3",
    "--benchmark_display_aggregates_only=true",
};

void report_sizes(benchmark::State& state, const Input& input, std::size_t compressed)
{
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.bytes.size()));
    state.counters["compressed"] = static_cast<double>(compressed);
    state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(input.bytes.size());
}

std::vector<std::uint8_t> zlib_compressed(const Input& input, int level)
{
    uLongf length = compressBound(static_cast<uLong>(input.bytes.size()));
    std::vector<std::uint8_t> stream(length);
    if (compress2(stream.data(), &length, input.bytes.data(), static_cast<uLong>(input.bytes.size()),
                  level) != Z_OK) {
        throw std::runtime_error("compress2 failed on " + input.name());
    }
    stream.resize(length);
    return stream;
}

void torvik_encode(benchmark::State& state, const Input& input, torvik::lzss::Parse parse)
{
    std::vector<std::uint8_t> stream;
    stream.reserve(static_cast<std::size_t>(torvik::lzss::max_encoded_size(input.bytes.size())));
    const torvik::lzss::EncodeOptions options{parse};
    torvik::lzss::EncodeObserver quiet;
    for (auto _ : state) {
        stream.clear();
        torvik::lzss::SpanSource source(input.bytes);
        torvik::lzss::VectorSink sink(stream);
        torvik::lzss::encode_stream(source, sink, quiet, options);
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
    report_sizes(state, input, stream.size());
}

void torvik_decode(benchmark::State& state, const Input& input)
{
    const std::vector<std::uint8_t> stream = torvik::lzss::encode(input.bytes);
    std::vector<std::uint8_t> data;
    data.reserve(input.bytes.size());
    for (auto _ : state) {
        data.clear();
        torvik::lzss::SpanSource source(stream);
        torvik::lzss::VectorSink sink(data);
        torvik::lzss::decode_stream(source, sink);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    report_sizes(state, input, stream.size());
}

void torvik_decode_memory(benchmark::State& state, const Input& input)
{
    const std::vector<std::uint8_t> stream = torvik::lzss::encode(input.bytes);
    std::vector<std::uint8_t> data;
    // Room for the most that the stream can give and a decoder's slack.
    data.reserve(torvik::lzss::max_decoded_size(stream.size()) + 4096);
    for (auto _ : state) {
        data.clear();
        torvik::lzss::decode(stream, data);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    report_sizes(state, input, stream.size());
}

void zlib_compress(benchmark::State& state, const Input& input, int level)
{
    std::vector<std::uint8_t> stream(compressBound(static_cast<uLong>(input.bytes.size())));
    uLongf length = 0;
    for (auto _ : state) {
        length = static_cast<uLongf>(stream.size());
        if (compress2(stream.data(), &length, input.bytes.data(),
                      static_cast<uLong>(input.bytes.size()), level) != Z_OK) {
            state.SkipWithError("compress2 failed");
            break;
        }
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
    report_sizes(state, input, length);
}

/// The 4 KiB pieces of a 64 KiB input, coded one per call in turn, where the
/// other benchmarks code one buffer again and again: the branches and the
/// cache then meet new data on every call, as a build coding many small
/// files does.
constexpr std::size_t CHUNK_SIZE = 4096;

template <typename Code>
void code_chunks(benchmark::State& state, const Input& input, Code code)
{
    const std::size_t chunks = input.bytes.size() / CHUNK_SIZE;
    std::size_t next = 0;
    std::size_t compressed = 0;
    for (auto _ : state) {
        compressed += code(std::span(input.bytes).subspan(next * CHUNK_SIZE, CHUNK_SIZE));
        next = next + 1 == chunks ? 0 : next + 1;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(CHUNK_SIZE));
    state.counters["compressed"] = static_cast<double>(compressed) / static_cast<double>(state.iterations());
    state.counters["ratio"] = state.counters["compressed"] / static_cast<double>(CHUNK_SIZE);
}

void torvik_encode_chunks(benchmark::State& state, const Input& input)
{
    std::vector<std::uint8_t> stream;
    stream.reserve(static_cast<std::size_t>(torvik::lzss::max_encoded_size(CHUNK_SIZE)));
    torvik::lzss::EncodeObserver quiet;
    code_chunks(state, input, [&](std::span<const std::uint8_t> chunk) {
        stream.clear();
        torvik::lzss::SpanSource source(chunk);
        torvik::lzss::VectorSink sink(stream);
        torvik::lzss::encode_stream(source, sink, quiet);
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
        return stream.size();
    });
}

void zlib_compress_9_chunks(benchmark::State& state, const Input& input)
{
    std::vector<std::uint8_t> stream(compressBound(static_cast<uLong>(CHUNK_SIZE)));
    code_chunks(state, input, [&](std::span<const std::uint8_t> chunk) {
        auto length = static_cast<uLongf>(stream.size());
        if (compress2(stream.data(), &length, chunk.data(), static_cast<uLong>(chunk.size()), 9) != Z_OK) {
            state.SkipWithError("compress2 failed");
        }
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
        return static_cast<std::size_t>(length);
    });
}

void zlib_uncompress(benchmark::State& state, const Input& input)
{
    const std::vector<std::uint8_t> stream = zlib_compressed(input, 9);
    std::vector<std::uint8_t> data(input.bytes.size());
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(data.size());
        if (uncompress(data.data(), &length, stream.data(), static_cast<uLong>(stream.size())) !=
            Z_OK) {
            state.SkipWithError("uncompress failed");
            break;
        }
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    report_sizes(state, input, stream.size());
}

/// compress2 allocates about 260 KB of zlib state on every call and frees it
/// again. Whenever that memory lies at the top of the heap, glibc hands it
/// back to the system at once, and the next call pays for fresh zeroed
/// pages: at 4 KiB that doubles zlib's time, depending only on what earlier
/// benchmarks left in the heap, so on the filter and the order of the run.
/// Keeping freed memory makes every benchmark see the warm heap that a
/// program coding many files would.
void keep_freed_memory()
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
#endif
}

/// Fast figures from a broken codec would be worthless: every input must
/// come back whole from both before anything is timed.
void check_round_trips(const std::vector<Input>& corpus)
{
    for (const Input& input : corpus) {
        if (torvik::lzss::decode(torvik::lzss::encode(input.bytes)) != input.bytes) {
            throw std::runtime_error("torvik round trip differs on " + input.name());
        }
        const torvik::lzss::EncodeOptions smallest{torvik::lzss::Parse::Smallest};
        if (torvik::lzss::decode(torvik::lzss::encode(input.bytes, smallest)) != input.bytes) {
            throw std::runtime_error("torvik's smallest stream does not expand back on " + input.name());
        }
        const std::vector<std::uint8_t> stream = zlib_compressed(input, 9);
        std::vector<std::uint8_t> data(input.bytes.size());
        uLongf length = static_cast<uLongf>(data.size());
        if (uncompress(data.data(), &length, stream.data(), static_cast<uLong>(stream.size())) !=
                Z_OK ||
            data != input.bytes) {
            throw std::runtime_error("zlib round trip differs on " + input.name());
        }
    }
}

void register_benchmarks(const std::vector<Input>& corpus)
{
    for (const Input& input : corpus) {
        // The benchmark `codec`/`what`, named after the input or, for the
        // pieces in turn, after the 4 KiB pieces that each call codes.
        const auto add_as = [](const char* codec, const std::string& what, auto function) {
            // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
            // about a string literal + std::string here.
            std::string name(codec);
            name += '/';
            name += what;
            benchmark::RegisterBenchmark(name.c_str(), function)->Unit(benchmark::kMicrosecond);
        };
        const auto add = [&input, &add_as](const char* codec, auto function) { add_as(codec, input.name(), function); };
        add("torvik_encode",
            [&input](benchmark::State& state) { torvik_encode(state, input, torvik::lzss::Parse::Greedy); });
        add("torvik_smallest",
            [&input](benchmark::State& state) { torvik_encode(state, input, torvik::lzss::Parse::Smallest); });
        add("zlib_compress_6", [&input](benchmark::State& state) { zlib_compress(state, input, 6); });
        add("zlib_compress_9", [&input](benchmark::State& state) { zlib_compress(state, input, 9); });
        add("torvik_decode", [&input](benchmark::State& state) { torvik_decode(state, input); });
        add("torvik_decode_memory", [&input](benchmark::State& state) { torvik_decode_memory(state, input); });
        add("zlib_uncompress", [&input](benchmark::State& state) { zlib_uncompress(state, input); });
        if (input.bytes.size() >= 2 * CHUNK_SIZE) {
            const std::string pieces = input.kind + "/4KiB";
            add_as("torvik_encode_chunks", pieces,
                   [&input](benchmark::State& state) { torvik_encode_chunks(state, input); });
            add_as("zlib_compress_9_chunks", pieces,
                   [&input](benchmark::State& state) { zlib_compress_9_chunks(state, input); });
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The defaults go first: the same flags from the caller come later and
    // win.
    std::vector<std::string> defaults(DEFAULT_FLAGS.begin(), DEFAULT_FLAGS.end());
    std::vector<char*> arguments(argv, argv + argc);
    auto position = arguments.begin() + (argc > 0 ? 1 : 0);
    for (std::string& flag : defaults) {
        position = arguments.insert(position, flag.data()) + 1;
    }
    int argument_count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);  // argv[argc], as main received it
    benchmark::Initialize(&argument_count, arguments.data());
    // What is left besides the program's name: files to measure beside the
    // corpus. A flag that Google Benchmark did not take is a mistake.
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argument_count; ++i) {
        if (arguments[static_cast<std::size_t>(i)][0] == '-') {
            benchmark::ReportUnrecognizedArguments(2, &arguments[static_cast<std::size_t>(i - 1)]);
            return 1;
        }
        files.emplace_back(arguments[static_cast<std::size_t>(i)]);
    }

    keep_freed_memory();

    // The benchmarks refer to the inputs, which live until the end of main.
    std::vector<Input> corpus;
    try {
        corpus = torvik::corpus::load_corpus(torvik::corpus::source_corpus_dir());
        for (const std::filesystem::path& file : files) {
            for (Input& input : torvik::corpus::inputs_of(torvik::corpus::sample_of_file(file))) {
                corpus.push_back(std::move(input));
            }
        }
        check_round_trips(corpus);
    } catch (const std::exception& failure) {
        std::cerr << "torvik_bench: " << failure.what() << '\n';
        return 1;
    }
    register_benchmarks(corpus);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
