// Two builds of the encoder in one process, called in turns on the same
// inputs: differences of a few per cent, which runs of whole benchmarks
// minutes apart on a busy machine cannot show, show here. Each build is a
// plug-in made from encoder_plugin.cpp (bench/compare_calls.sh makes them).
//
//     call_pair time OLD.so NEW.so ROUNDS FILE...
//         Encodes each file ROUNDS times with each build, the two in turns
//         (which of them goes first alternates), and prints for each the
//         best time of either and the new build's speed over the old
//         one's, then their geometric means by size. The streams must be
//         the same, or it stops.
//     call_pair once LIB.so FILE...
//         Encodes each file once, for counting instructions by callgrind
//         call by call.
//
// Only on systems with dlopen (Linux and the like): it is a tool for
// measuring, never part of the tool or the tests.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using EncodeFunction = std::size_t (*)(const std::uint8_t*, std::size_t, std::uint8_t*);

/// The plug-in's entry point; ends the program when it cannot be loaded.
EncodeFunction load_encoder(const char* path)
{
    // RTLD_LOCAL: neither plug-in's symbols are seen by the other.
    void* const library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "call_pair: %s\n", dlerror());
        std::exit(1);
    }
    void* const entry = dlsym(library, "torvik_plugin_encode");
    if (entry == nullptr) {
        std::fprintf(stderr, "call_pair: %s has no torvik_plugin_encode\n", path);
        std::exit(1);
    }
    return reinterpret_cast<EncodeFunction>(entry);
}

struct Input {
    std::string name;  // the file's name without its folder and extension
    Bytes bytes;
};

std::vector<Input> read_inputs(int count, char** paths)
{
    std::vector<Input> inputs;
    for (int i = 0; i < count; ++i) {
        std::ifstream file(paths[i], std::ios::binary);
        Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (bytes.empty()) {
            std::fprintf(stderr, "call_pair: %s is empty or cannot be read\n", paths[i]);
            std::exit(1);
        }
        inputs.push_back({std::filesystem::path(paths[i]).stem().string(), std::move(bytes)});
    }
    return inputs;
}

/// Room for any stream of `size` input bytes.
std::size_t stream_bound(std::size_t size) { return size + (size + 7) / 8; }

/// Whether an input written by torvik_write_corpus ("zeros-4KiB") is of a
/// kind that is mostly runs of one byte, which the summaries of the
/// benchmark also set apart.
bool is_run_kind(const std::string& name)
{
    const std::string kind = name.substr(0, name.rfind('-'));
    return kind == "zeros" || kind == "runs";
}

double geometric_mean(const std::vector<double>& values)
{
    double logs = 0;
    for (const double value : values) {
        logs += std::log(value);
    }
    return std::exp(logs / static_cast<double>(values.size()));
}

/// Seconds that one call took.
double timed_call(EncodeFunction encode, const Input& input, Bytes& out, std::size_t& length)
{
    const auto start = std::chrono::steady_clock::now();
    length = encode(input.bytes.data(), input.bytes.size(), out.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int time_pair(EncodeFunction old_encode, EncodeFunction new_encode, int rounds, const std::vector<Input>& inputs)
{
    std::printf("| input | bytes | old best us | new best us | new speed / old |\n|---|---:|---:|---:|---:|\n");
    std::map<std::size_t, std::vector<double>> ratios_by_size;
    std::map<std::size_t, std::vector<double>> ordinary_by_size;  // without zeros and runs
    for (const Input& input : inputs) {
        Bytes old_out(stream_bound(input.bytes.size()));
        Bytes new_out(old_out.size());
        double old_best = INFINITY;
        double new_best = INFINITY;
        std::size_t old_length = 0;
        std::size_t new_length = 0;
        for (int round = 0; round < rounds; ++round) {
            // In turns, and each build first every other round, so that
            // neither always meets the caches the other one left.
            if (round % 2 == 0) {
                old_best = std::min(old_best, timed_call(old_encode, input, old_out, old_length));
                new_best = std::min(new_best, timed_call(new_encode, input, new_out, new_length));
            } else {
                new_best = std::min(new_best, timed_call(new_encode, input, new_out, new_length));
                old_best = std::min(old_best, timed_call(old_encode, input, old_out, old_length));
            }
        }
        if (old_length != new_length || !std::equal(old_out.begin(), old_out.begin() + static_cast<std::ptrdiff_t>(old_length), new_out.begin())) {
            std::fprintf(stderr, "call_pair: the builds write different streams for %s\n", input.name.c_str());
            return 1;
        }
        const double ratio = old_best / new_best;
        ratios_by_size[input.bytes.size()].push_back(ratio);
        if (!is_run_kind(input.name)) {
            ordinary_by_size[input.bytes.size()].push_back(ratio);
        }
        std::printf("| %s | %zu | %.1f | %.1f | %.3f |\n", input.name.c_str(), input.bytes.size(), old_best * 1e6,
                    new_best * 1e6, ratio);
    }
    std::printf("\n");
    for (const auto& [size, ratios] : ratios_by_size) {
        std::printf("- inputs of %zu bytes: new speed / old, geometric mean %.3f over %zu inputs", size,
                    geometric_mean(ratios), ratios.size());
        const std::vector<double>& ordinary = ordinary_by_size[size];
        if (!ordinary.empty() && ordinary.size() != ratios.size()) {
            std::printf(", %.3f over the %zu without zeros and runs", geometric_mean(ordinary), ordinary.size());
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "time" && argc > 5) {
        const EncodeFunction old_encode = load_encoder(argv[2]);
        const EncodeFunction new_encode = load_encoder(argv[3]);
        const int rounds = std::max(1, std::atoi(argv[4]));
        return time_pair(old_encode, new_encode, rounds, read_inputs(argc - 5, argv + 5));
    }
    if (mode == "once" && argc > 3) {
        const EncodeFunction encode = load_encoder(argv[2]);
        for (const Input& input : read_inputs(argc - 3, argv + 3)) {
            Bytes out(stream_bound(input.bytes.size()));
            encode(input.bytes.data(), input.bytes.size(), out.data());
        }
        return 0;
    }
    std::fprintf(stderr, "usage: call_pair time OLD.so NEW.so ROUNDS FILE...\n"
                         "       call_pair once LIB.so FILE...\n");
    return 2;
}
