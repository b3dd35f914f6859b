// A ByteSink that keeps everything it is given, in order, for the tests and
// fuzz targets that compare what an operation wrote through a sink with
// what its in-memory form returns.
//
// Header-only, as test_source.hpp is, for the same reason.
#pragma once

#include "torvik/lzss/byte_stream.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace torvik::test {

class CollectingSink final : public lzss::ByteSink {
public:
    void write(std::span<const std::uint8_t> bytes) override { written.insert(written.end(), bytes.begin(), bytes.end()); }

    std::vector<std::uint8_t> written;  // every byte given so far
};

}  // namespace torvik::test
