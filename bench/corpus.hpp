// The inputs that the benchmark measures: six kinds of data at two sizes.
//
// Every input is the same bytes on every machine and in every run, so that
// figures taken on different days, or by different compilers, can be set
// side by side. Three kinds are files in corpus/ because only real data of
// that kind will do (English prose, the project's own C++ sources, the
// project's own x86-64 executable); the other three are made here from
// fixed rules and a fixed seed (a console's tile graphics, random bytes,
// zeros).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace torvik::bench {

/// A small data file, and the largest input the tool compresses.
inline constexpr std::size_t SMALL_SIZE = 4 * 1024;
inline constexpr std::size_t LARGE_SIZE = 64 * 1024;

struct Input {
    std::string kind;                 // the sort of data: "english", "tiles", ...
    std::vector<std::uint8_t> bytes;  // SMALL_SIZE or LARGE_SIZE of them

    /// "kind/4KiB" or "kind/64KiB": the input's part of a benchmark's name.
    std::string name() const;
};

/// Every input, kind by kind, each kind's small input before its large one.
/// The file-held kinds are read from `corpus_dir`; throws std::runtime_error
/// when one of those files is missing or empty.
std::vector<Input> load_corpus(const std::filesystem::path& corpus_dir);

}  // namespace torvik::bench
