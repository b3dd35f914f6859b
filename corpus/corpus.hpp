// Seven kinds of data at two sizes: the inputs that the codec tests encode
// to pin the encoder's output on real data, and that the benchmark
// measures.
//
// Every input is the same bytes on every machine and in every run, so that
// a stream recorded once stays the stream to expect, and so that figures
// taken on different days, or by different compilers, can be set side by
// side. Three kinds are files in files/ because only real data of that
// kind will do (English prose, the project's own C++ sources, the project's
// own x86-64 executable); the other four are made here from fixed rules and
// a fixed seed (a console's tile graphics, a game's data bank full of runs
// of one byte, random bytes, zeros).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace torvik::corpus {

/// A small data file, and the largest input the tool compresses.
inline constexpr std::size_t SMALL_SIZE = 4 * 1024;
inline constexpr std::size_t LARGE_SIZE = 64 * 1024;

/// LARGE_SIZE bytes of one kind, from which its inputs are cut.
struct Sample {
    std::string kind;                 // the sort of data: "english", "tiles", ...
    std::vector<std::uint8_t> bytes;  // LARGE_SIZE of them
    std::size_t small_offset = 0;     // where in `bytes` the small input starts
};

struct Input {
    std::string kind;                 // the sort of data: "english", "tiles", ...
    std::vector<std::uint8_t> bytes;  // SMALL_SIZE or LARGE_SIZE of them

    /// "kind/4KiB" or "kind/64KiB": the input's part of a benchmark's name.
    std::string name() const;
};

/// The corpus folder of the source tree that this was built from.
std::filesystem::path source_corpus_dir();

/// Every kind's sample, in the order of the benchmark. The file-held kinds
/// are read from `corpus_dir`; throws std::runtime_error when one of those
/// files is missing or too short.
std::vector<Sample> load_samples(const std::filesystem::path& corpus_dir);

/// Every input, kind by kind, each kind's small input before its large one,
/// cut from load_samples(corpus_dir).
std::vector<Input> load_corpus(const std::filesystem::path& corpus_dir);

/// Any file as a sample of the kind named by its file name, tiled out as
/// the held files are, its small input at its start: for measuring data
/// from elsewhere beside the corpus. Throws std::runtime_error when the
/// file cannot be read or is too short.
Sample sample_of_file(const std::filesystem::path& path);

/// A sample's small input and then its large one.
std::vector<Input> inputs_of(const Sample& sample);

}  // namespace torvik::corpus
